import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { SkillsPage } from "./SkillsPage";
import { formatSkillSize } from "./catalogue";
import { useProjectPathStore } from "../../stores/projectPathStore";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { deferred } from "../../test/deferred";

const CATALOGUE_URL = "https://agent.example.com/api/skills";

const entry = (id: number | string, name: unknown, extra: Record<string, unknown> = {}) => ({
  id,
  name,
  version: "1.0.0",
  size: 2048,
  description: `${String(name)} skill`,
  url: `https://agent.example.com/skills/${id}.zip`,
  ...extra,
});

const answering = (body: string, status = 200) =>
  vi.fn(async () => new Response(body, { status, headers: { "Content-Type": "application/json" } }));

const catalogue = (...skills: unknown[]) => answering(JSON.stringify({ skills }));

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
  useProjectPathStore.setState({ projectPath: "" });
});
afterEach(cleanup);

const renderPage = async (fetch: ReturnType<typeof vi.fn>) => {
  vi.stubGlobal("fetch", fetch);
  render(<SkillsPage />);
  await act(async () => {});
};

const cardTitles = () => screen.queryAllByTestId("skill-card").map((card) => card.querySelector("h2")!.textContent);
const cardOf = (name: string) => screen.getByRole("heading", { name }).closest("section")!;

describe("the catalogue", () => {
  it("is fetched by the page itself, plainly, and sorted by name (locale order, stable)", async () => {
    const fetch = catalogue(
      entry(1, "gamma"),
      entry(2, "Beta"),
      entry(3, undefined),
      "not an entry",
      entry(4, "alpha", { description: "<b>bold</b>" }),
      entry(5, 42),
      entry(6, "Beta", { version: "2.0.0" }),
    );
    await renderPage(fetch);
    expect(fetch).toHaveBeenCalledWith(CATALOGUE_URL, { credentials: "omit" });
    expect(cardTitles()).toEqual(["", "42", "alpha", "Beta", "Beta", "gamma"]);
    const betas = screen.getAllByRole("heading", { name: "Beta" }).map((h) => h.closest("section")!.textContent);
    expect(betas.map((text) => text!.includes("v1.0.0"))).toEqual([true, false]);
    expect(within(cardOf("alpha")).getByText("<b>bold</b>")).toBeTruthy();
    expect(within(cardOf("alpha")).getByText("v1.0.0 · 2.0 KB")).toBeTruthy();
    expect(within(cardOf("alpha")).getByText("ZIP")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    {
      name: "a 404",
      fetch: () => answering("not found", 404),
      panel: "技能列表加载失败：Error: Skills service returned 404",
    },
    { name: "a body that is not JSON", fetch: () => answering("<html>"), panel: /^技能列表加载失败：SyntaxError: / },
    {
      name: "no connection",
      fetch: () => vi.fn(async () => Promise.reject(new TypeError("Load failed"))),
      panel: "技能列表加载失败：TypeError: Load failed",
    },
    { name: "no list", fetch: () => answering(JSON.stringify({ skills: { a: 1 } })), panel: null },
    { name: "JSON null", fetch: () => answering("null"), panel: null },
  ])("with $name shows the empty text", async ({ fetch, panel }) => {
    await renderPage(fetch());
    expect(screen.getByText("暂无可安装技能")).toBeTruthy();
    const alert = screen.queryByRole("alert");
    if (panel === null) expect(alert).toBeNull();
    else expect(alert?.textContent).toMatch(panel);
  });

  it("keeps the cards when a reload fails; the button waits for the load", async () => {
    await renderPage(catalogue(entry(1, "alpha")));
    const reload = deferred<Response>();
    vi.stubGlobal("fetch", () => reload.promise);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "刷新列表" })));
    const button = screen.getByRole("button", { name: "刷新中..." }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(screen.queryByText("暂无可安装技能")).toBeNull();
    await act(async () => reload.resolve(new Response("busy", { status: 503 })));
    expect(screen.getByRole("alert").textContent).toBe("技能列表加载失败：Error: Skills service returned 503");
    expect(cardTitles()).toEqual(["alpha"]);
  });
});

describe("an install", () => {
  it.each([
    {
      name: "with a digest and folders",
      fields: { sha256: "ABC123", install_dirs: [".claude/skills"] },
      sent: { sha256: "ABC123", installDirs: [".claude/skills"] },
    },
    { name: "without a digest or folders", fields: {}, sent: { sha256: null, installDirs: null } },
    {
      name: "with an empty digest and no folders",
      fields: { sha256: "", install_dirs: [] },
      sent: { sha256: null, installDirs: [] },
    },
  ])("$name sends the trimmed folder", async ({ fields, sent }) => {
    useProjectPathStore.setState({ projectPath: "  /home/u/项目  " });
    bridge.on("install_skill_package", { install_dir: "/a", install_dirs: ["/a", "/b", "/c"], installed_files: [] });
    await renderPage(catalogue(entry(1, "alpha", fields)));
    await act(async () => fireEvent.click(within(cardOf("alpha")).getByRole("button", { name: "下载并安装" })));
    expect(bridge.callsOf("install_skill_package")).toEqual([
      { projectPath: "/home/u/项目", packageUrl: "https://agent.example.com/skills/1.zip", ...sent },
    ]);
    expect(within(cardOf("alpha")).getByRole("status").textContent).toBe("已安装到 /a、/b、/c");
    expect(useProjectPathStore.getState().projectPath).toBe("  /home/u/项目  ");
  });

  it("keeps each entry's own state: a failure stays beside a later success", async () => {
    const installs = new Map<string, ReturnType<typeof deferred<unknown>>>();
    bridge.on("install_skill_package", (args) => {
      const pending = deferred<unknown>();
      installs.set(String(args.packageUrl), pending);
      return pending.promise;
    });
    await renderPage(catalogue(entry(1, "alpha"), entry(2, "beta")));
    const alphaButton = within(cardOf("alpha")).getByRole("button") as HTMLButtonElement;
    const betaButton = within(cardOf("beta")).getByRole("button") as HTMLButtonElement;
    await act(async () => fireEvent.click(alphaButton));
    await act(async () => fireEvent.click(betaButton));
    expect([alphaButton.textContent, alphaButton.disabled, betaButton.textContent, betaButton.disabled]).toEqual([
      "安装中...",
      true,
      "安装中...",
      true,
    ]);
    // A second press while it installs starts nothing.
    fireEvent.click(alphaButton);
    expect(bridge.callsOf("install_skill_package")).toHaveLength(2);
    expect(screen.getByRole("button", { name: "刷新列表" })).toBeTruthy();

    await act(async () =>
      installs.get("https://agent.example.com/skills/1.zip")!.reject("Skill package checksum mismatch"),
    );
    await act(async () =>
      installs
        .get("https://agent.example.com/skills/2.zip")!
        .resolve({ install_dir: "/x", install_dirs: ["/x"], installed_files: [] }),
    );
    expect(within(cardOf("alpha")).getByRole("alert").textContent).toBe("Skill package checksum mismatch");
    expect(within(cardOf("beta")).getByRole("status").textContent).toBe("已安装到 /x");
    expect([alphaButton.disabled, betaButton.disabled]).toEqual([false, false]);
  });
});

describe("formatSkillSize", () => {
  it.each([
    [900, "900 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1280, "1.3 KB"],
    [2048, "2.0 KB"],
    [1048576, "1.0 MB"],
    [1099511627776, "1024.0 GB"],
    [0, "Unknown size"],
    [-1, "Unknown size"],
    [undefined, "Unknown size"],
    ["2048", "Unknown size"],
    [Number.NaN, "Unknown size"],
    [Number.POSITIVE_INFINITY, "Unknown size"],
  ])("%j reads %s", (size, text) => {
    expect(formatSkillSize(size)).toBe(text);
  });
});
