import { expect, it } from "vitest";
import { resumeTabLabel } from "./tabCaptions";

it.each([
  ["  修复登录页面  ", "修复登录页面"],
  ["   ", "Resume"],
  ["\n\r\n", "Resume"],
  ["a".repeat(18), "a".repeat(18)],
  ["a".repeat(19), `${"a".repeat(18)}...`],
  // Whole characters: an emoji of two UTF-16 units, or of several joined, counts once.
  [`${"a".repeat(17)}😀tail`, `${"a".repeat(17)}😀...`],
  ["😀".repeat(19), `${"😀".repeat(18)}...`],
  [`${"b".repeat(17)}👩‍💻 more`, `${"b".repeat(17)}👩‍💻...`],
  // On one line: a line break is a blank.
  ["第一行\n第二行\r\n第三行", "第一行 第二行 第三行"],
])("resumeTabLabel(%j)", (title, label) => {
  expect(resumeTabLabel(title)).toBe(label);
});
