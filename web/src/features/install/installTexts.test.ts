import { describe, expect, it } from "vitest";
import { chosenAddress, initialChoice } from "./MirrorDialog";
import { PYTHON_MIRROR_PRESETS } from "./mirrorChoices";
import { versionText } from "./versionText";

describe("versionText", () => {
  it.each([
    [undefined, "-"],
    [null, "-"],
    ["", "-"],
    ["Git 2.54.0.windows.1; Bash 5.2.37(1)-release", "2.54.0"],
    ["Git missing; Bash missing", "-"],
    ["Git missing; Bash available", "-"],
    ["Git git version 2.47.1; Bash missing", "2.47.1"],
    ["pip 24.0 from C:\\Python\\lib (python 3.12)", "24.0"],
    ["v22.14.0", "22.14.0"],
    ["codex-cli dev", "dev"],
    ["uv nightly build", "nightly"],
    ["PYTHON   rc", "rc"],
    ["codex-cli", "codex-cli"],
    ["something else", "something"],
  ])("%j reads %j", (version, text) => {
    expect(versionText(version)).toBe(text);
  });
});

describe("the mirror dialog's first choice", () => {
  it("offers the four presets in order", () => {
    expect(PYTHON_MIRROR_PRESETS.map(({ label, url }) => `${label} ${url}`)).toEqual([
      "官方（国外） https://pypi.org/simple",
      "清华大学 https://pypi.tuna.tsinghua.edu.cn/simple",
      "阿里云 https://mirrors.aliyun.com/pypi/simple/",
      "中科大 https://pypi.mirrors.ustc.edu.cn/simple/",
    ]);
  });

  it.each([
    ["https://mirrors.aliyun.com/pypi/simple/", { mode: "preset", url: "https://mirrors.aliyun.com/pypi/simple/" }],
    ["https://mirrors.aliyun.com/pypi/simple", { mode: "custom", text: "https://mirrors.aliyun.com/pypi/simple" }],
    ["https://pypi.org/simple/", { mode: "custom", text: "https://pypi.org/simple/" }],
    [null, { mode: "preset", url: null }],
    ["", { mode: "preset", url: null }],
  ])("current %j", (current, choice) => {
    expect(initialChoice(current, PYTHON_MIRROR_PRESETS)).toEqual(choice);
  });

  it.each([
    [{ mode: "preset", url: null }, null],
    [{ mode: "custom", text: "   " }, null],
    [{ mode: "custom", text: "  https://mirror.local/simple \t" }, "https://mirror.local/simple"],
  ] as const)("confirms %j as %j", (choice, address) => {
    expect(chosenAddress(choice)).toBe(address);
  });
});
