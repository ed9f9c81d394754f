import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { InstallPage } from "./InstallPage";
import type { EnvironmentStatus } from "../../bridge";
import { useCodexDesktopStore } from "../../stores/codexDesktopStore";
import { useEnvStore } from "../../stores/envStore";
import { useMirrorStore } from "../../stores/mirrorStore";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { deferred } from "../../test/deferred";

const ALIYUN = "https://mirrors.aliyun.com/pypi/simple/";
const never = () => new Promise(() => {});
const status = {
  node: { name: "node", installed: true, version: "22.14.0", path: null },
} as unknown as EnvironmentStatus;

const initialStores = [useEnvStore, useMirrorStore, useCodexDesktopStore].map(
  (store) => [store, store.getState()] as const,
);

let bridge: FakeBridge;
beforeEach(() => {
  for (const [store, state] of initialStores) (store.setState as (s: unknown, replace: true) => void)(state, true);
  bridge = installFakeBridge();
  bridge.on("check_environment", status);
  bridge.on("get_current_mirrors", { npm: null, pip: ALIYUN, uv: null });
  bridge.on("plugin:app|version", "0.4.0");
  bridge.on("get_platform", "windows");
  bridge.on("codex_desktop_status", { installed: false });
  bridge.on("plugin:updater|check", never);
});
afterEach(cleanup);

const renderPage = async () => {
  render(<InstallPage />);
  await act(async () => {});
};

const click = (name: string) => act(async () => fireEvent.click(screen.getByRole("button", { name })));

it("shows only the spinner while the first probe has no status", async () => {
  const probe = deferred<EnvironmentStatus>();
  bridge.on("check_environment", () => probe.promise);
  await renderPage();
  expect(screen.getByText("正在检测运行环境...")).toBeTruthy();
  expect(screen.queryByRole("heading")).toBeNull();
  // The stores outlive the page: the probe ends, or later tests would join it.
  await act(async () => probe.resolve(status));
  expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Agent一键安装");
});

describe("the Codex desktop card", () => {
  it.each([
    {
      name: "on windows",
      platform: () => "windows",
      status: () => ({ installed: true }),
      shown: "已安装",
      button: ["重新安装", false],
    },
    {
      name: "while its status is unknown",
      platform: () => "windows",
      status: never,
      shown: "检测中...",
      button: ["安装", true],
    },
    { name: "before the platform answered", platform: never, status: () => ({ installed: false }), shown: null },
    { name: "on another platform", platform: () => "linux", status: () => ({ installed: false }), shown: null },
  ])("$name", async ({ platform, status: desktopStatus, shown, button }) => {
    bridge.on("get_platform", platform);
    bridge.on("codex_desktop_status", desktopStatus);
    await renderPage();
    const title = screen.queryByRole("heading", { name: "Codex 桌面版" });
    if (shown === null) return expect(title).toBeNull();
    const card = title!.closest("section")!;
    expect(within(card).getByText(shown, { selector: "p" })).toBeTruthy();
    const action = within(card).getByRole("button");
    expect([action.textContent, (action as HTMLButtonElement).disabled]).toEqual(button);
  });
});

describe("the mirrors", () => {
  it("holds the keyboard while the dialog is open and gives it back on Escape", async () => {
    await renderPage();
    await click("可选软件");
    const opener = within(screen.getByTestId("optional-pip")).getByRole("button", { name: "配置镜像" });
    opener.focus();
    await act(async () => fireEvent.click(opener));
    const dialog = screen.getByRole("dialog", { name: "配置 pip 镜像" });
    // The chosen preset takes the focus; Tab goes round the dialog's stops: the radio group
    // once, then the two buttons, and back.
    const chosen = within(dialog).getByRole("radio", { name: /阿里云/ });
    expect(document.activeElement).toBe(chosen);
    const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement!, { key: "Tab", shiftKey });
    tab();
    expect(document.activeElement).toBe(within(dialog).getByRole("button", { name: "取消" }));
    tab();
    expect(document.activeElement).toBe(within(dialog).getByRole("button", { name: "确认配置" }));
    tab();
    expect(document.activeElement).toBe(chosen);
    tab(true);
    expect(document.activeElement).toBe(within(dialog).getByRole("button", { name: "确认配置" }));
    await act(async () => fireEvent.keyDown(document.activeElement!, { key: "Escape" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
    expect(bridge.callsOf("set_mirror")).toEqual([]);
  });

  it("opens the dialog on the current preset and stays open while a confirm fails", async () => {
    await renderPage();
    await click("可选软件");
    expect(screen.getByRole("button", { name: "可选软件" }).getAttribute("aria-pressed")).toBe("true");
    const pipRow = screen.getByTestId("optional-pip");
    expect(
      within(pipRow)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(["配置镜像"]);
    await act(async () => fireEvent.click(within(pipRow).getByRole("button", { name: "配置镜像" })));

    const dialog = screen.getByRole("dialog", { name: "配置 pip 镜像" });
    expect((within(dialog).getByRole("radio", { name: /阿里云/ }) as HTMLInputElement).checked).toBe(true);
    fireEvent.click(within(dialog).getByRole("radio", { name: "自定义" }));
    const confirm = within(dialog).getByRole("button", { name: "确认配置" }) as HTMLButtonElement;
    fireEvent.change(within(dialog).getByPlaceholderText("https://..."), { target: { value: "   " } });
    expect(confirm.disabled).toBe(true);
    fireEvent.change(within(dialog).getByPlaceholderText("https://..."), {
      target: { value: " https://mirror.local/simple " },
    });

    bridge.on("set_mirror", () => {
      throw "写入文件失败: Permission denied";
    });
    await act(async () => fireEvent.click(confirm));
    // The page's notice, and the same notice in the dialog over the dimmed page.
    expect(screen.getAllByRole("alert").map((alert) => alert.textContent)).toEqual([
      "写入文件失败: Permission denied",
      "写入文件失败: Permission denied",
    ]);
    expect(within(screen.getByRole("dialog")).getByRole("alert")).toBeTruthy();

    bridge.on("set_mirror", null);
    const reads = bridge.callsOf("get_current_mirrors").length;
    await act(async () => fireEvent.click(confirm));
    expect(bridge.callsOf("set_mirror").at(-1)).toEqual({ tool: "pip", url: "https://mirror.local/simple" });
    expect(screen.getByRole("status").textContent).toBe("pip 镜像已设置为 https://mirror.local/simple");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(bridge.callsOf("get_current_mirrors")).toHaveLength(reads + 1);
  });

  it("keeps a custom text through a preset, and opens without the notice of an earlier action", async () => {
    bridge.on("set_mirror", null);
    await renderPage();
    await click("可选软件");
    await act(async () =>
      fireEvent.click(within(screen.getByTestId("optional-pip")).getByRole("button", { name: "配置镜像" })),
    );
    let dialog = screen.getByRole("dialog");
    fireEvent.click(within(dialog).getByRole("radio", { name: "自定义" }));
    fireEvent.change(within(dialog).getByPlaceholderText("https://..."), {
      target: { value: "https://mirror.local/simple" },
    });
    fireEvent.click(within(dialog).getByRole("radio", { name: /清华大学/ }));
    fireEvent.click(within(dialog).getByRole("radio", { name: "自定义" }));
    expect((within(dialog).getByPlaceholderText("https://...") as HTMLInputElement).value).toBe(
      "https://mirror.local/simple",
    );

    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "确认配置" })));
    expect(screen.getByRole("status").textContent).toBe("pip 镜像已设置为 https://mirror.local/simple");
    await act(async () =>
      fireEvent.click(within(screen.getByTestId("optional-uv")).getByRole("button", { name: "配置镜像" })),
    );
    dialog = screen.getByRole("dialog", { name: "配置 uv 镜像" });
    expect(within(dialog).queryByRole("status")).toBeNull();
    expect(screen.getAllByRole("status")).toHaveLength(1);
  });

  it("one click with a failing tool shows the three lines and reads the mirrors again", async () => {
    bridge.on("set_mirror", (args) => {
      if (args.tool === "uv") throw "备份失败: disk full";
      return null;
    });
    await renderPage();
    await click("可选软件");
    const reads = bridge.callsOf("get_current_mirrors").length;
    await click("一键配置国内镜像");
    expect(screen.getByRole("alert").textContent).toBe(
      [
        "npm: 已配置为 https://registry.npmmirror.com",
        "pip: 已配置为 https://pypi.tuna.tsinghua.edu.cn/simple",
        "uv: 失败 - 备份失败: disk full",
      ].join("\n"),
    );
    expect(bridge.callsOf("get_current_mirrors")).toHaveLength(reads + 1);
  });
});
