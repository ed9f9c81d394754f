import { beforeEach, expect, it, vi } from "vitest";
import { APP_STORE_KEY, createAppStore, effectiveModel } from "./appStore";
import { AUTH_STORE_KEY, createAuthStore } from "./authStore";

beforeEach(() => localStorage.clear());

it("auth-store keeps the envelope with its four fields in order, and a new page reads it", () => {
  const store = createAuthStore();
  vi.spyOn(Date, "now").mockReturnValue(1_000);
  store.getState().setAuth("t", "r", { email: "a@qq.com", balance: 1 }, 60);
  expect(localStorage.getItem(AUTH_STORE_KEY)).toBe(
    '{"state":{"token":"t","refreshToken":"r","tokenExpiresAt":61000,"user":{"email":"a@qq.com","balance":1}},"version":0}',
  );
  expect(createAuthStore().getState()).toMatchObject({ token: "t", refreshToken: "r", tokenExpiresAt: 61_000 });
  store.getState().logout();
  expect(localStorage.getItem(AUTH_STORE_KEY)).toBe(
    '{"state":{"token":null,"refreshToken":null,"tokenExpiresAt":null,"user":null},"version":0}',
  );
});

it("an auth-store item of version 1 is ignored and stays until the next sign-in", () => {
  const stored = '{"state":{"token":"old","refreshToken":"r","tokenExpiresAt":null,"user":{}},"version":1}';
  localStorage.setItem(AUTH_STORE_KEY, stored);
  const store = createAuthStore();
  expect(store.getState().token).toBeNull();
  expect(localStorage.getItem(AUTH_STORE_KEY)).toBe(stored);
  store.getState().setAuth("new", "r2", { email: "b@qq.com" }, 60);
  expect(JSON.parse(localStorage.getItem(AUTH_STORE_KEY)!).version).toBe(0);
});

it.each<[string, unknown, number | null]>([
  ["a positive lifetime sets the expiry", 90, 91_000],
  ["a lifetime of 0 keeps it", 0, 5_000],
  ["no lifetime keeps it", undefined, 5_000],
  ["a lifetime that is no number keeps it", "90", 5_000],
])("setAuth: %s", (_name, lifetime, expiresAt) => {
  const store = createAuthStore();
  store.setState({ tokenExpiresAt: 5_000, user: { email: "kept@qq.com" } });
  vi.spyOn(Date, "now").mockReturnValue(1_000);
  store.getState().setAuth("t", "r", undefined, lifetime);
  expect(store.getState()).toMatchObject({
    token: "t",
    refreshToken: "r",
    tokenExpiresAt: expiresAt,
    user: { email: "kept@qq.com" },
  });
});

it("app-store loads the built-in relay address in place of a stored one and keeps the models", () => {
  localStorage.setItem(
    APP_STORE_KEY,
    '{"state":{"sub2apiBaseUrl":"https://elsewhere.test/","agentModels":{"codex":"gpt-x"}},"version":0}',
  );
  const store = createAppStore();
  expect(store.getState()).toMatchObject({
    sub2apiBaseUrl: "https://relay.example.com/",
    agentModels: { codex: "gpt-x" },
  });
  store.getState().setAgentModels({ claude: "c" });
  expect(localStorage.getItem(APP_STORE_KEY)).toBe(
    '{"state":{"sub2apiBaseUrl":"https://relay.example.com/","agentModels":{"claude":"c"}},"version":0}',
  );
});

it.each<[string, unknown, string]>([
  ["a row's own model", { codex: "gpt-x" }, "gpt-x"],
  ["the default when the row has none", { claude: "c" }, "gpt-5.6-sol"],
  ["the default when a stored item holds no object", null, "gpt-5.6-sol"],
])("the effective model is %s", (_name, models, model) => {
  expect(effectiveModel(models as never, "codex")).toBe(model);
});
