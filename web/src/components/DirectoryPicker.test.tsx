import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { DirectoryPicker } from "./DirectoryPicker";
import { installFakeBridge, type FakeBridge } from "../test/fakeBridge";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});
afterEach(cleanup);

const renderPicker = (props: Partial<Parameters<typeof DirectoryPicker>[0]> = {}) => {
  const onChange = vi.fn();
  render(<DirectoryPicker value="C:\old" onChange={onChange} placeholder="留空则为用户主目录" {...props} />);
  return onChange;
};

it("passes every edit on whole", () => {
  const onChange = renderPicker();
  fireEvent.change(screen.getByPlaceholderText("留空则为用户主目录"), { target: { value: " C:\\new " } });
  expect(onChange).toHaveBeenCalledWith(" C:\\new ");
});

it("asks the native folder dialog and takes its answer", async () => {
  bridge.on("plugin:dialog|open", "D:\\chosen");
  const onChange = renderPicker();
  const button = screen.getByRole("button", { name: "浏览" });
  expect(button.getAttribute("title")).toBe("选择目录");
  await act(async () => fireEvent.click(button));
  expect(bridge.callsOf("plugin:dialog|open")).toEqual([{ options: { directory: true, multiple: false } }]);
  expect(onChange).toHaveBeenCalledWith("D:\\chosen");
});

it.each([
  ["cancelled", () => null],
  ["empty", () => ""],
  [
    "failed",
    () => {
      throw "dialog failed";
    },
  ],
])("a %s dialog changes nothing", async (_name, answer) => {
  bridge.on("plugin:dialog|open", answer);
  const onChange = renderPicker();
  await act(async () => fireEvent.click(screen.getByRole("button", { name: "浏览" })));
  expect(onChange).not.toHaveBeenCalled();
});

it("disables field and button together", () => {
  renderPicker({ disabled: true });
  expect((screen.getByRole("textbox") as HTMLInputElement).disabled).toBe(true);
  expect((screen.getByRole("button", { name: "浏览" }) as HTMLButtonElement).disabled).toBe(true);
});
