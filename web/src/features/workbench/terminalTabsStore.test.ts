import { expect, it } from "vitest";
import { createTerminalTabsStore } from "./terminalTabsStore";

function storeWith(count: number, active: number | null) {
  const store = createTerminalTabsStore();
  for (let i = 1; i <= count; i++) store.getState().addTab({ terminalId: 100 + i, label: `T${i}`, cwd: "/p" });
  store.getState().setActiveTabId(active);
  return store;
}

const ids = (store: ReturnType<typeof createTerminalTabsStore>) => store.getState().tabs.map((tab) => tab.tabId);

it.each([
  ["the active middle tab: the one after it", 3, 2, 2, [1, 3], 3],
  ["the active last tab: the new last one", 3, 3, 3, [1, 2], 2],
  ["the only tab: none", 1, 1, 1, [], null],
  ["an inactive tab: the active one stays", 3, 3, 1, [2, 3], 3],
  ["an unknown tab: nothing changes", 2, 1, 9, [1, 2], 1],
])("removing %s", (_name, count, active, removed, left, nowActive) => {
  const store = storeWith(count, active);
  store.getState().removeTab(removed);
  expect(ids(store)).toEqual(left);
  expect(store.getState().activeTabId).toBe(nowActive);
});

it("gives each new tab the next id, never one used before, and makes it active", () => {
  const store = storeWith(2, 1);
  store.getState().removeTab(2);
  const added = store.getState().addTab({ terminalId: 7, label: "Claude 2", cwd: "/p" });
  expect(added).toEqual({ tabId: 3, terminalId: 7, label: "Claude 2", cwd: "/p" });
  expect(ids(store)).toEqual([1, 3]);
  expect(store.getState().activeTabId).toBe(3);
  expect(store.getState().nextTabId).toBe(4);
});

it("marks only the named tab as ended", () => {
  const store = storeWith(2, 1);
  store.getState().markTabExited(2);
  store.getState().markTabExited(9);
  expect(store.getState().tabs.map((tab) => tab.exited ?? false)).toEqual([false, true]);
});
