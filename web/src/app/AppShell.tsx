import { Suspense } from "react";
import { NavLink, Outlet } from "react-router";
import { navItems, type NavItem } from "./navItems";

const PRODUCT_WORD = "Mireval";
const NAV_NAME = "Primary navigation";

function BrandBlock({ compact }: { compact: boolean }) {
  return (
    <div className={`flex items-center ${compact ? "gap-2" : "gap-3 px-2 pb-4"}`}>
      <span className="rada-brand-mark">{PRODUCT_WORD[0]}</span>
      <div className="min-w-0">
        <div className={`font-semibold ${compact ? "text-sm" : "text-base"}`}>Mireval Agent 助手</div>
        {!compact && <div className="text-xs text-slate-500">本地 AI 工作台</div>}
      </div>
    </div>
  );
}

const entryLook = (active: boolean) =>
  active
    ? "border-emerald-300 bg-emerald-50/80 text-emerald-800"
    : "border-transparent text-slate-700 hover:bg-slate-100/70";

const iconLook = (active: boolean) => (active ? "bg-emerald-600 text-white" : "bg-slate-100 text-slate-500");

/** One entry; "/" is active on exactly "/", every other entry on its path and below. */
function NavEntry({ item, compact }: { item: NavItem; compact: boolean }) {
  const Icon = item.icon;
  return (
    <NavLink
      to={item.to}
      end={item.to === "/"}
      className={({ isActive }) =>
        `flex shrink-0 items-center rounded-xl border ${compact ? "gap-2 px-3 py-1.5" : "gap-3 px-3 py-2.5"} ${entryLook(isActive)}`
      }
    >
      {({ isActive }) => (
        <>
          <span
            className={`flex items-center justify-center rounded-lg ${compact ? "size-6" : "size-8"} ${iconLook(isActive)}`}
          >
            <Icon className={compact ? "size-3.5" : "size-4"} aria-hidden="true" />
          </span>
          {compact ? (
            <span className="whitespace-nowrap text-sm font-medium">{item.label}</span>
          ) : (
            <span className="min-w-0">
              <span className="block text-sm font-medium">{item.label}</span>
              <span className="block text-xs text-slate-500">{item.hint}</span>
            </span>
          )}
        </>
      )}
    </NavLink>
  );
}

/**
 * The frame of every page: from 64rem on a fixed navigation column beside a content area that
 * scrolls by itself; below that a sticky top bar whose entries scroll sideways.
 */
export function AppShell() {
  return (
    <div className="rada-app min-h-screen lg:flex lg:h-screen">
      <nav
        aria-label={NAV_NAME}
        className="rada-shell-nav hidden min-h-screen w-[17rem] shrink-0 flex-col gap-1 border-r p-4 lg:flex"
      >
        <BrandBlock compact={false} />
        {navItems.map((item) => (
          <NavEntry key={item.to} item={item} compact={false} />
        ))}
      </nav>
      <nav aria-label={NAV_NAME} className="rada-shell-nav sticky top-0 z-20 border-b px-3 py-2 lg:hidden">
        <BrandBlock compact />
        <div className="mt-2 flex gap-1 overflow-x-auto">
          {navItems.map((item) => (
            <NavEntry key={item.to} item={item} compact />
          ))}
        </div>
      </nav>
      {/* The update banner's room (set while it shows) is kept below the page's last line. */}
      <main className="min-w-0 flex-1 p-4 pb-[calc(1rem+var(--update-banner-room,0px))] lg:h-screen lg:overflow-y-auto lg:p-8 lg:pb-[calc(2rem+var(--update-banner-room,0px))]">
        {/* Pages other than the first load on demand; the frame stays while one arrives. */}
        <Suspense fallback={null}>
          <Outlet />
        </Suspense>
      </main>
    </div>
  );
}
