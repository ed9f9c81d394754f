import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installAgent, setDomesticMirrors } from "./installActions";
import { setMirror, type EnvironmentStatus } from "../../bridge";
import { createEnvStore } from "../../stores/envStore";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";

const withNode = (installed: boolean) =>
  ({
    node: { name: "node", installed, version: installed ? "22.14.0" : null, path: null },
  }) as unknown as EnvironmentStatus;

const NPM_MIRROR = "https://registry.npmmirror.com";

let bridge: FakeBridge;
beforeEach(() => {
  vi.useFakeTimers();
  bridge = installFakeBridge();
  bridge.on("check_environment", withNode(true));
  bridge.on("install_software", (args) => `installed ${args.software}`);
  bridge.on("set_mirror", null);
});
afterEach(() => {
  vi.useRealTimers();
});

const commands = () =>
  bridge.calls.map(({ cmd, args }) => (cmd === "check_environment" ? cmd : `${cmd} ${Object.values(args).join(" ")}`));

describe("the agent install flow", () => {
  it.each([
    {
      name: "Node.js installed when pressed",
      env: withNode(true),
      agent: "claude",
      expected: ["install_software claude", "check_environment"],
    },
    {
      name: "Node.js missing",
      env: withNode(false),
      agent: "claude",
      expected: [
        "install_software node",
        "check_environment",
        `set_mirror npm ${NPM_MIRROR}`,
        "check_environment",
        "install_software claude",
        "check_environment",
      ],
    },
    {
      name: "no status known, Node.js install failing",
      env: null,
      agent: "codex",
      failing: "node",
      expected: [
        "install_software node",
        `set_mirror npm ${NPM_MIRROR}`,
        "check_environment",
        "install_software codex",
        "check_environment",
      ],
    },
  ])("$name", async ({ env, agent, failing, expected }) => {
    if (failing) {
      bridge.on("install_software", (args) => {
        if (args.software === failing) throw "Node.js installer was refused";
        return "ok";
      });
    }
    const store = createEnvStore();
    const { install, refresh } = store.getState();
    expect(await installAgent(agent, env, { install, refresh, setMirror })).toBeNull();
    expect(commands()).toEqual(expected);
  });

  it("ends before the agent when the npm mirror cannot be set", async () => {
    bridge.on("set_mirror", () => {
      throw "写入文件失败: Permission denied";
    });
    const store = createEnvStore();
    const { install, refresh } = store.getState();
    const failure = await installAgent("claude", null, { install, refresh, setMirror });
    expect(failure).toBe("写入文件失败: Permission denied");
    expect(commands()).toEqual(["install_software node", "check_environment", `set_mirror npm ${NPM_MIRROR}`]);
  });
});

describe("one-click mirrors", () => {
  it("tries all three and gives one line per tool", async () => {
    bridge.on("set_mirror", (args) => {
      if (args.tool === "pip") throw "备份失败: disk full";
      return null;
    });
    const result = await setDomesticMirrors(setMirror);
    expect(result).toEqual({
      ok: false,
      lines: [
        `npm: 已配置为 ${NPM_MIRROR}`,
        "pip: 失败 - 备份失败: disk full",
        "uv: 已配置为 https://pypi.tuna.tsinghua.edu.cn/simple",
      ],
    });
    expect(commands()).toEqual([
      `set_mirror npm ${NPM_MIRROR}`,
      "set_mirror pip https://pypi.tuna.tsinghua.edu.cn/simple",
      "set_mirror uv https://pypi.tuna.tsinghua.edu.cn/simple",
    ]);
  });
});
