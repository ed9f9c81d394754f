import { useEffect, useLayoutEffect, useRef } from "react";

export interface PopupMenuItem {
  label: string;
  enabled: boolean;
  onChoose: () => void;
}

export interface PopupMenuProps {
  /**
   * The pointer: within the nearest positioned box ("absolute") or the window ("fixed"). The
   * menu opens there, moved left and up as far as it must to stay inside that box.
   */
  x: number;
  y: number;
  placement: "absolute" | "fixed";
  items: readonly PopupMenuItem[];
  onClose: () => void;
}

const itemLook =
  "block w-full rounded px-3 py-1.5 text-left text-sm text-slate-700 hover:bg-slate-100 disabled:cursor-not-allowed disabled:text-slate-300 disabled:hover:bg-transparent";

interface Size {
  width: number;
  height: number;
}

/**
 * The menu's corner for a pointer at (x, y): moved left and up so that a menu of `menu`'s size
 * stays inside `box`, and never above or left of the box's corner.
 */
export function keepInside(x: number, y: number, menu: Size, box: Size) {
  return {
    x: Math.max(0, Math.min(x, box.width - menu.width)),
    y: Math.max(0, Math.min(y, box.height - menu.height)),
  };
}

function boxOf(menu: HTMLElement, placement: PopupMenuProps["placement"]): Size {
  if (placement === "fixed") return { width: window.innerWidth, height: window.innerHeight };
  const parent = menu.offsetParent;
  return { width: parent?.clientWidth ?? 0, height: parent?.clientHeight ?? 0 };
}

/**
 * A small context menu of the page's own; a press anywhere outside it or Escape closes it. A
 * press on it keeps the keyboard focus where it was, so that what the menu acts on (a field's
 * selection) stays as it is.
 */
export function PopupMenu({ x, y, placement, items, onClose }: PopupMenuProps) {
  const menuRef = useRef<HTMLDivElement>(null);

  // Placed by its own drawn size before it is painted, so that its items can change without
  // anyone else's sums going stale.
  useLayoutEffect(() => {
    const menu = menuRef.current;
    if (!menu) return;
    const at = keepInside(x, y, { width: menu.offsetWidth, height: menu.offsetHeight }, boxOf(menu, placement));
    menu.style.left = `${at.x}px`;
    menu.style.top = `${at.y}px`;
  }, [x, y, placement]);

  useEffect(() => {
    // Capture: the terminal widget keeps the events it handles to itself.
    const onPointerDown = (event: PointerEvent) => {
      if (!menuRef.current?.contains(event.target as Node)) onClose();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      onClose();
    };
    window.addEventListener("pointerdown", onPointerDown, true);
    window.addEventListener("keydown", onKeyDown, true);
    return () => {
      window.removeEventListener("pointerdown", onPointerDown, true);
      window.removeEventListener("keydown", onKeyDown, true);
    };
  }, [onClose]);

  return (
    <div
      ref={menuRef}
      role="menu"
      className={`${placement} z-50 w-28 rounded-lg border border-slate-200 bg-white p-1 shadow-lg`}
      onMouseDown={(event) => event.preventDefault()}
      onContextMenu={(event) => {
        event.preventDefault();
        event.stopPropagation();
      }}
    >
      {items.map((item) => (
        <button
          key={item.label}
          type="button"
          role="menuitem"
          className={itemLook}
          disabled={!item.enabled}
          onClick={item.onChoose}
        >
          {item.label}
        </button>
      ))}
    </div>
  );
}
