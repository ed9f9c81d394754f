import { useEffect, useRef } from "react";

export interface PopupMenuItem {
  label: string;
  enabled: boolean;
  onChoose: () => void;
}

export interface PopupMenuProps {
  /** The menu's corner: within the nearest positioned box ("absolute") or the window ("fixed"). */
  x: number;
  y: number;
  placement: "absolute" | "fixed";
  items: readonly PopupMenuItem[];
  onClose: () => void;
}

const itemLook =
  "block w-full rounded px-3 py-1.5 text-left text-sm text-slate-700 hover:bg-slate-100 disabled:cursor-not-allowed disabled:text-slate-300 disabled:hover:bg-transparent";

/**
 * A small context menu of the page's own; a press anywhere outside it or Escape closes it. A
 * press on it keeps the keyboard focus where it was, so that what the menu acts on (a field's
 * selection) stays as it is.
 */
export function PopupMenu({ x, y, placement, items, onClose }: PopupMenuProps) {
  const menuRef = useRef<HTMLDivElement>(null);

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
      style={{ left: x, top: y }}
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
