import { expect, it } from "vitest";
import { resumeTabLabel } from "./tabCaptions";

it.each([
  ["  修复登录页面  ", "修复登录页面"],
  ["   ", "Resume"],
  ["a".repeat(18), "a".repeat(18)],
  ["a".repeat(19), `${"a".repeat(18)}...`],
  // Counted in UTF-16 units: nine characters of two units fill the 18.
  ["😀".repeat(10), `${"😀".repeat(9)}...`],
])("resumeTabLabel(%j)", (title, label) => {
  expect(resumeTabLabel(title)).toBe(label);
});
