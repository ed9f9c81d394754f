import { expect, it } from "vitest";
import { ApiError } from "./apiError";
import { composeRegisterEmail, emailLocalPart, registerNameUsable, splitEmailInput, userNameFromEmail } from "./email";
import { describeFailure } from "./failureAlert";
import { formatCount, formatMoney } from "./format";

it.each([
  ["  alice@qq.com ", "alice"],
  ["bob", "bob"],
  ["@qq.com", ""],
])("emailLocalPart(%j) is %j", (text, local) => {
  expect(emailLocalPart(text)).toBe(local);
});

it.each([
  [" alice@qq.com ", "alice"],
  ["@qq.com", "@qq.com"],
  ["bob", "bob"],
])("userNameFromEmail(%j) is %j", (email, name) => {
  expect(userNameFromEmail(email)).toBe(name);
});

it("composeRegisterEmail joins the local part and the domain", () => {
  expect(composeRegisterEmail(" alice@gmail.com", "@163.com")).toBe("alice@163.com");
});

it.each([
  ["a name without @", " alice ", "@qq.com", { name: "alice", domain: "@qq.com" }],
  ["a listed domain in any letter case", "alice@GMail.COM", "@qq.com", { name: "alice", domain: "@gmail.com" }],
  [
    "an unlisted domain, blanks around",
    "  bob@example.org  ",
    "@163.com",
    { name: "bob@example.org", domain: "@163.com" },
  ],
  ["a bare @", "carol@", "@qq.com", { name: "carol@", domain: "@qq.com" }],
  ["a listed domain being typed", "dan@16", "@qq.com", { name: "dan@16", domain: "@qq.com" }],
  ["a second @", "dan@qq.com@x", "@163.com", { name: "dan@qq.com@x", domain: "@163.com" }],
])("splitEmailInput of %s", (_name, text, domain, result) => {
  expect(splitEmailInput(text, domain)).toEqual(result);
});

it.each([
  ["newbie@163.com", { name: "newbie", domain: "@163.com" }],
  ["Newbie@QQ.com", { name: "Newbie", domain: "@qq.com" }],
  ["newbie@example.org", { name: "newbie@example.org", domain: "@outlook.com" }],
])("typing %s key by key into the name field", (address, result) => {
  let field = { name: "", domain: "@outlook.com" };
  for (const key of address) field = splitEmailInput(field.name + key, field.domain);
  expect(field).toEqual(result);
});

it.each([
  ["newbie", true],
  [" newbie ", true],
  ["", false],
  ["newbie@example.org", false],
  ["newbie@", false],
])("a code may be sent for the register name %j: %s", (name, usable) => {
  expect(registerNameUsable(name)).toBe(usable);
});

it.each<[string, unknown, RegExp]>([
  [
    "a relay failure",
    new ApiError("邮箱已注册", 400, 1001),
    /^message: 邮箱已注册\nname: ApiError\nstatus: 400\ncode: 1001\nstack: /,
  ],
  [
    "a relay failure without code",
    new ApiError("HTTP 502", 502),
    /^message: HTTP 502\nname: ApiError\nstatus: 502\nstack: /,
  ],
  ["a transport failure", "error sending request", /^message: error sending request$/],
  [
    "an error with an empty message",
    Object.assign(new Error(""), { stack: undefined }),
    /^message: Error\nname: Error$/,
  ],
])("the failure alert of %s", (_name, failure, lines) => {
  expect(describeFailure(failure)).toMatch(lines);
});

it.each<[unknown, number | undefined, string]>([
  [12.5, undefined, "$12.50"],
  [0.12345, 4, "$0.1235"],
  [undefined, undefined, "$0.00"],
  ["12", undefined, "$0.00"],
  [null, 4, "$0.0000"],
  [Number.NaN, undefined, "$0.00"],
])("formatMoney(%j, %j) is %s", (value, decimals, text) => {
  expect(formatMoney(value, decimals)).toBe(text);
});

it.each<[unknown, string]>([
  [1234567, (1234567).toLocaleString()],
  [undefined, "0"],
  [{ n: 1 }, "0"],
])("formatCount(%j) is %s", (value, text) => {
  expect(formatCount(value)).toBe(text);
});
