import { expect, it } from "vitest";
import { routeAlertsToNativeDialog } from "./dialog";
import { installFakeBridge } from "../test/fakeBridge";

it("an alert becomes a native message dialog that nobody waits for", () => {
  const bridge = installFakeBridge().on("plugin:dialog|message", () => new Promise(() => {}));
  routeAlertsToNativeDialog();
  expect(window.alert("登录失败\n密码错误")).toBeUndefined();
  expect(bridge.callsOf("plugin:dialog|message")).toEqual([{ message: "登录失败\n密码错误" }]);
});
