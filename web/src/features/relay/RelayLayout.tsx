import { LogOut, UserRound } from "lucide-react";
import { NavLink, Outlet, useNavigate } from "react-router";
import { PageHeading } from "../../components/PageHeading";
import { useAuthStore } from "../../relay";

const linkLook = ({ isActive }: { isActive: boolean }) =>
  `whitespace-nowrap rounded-lg border px-3 py-1.5 text-sm font-medium ${
    isActive
      ? "border-emerald-600 bg-emerald-600 text-white"
      : "border-slate-200 bg-white text-slate-700 hover:bg-slate-50"
  }`;

/** The frame of the relay account pages: their own navigation, by sign-in, above the page. */
export function RelayLayout() {
  const token = useAuthStore((state) => state.token);
  const navigate = useNavigate();
  const logout = () => {
    useAuthStore.getState().logout();
    navigate("/sub2api", { replace: true });
  };

  return (
    <div className="flex flex-col gap-4">
      <header className="flex flex-wrap items-center justify-between gap-4 rounded-xl border border-slate-200 bg-white p-5">
        <div className="min-w-0">
          <p className="text-xs font-semibold tracking-wider text-emerald-600">Account Gateway</p>
          <PageHeading icon={UserRound} title="用户信息" className="mt-1" />
        </div>
        <nav aria-label="用户信息导航" className="flex flex-wrap items-center gap-2">
          {token ? (
            <>
              <NavLink to="/sub2api/account" className={linkLook}>
                账户
              </NavLink>
              <NavLink to="/sub2api/keys" className={linkLook}>
                API Key
              </NavLink>
              <NavLink to="/sub2api/models" className={linkLook}>
                可用模型
              </NavLink>
              <button
                type="button"
                onClick={logout}
                className={`${linkLook({ isActive: false })} inline-flex items-center gap-1.5`}
              >
                <LogOut className="size-4" aria-hidden="true" />
                退出登录
              </button>
            </>
          ) : (
            <>
              <NavLink to="/sub2api" end className={linkLook}>
                登录
              </NavLink>
              <NavLink to="/sub2api/register" className={linkLook}>
                注册
              </NavLink>
            </>
          )}
        </nav>
      </header>
      <Outlet />
    </div>
  );
}
