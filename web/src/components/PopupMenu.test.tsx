import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import { PopupMenu, keepInside } from "./PopupMenu";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("keepInside", () => {
  const box = { width: 600, height: 400 };
  const menu = { width: 112, height: 88 };
  it.each([
    ["inside the box", { x: 50, y: 30 }, menu, box, { x: 50, y: 30 }],
    ["10 px from the right and bottom edges", { x: 590, y: 390 }, menu, box, { x: 488, y: 312 }],
    ["a taller menu moves further up", { x: 590, y: 390 }, { width: 112, height: 152 }, box, { x: 488, y: 248 }],
    ["a box smaller than the menu", { x: 50, y: 10 }, menu, { width: 80, height: 60 }, { x: 0, y: 0 }],
  ])("%s", (_name, pointer, size, within, corner) => {
    expect(keepInside(pointer.x, pointer.y, size, within)).toEqual(corner);
  });
});

/** Gives every element the drawn sizes a layout would: the menu's own and its box's. */
function drawnSizes(menu: { width: number; height: number }, box: { width: number; height: number }) {
  const proto = HTMLElement.prototype;
  const isMenu = (element: HTMLElement) => element.getAttribute("role") === "menu";
  vi.spyOn(proto, "offsetWidth", "get").mockImplementation(function (this: HTMLElement) {
    return isMenu(this) ? menu.width : 0;
  });
  vi.spyOn(proto, "offsetHeight", "get").mockImplementation(function (this: HTMLElement) {
    return isMenu(this) ? menu.height : 0;
  });
  vi.spyOn(proto, "offsetParent", "get").mockImplementation(function (this: HTMLElement) {
    return this.parentElement;
  });
  vi.spyOn(Element.prototype, "clientWidth", "get").mockReturnValue(box.width);
  vi.spyOn(Element.prototype, "clientHeight", "get").mockReturnValue(box.height);
}

const corner = () => {
  const menu = screen.getByRole("menu");
  return [menu.style.left, menu.style.top];
};

describe("PopupMenu", () => {
  const items = (count: number) =>
    Array.from({ length: count }, (_, i) => ({ label: `item ${i}`, enabled: true, onChoose: () => {} }));

  it("keeps itself inside its positioned box by its own drawn size", () => {
    drawnSizes({ width: 112, height: 152 }, { width: 600, height: 400 });
    render(
      <div style={{ position: "relative" }}>
        <PopupMenu x={590} y={390} placement="absolute" items={items(4)} onClose={() => {}} />
      </div>,
    );
    expect(corner()).toEqual(["488px", "248px"]);
  });

  it("keeps itself inside the window when fixed", () => {
    drawnSizes({ width: 112, height: 88 }, { width: 0, height: 0 });
    vi.spyOn(window, "innerWidth", "get").mockReturnValue(800);
    vi.spyOn(window, "innerHeight", "get").mockReturnValue(600);
    const { rerender } = render(<PopupMenu x={10} y={20} placement="fixed" items={items(2)} onClose={() => {}} />);
    expect(corner()).toEqual(["10px", "20px"]);
    rerender(<PopupMenu x={790} y={590} placement="fixed" items={items(2)} onClose={() => {}} />);
    expect(corner()).toEqual(["688px", "512px"]);
  });
});
