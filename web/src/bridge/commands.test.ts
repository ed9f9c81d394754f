import { beforeEach, expect, it } from "vitest";
import * as commands from "./commands";
import { installFakeBridge, type FakeBridge } from "../test/fakeBridge";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});

it.each([
  [
    "open_terminal_in_path",
    () => commands.openTerminalInPath("~", "claude", ""),
    { path: "~", command: "claude", agent: null },
  ],
  [
    "open_terminal_in_path",
    () => commands.openTerminalInPath("C:\\p", "codex"),
    { path: "C:\\p", command: "codex", agent: null },
  ],
  [
    "open_terminal_in_path",
    () => commands.openTerminalInPath("C:\\p", "codex", "codex"),
    { path: "C:\\p", command: "codex", agent: "codex" },
  ],
  [
    "install_skill_package",
    () => commands.installSkillPackage("", "https://x/a.zip", "", []),
    { projectPath: "", packageUrl: "https://x/a.zip", sha256: null, installDirs: [] },
  ],
  [
    "install_skill_package",
    () => commands.installSkillPackage("p", "u"),
    { projectPath: "p", packageUrl: "u", sha256: null, installDirs: null },
  ],
  [
    "install_skill_package",
    () => commands.installSkillPackage("p", "u", "AB12", [".claude/skills"]),
    { projectPath: "p", packageUrl: "u", sha256: "AB12", installDirs: [".claude/skills"] },
  ],
  ["read_terminal_buffer", () => commands.readTerminalBuffer(3), { id: 3, afterSeq: 0 }],
  ["read_terminal_buffer", () => commands.readTerminalBuffer(3, 9), { id: 3, afterSeq: 9 }],
  ["install_all_software", () => commands.installAllSoftware(), { force: false }],
  [
    "spawn_terminal",
    () => commands.spawnTerminal("", "claude", "claude", 80, 24),
    { cwd: "", command: "claude", agent: "claude", cols: 80, rows: 24 },
  ],
  [
    "set_session_project_pinned",
    () => commands.setSessionProjectPinned("codex", "D:\\w", true),
    { provider: "codex", projectPath: "D:\\w", pinned: true },
  ],
] as const)("%s sends its argument object", async (cmd, call, expected) => {
  bridge.on(cmd, null);
  await call();
  expect(bridge.calls).toEqual([{ cmd, args: expected }]);
  expect(Object.keys(bridge.calls[0].args)).toEqual(Object.keys(expected));
});
