import { describe, expect, it } from "vitest";
import { buildAgentCommand, buildResumeCommand, isSafeSessionId } from "./agentCommands";

describe("command lines", () => {
  it.each([
    ["claude", false, "claude"],
    ["claude", true, "claude --permission-mode auto"],
    ["codex", false, "codex"],
    ["codex", true, "codex --sandbox workspace-write --ask-for-approval never"],
    ["opencode", true, "claude --permission-mode auto"],
  ])("buildAgentCommand(%s, %s)", (agent, autoMode, line) => {
    expect(buildAgentCommand(agent, autoMode)).toBe(line);
  });

  it.each([
    ["claude", "abc-1", false, 'claude --resume "abc-1"'],
    ["claude", "abc-1", true, 'claude --permission-mode auto --resume "abc-1"'],
    ["codex", "abc-1", false, 'codex resume "abc-1"'],
    ["codex", "abc-1", true, 'codex --sandbox workspace-write --ask-for-approval never resume "abc-1"'],
    ["claude", 'a"b', false, 'claude --resume "a\\"b"'],
  ])("buildResumeCommand(%s, %s, %s)", (provider, id, autoMode, line) => {
    expect(buildResumeCommand(provider, id, autoMode)).toBe(line);
  });
});

it.each([
  ["0199a1b2-c3d4.e5_f6:7", true],
  ["", false],
  ["abc def", false],
  ['abc"def', false],
  ["abc;rm", false],
  ["abc\n", false],
  ["会话", false],
])("isSafeSessionId(%j) is %s", (id, safe) => {
  expect(isSafeSessionId(id)).toBe(safe);
});
