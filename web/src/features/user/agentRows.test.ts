import { expect, it } from "vitest";
import { availableCount, configBadge, rowGroup, rowKey } from "./agentRows";

const groups = [
  { id: 1, name: " Claude" },
  { id: 2, name: "codex" },
  { id: 9, name: "other" },
];
const key = (id: number, name: string, group_id?: number | null, status = "active") => ({
  id,
  name,
  key: `sk-${id}`,
  status,
  group_id,
});

it.each([
  ["a key named Claude with a blank at the end, without a group", "claude", [key(1, "Claude ", null)], 1],
  ["a key of any name in the group named codex", "codex", [key(1, "mine", 9), key(2, "anything", 2)], 2],
  ["the first of two matching keys", "codex", [key(3, "codex", null, "disabled"), key(4, "x", 2)], 3],
  ["no key for group id 0", "claude", [key(5, "x", 0)], undefined],
  ["no key whose group is unknown", "codex", [key(6, "x", 42)], undefined],
  ["no key in a list not yet loaded", "image", null, undefined],
])("row key: %s", (_name, row, keys, id) => {
  expect(rowKey(row as "claude", keys, groups)?.id).toBe(id);
});

it("the row group is the first group named like the row, else none", () => {
  expect(rowGroup("claude", groups)?.id).toBe(1);
  expect(rowGroup("image", groups)).toBeUndefined();
  expect(rowGroup("codex", null)).toBeUndefined();
});

const config = (api_key: string | null, model: string | null) => ({ api_key, base_url: null, model });
it.each([
  ["no key", undefined, true, config("sk-1", "m"), "未创建", "grey"],
  ["reading", key(1, "claude"), true, config("sk-1", "m"), "读取中", "grey"],
  ["no configuration", key(1, "claude"), false, undefined, "未配置", "amber"],
  ["an empty key configured", key(1, "claude"), false, config("", "m"), "未配置", "amber"],
  ["the key and the model", key(1, "claude"), false, config("sk-1", "m"), "已配置", "green"],
  ["the key with another model", key(1, "claude"), false, config("sk-1", "other"), "配置不一致", "red"],
  ["another key", key(1, "claude"), false, config("sk-2", "m"), "配置不一致", "red"],
])("configuration badge: %s", (_name, rowKeyValue, reading, view, text, tone) => {
  expect(configBadge(rowKeyValue, reading, view, "m")).toEqual({ text, tone });
});

it.each([
  ["loaded keys count their active ones", [key(1, "a"), key(2, "b", null, "disabled")], { active_api_keys: 7 }, 1],
  ["before the keys load, the usage count", null, { active_api_keys: 7 }, 7],
  ["without either, 0", null, null, 0],
])("available count: %s", (_name, keys, stats, count) => {
  expect(availableCount(keys, stats)).toBe(count);
});
