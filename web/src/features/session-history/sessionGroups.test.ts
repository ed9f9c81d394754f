import { describe, expect, it } from "vitest";
import type { SessionHistoryItem } from "../../bridge";
import { formatSessionTime, groupSessions, isPinned, shortSessionId } from "./sessionGroups";

const session = (id: string, projectPath: string, updatedAt: number | null): SessionHistoryItem => ({
  provider: "claude",
  session_id: id,
  project_path: projectPath,
  project_name: projectPath,
  title: `title ${id}`,
  jsonl_path: `/logs/${id}.jsonl`,
  created_at: null,
  updated_at: updatedAt,
});

const summary = (sessions: SessionHistoryItem[], pinned: string[] = []) =>
  groupSessions(sessions, pinned).map((group) => ({
    key: group.key,
    projectPath: group.projectPath,
    latest: group.latestUpdatedAt,
    ids: group.sessions.map((s) => s.session_id),
    pinned: isPinned(group, pinned),
  }));

describe("groupSessions", () => {
  it("groups by the trimmed folder, keeping the first session's folder as logged", () => {
    expect(summary([session("a", "  C:\\p ", 5), session("b", "C:\\p", 9)])).toEqual([
      { key: "C:\\p", projectPath: "  C:\\p ", latest: 9, ids: ["b", "a"], pinned: false },
    ]);
  });

  it("gives each session without a folder a group of its own, keyed by its log", () => {
    expect(summary([session("a", "", 2), session("b", " ", 1)]).map((group) => group.key)).toEqual([
      "/logs/a.jsonl",
      "/logs/b.jsonl",
    ]);
  });

  it("sorts sessions newest first, no time last, equal times in list order", () => {
    const sessions = [
      session("none", "/p", null),
      session("old", "/p", 1),
      session("x", "/p", 5),
      session("y", "/p", 5),
    ];
    expect(summary(sessions)[0]).toMatchObject({ ids: ["x", "y", "old", "none"], latest: 5 });
  });

  it.each<[string, string[], string[]]>([
    ["no pins: newest first, ties in the order opened", [], ["/c", "/a", "/b", "/d"]],
    ["pinned [B, A] first in pin order", ["/b", "/a"], ["/b", "/a", "/c", "/d"]],
    ["a pin of a folder without sessions is skipped", ["/gone", "/d"], ["/d", "/c", "/a", "/b"]],
  ])("orders groups: %s", (_name, pinned, order) => {
    const sessions = [session("a", "/a", 5), session("b", "/b", 5), session("c", "/c", 9), session("d", "/d", null)];
    expect(summary(sessions, pinned).map((group) => group.key)).toEqual(order);
  });

  it("pins a folder logged with blanks around it under its trimmed path", () => {
    const groups = summary([session("a", " /a ", 1), session("b", "/b", 9)], ["/a"]);
    expect(groups.map((group) => [group.key, group.pinned])).toEqual([
      ["/a", true],
      ["/b", false],
    ]);
  });
});

it.each([
  ["abcdef012345", "abcdef012345"],
  ["0123456789abcdef", "01234567...cdef"],
  ["short", "short"],
])("shortSessionId(%s)", (id, shown) => {
  expect(shortSessionId(id)).toBe(shown);
});

it.each([
  [new Date(2025, 0, 5, 9, 7).getTime(), "01/05 09:07"],
  [new Date(2025, 11, 31, 23, 59).getTime(), "12/31 23:59"],
  [new Date(2025, 5, 1, 0, 5).getTime(), "06/01 00:05"],
  [0, "未知时间"],
  [null, "未知时间"],
])("formatSessionTime(%s)", (ms, text) => {
  expect(formatSessionTime(ms)).toBe(text);
});
