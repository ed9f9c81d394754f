import { beforeEach, expect, it } from "vitest";
import { createProjectPathStore, PROJECT_PATH_KEY } from "./projectPathStore";

beforeEach(() => localStorage.clear());

it.each([
  ["missing", null, ""],
  ["not JSON", "{state:", ""],
  ["of another version", '{"state":{"projectPath":"C:\\\\old"},"version":1}', ""],
  ["without a state object", '{"version":0}', ""],
  ["version 0", '{"state":{"projectPath":"C:\\\\work"},"version":0}', "C:\\work"],
  ["version 0 without the field", '{"state":{},"version":0}', ""],
  ["with extra members", '{"state":{"projectPath":" D:\\\\x ","setProjectPath":1,"other":2},"version":0}', " D:\\x "],
])("an item that is %s loads as expected and is not written back", (_name, stored, projectPath) => {
  if (stored !== null) localStorage.setItem(PROJECT_PATH_KEY, stored);
  const store = createProjectPathStore();
  expect(store.getState().projectPath).toBe(projectPath);
  expect(typeof store.getState().setProjectPath).toBe("function");
  expect(localStorage.getItem(PROJECT_PATH_KEY)).toBe(stored);
});

it("writes the whole envelope after every change, and a new page reads it", () => {
  localStorage.setItem(PROJECT_PATH_KEY, '{"state":{"projectPath":"x"},"version":1}');
  const store = createProjectPathStore();
  store.getState().setProjectPath("C:\\a b");
  expect(localStorage.getItem(PROJECT_PATH_KEY)).toBe('{"state":{"projectPath":"C:\\\\a b"},"version":0}');
  store.getState().setProjectPath("");
  expect(localStorage.getItem(PROJECT_PATH_KEY)).toBe('{"state":{"projectPath":""},"version":0}');
  store.getState().setProjectPath("D:\\next");
  expect(createProjectPathStore().getState().projectPath).toBe("D:\\next");
});
