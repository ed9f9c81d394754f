import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { ReactNode } from "react";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { FieldMenu } from "./FieldMenu";
import { installFakeBridge, type FakeBridge } from "../test/fakeBridge";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
  bridge.on("plugin:clipboard-manager|write_text", null);
});
afterEach(cleanup);

const items = () =>
  screen.queryAllByRole("menuitem").map((item) => [item.textContent, !(item as HTMLButtonElement).disabled]);

function page(field: ReactNode) {
  render(
    <>
      {field}
      <p>text</p>
      <FieldMenu />
    </>,
  );
}

const rightClick = (element: Element) => act(async () => fireEvent.contextMenu(element, { clientX: 20, clientY: 30 }));

describe("the field menu", () => {
  it.each([
    ["a text field with a selection", "text", "abc", false, { cut: true, copy: true }],
    ["a password field", "password", "abc", false, { cut: false, copy: false }],
    ["a read-only field", "text", "abc", true, { cut: false, copy: true }],
  ])("on %s offers what can be done there", async (_, type, value, readOnly, can) => {
    page(<input aria-label="field" type={type} defaultValue={value} readOnly={readOnly} />);
    const field = screen.getByLabelText("field") as HTMLInputElement;
    field.setSelectionRange(0, 2);
    await rightClick(field);
    expect(items()).toEqual([
      ["剪切", can.cut],
      ["复制", can.copy],
      ["粘贴", !readOnly],
      ["全选", true],
    ]);
  });

  it("opens only on a text field, and not where a view drew its own menu", async () => {
    page(<input aria-label="box" type="checkbox" />);
    await rightClick(screen.getByText("text"));
    await rightClick(screen.getByLabelText("box"));
    expect(screen.queryByRole("menu")).toBeNull();
    const taken = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    taken.preventDefault();
    await act(async () => screen.getByText("text").dispatchEvent(taken));
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("copies the selection through the clipboard plug-in and closes; a failed copy leaves it open", async () => {
    page(<input aria-label="field" defaultValue="hello world" />);
    const field = screen.getByLabelText("field") as HTMLInputElement;
    field.setSelectionRange(6, 11);
    await rightClick(field);
    await act(async () => fireEvent.click(screen.getByRole("menuitem", { name: "复制" })));
    expect(bridge.callsOf("plugin:clipboard-manager|write_text")).toEqual([{ text: "world" }]);
    expect(screen.queryByRole("menu")).toBeNull();

    bridge.on("plugin:clipboard-manager|write_text", () => Promise.reject("no clipboard"));
    await rightClick(field);
    await act(async () => fireEvent.click(screen.getByRole("menuitem", { name: "复制" })));
    expect(screen.getByRole("menu")).toBeTruthy();
    await act(async () => fireEvent.keyDown(window, { key: "Escape" }));
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("opens at the pointer", async () => {
    page(<input aria-label="field" defaultValue="hello" />);
    await rightClick(screen.getByLabelText("field"));
    const menu = screen.getByRole("menu");
    expect([menu.style.left, menu.style.top]).toEqual(["20px", "30px"]);
  });
});
