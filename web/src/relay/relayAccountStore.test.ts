import { beforeEach, expect, it } from "vitest";
import { installFakeBridge } from "../test/fakeBridge";
import { deferred } from "../test/deferred";
import { FakeHttp, ok, type FakeReply } from "../test/fakeHttp";
import { useAuthStore } from "./authStore";
import { createRelayAccountStore, useRelayAccountStore } from "./relayAccountStore";

const API = "https://relay.example.com/api/v1";
const KEYS = `${API}/keys?page=1&page_size=20`;
const MODELS = "https://relay.example.com/v1/models";
const key = (id: number, status = "active") => ({ id, name: `k${id}`, key: `sk-${id}`, status, group_id: 1 });
const keyPage = (...items: object[]) => ok({ items, total: items.length });
const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

let http: FakeHttp;
let store: ReturnType<typeof createRelayAccountStore>;

beforeEach(() => {
  useAuthStore.setState({ token: "t", refreshToken: "r", tokenExpiresAt: null, user: { email: "a@qq.com" } });
  http = new FakeHttp(installFakeBridge());
  store = createRelayAccountStore();
});

it("callers during a load share it, a refresh included; ensure after a load sends nothing", async () => {
  const answer = deferred<FakeReply>();
  http.on("GET", KEYS, () => answer.promise);
  const calls = [store.getState().ensureKeys(), store.getState().refreshKeys(), store.getState().ensureKeys()];
  await tick();
  answer.resolve(keyPage(key(1)));
  await Promise.all(calls);
  expect(http.to(KEYS)).toHaveLength(1);
  expect(store.getState()).toMatchObject({ apiKeys: [key(1)], apiKeyTotal: 1, keysChecked: true });
  await store.getState().ensureKeys();
  expect(http.to(KEYS)).toHaveLength(1);
  await store.getState().refreshKeys();
  expect(http.to(KEYS)).toHaveLength(2);
});

it("a failed load keeps the data, sets its flag and error; ensure then waits, refresh loads again", async () => {
  http.on("GET", KEYS, [
    keyPage(key(1)),
    { status: 500, body: { code: 500, message: "数据库错误" } },
    { fail: "connection reset" },
    keyPage(key(2)),
  ]);
  await store.getState().refreshKeys();
  await store.getState().refreshKeys();
  expect(store.getState()).toMatchObject({ apiKeys: [key(1)], keysChecked: true, error: "ApiError: 数据库错误" });
  await store.getState().ensureKeys();
  expect(http.to(KEYS)).toHaveLength(2);
  await store.getState().refreshKeys();
  expect(store.getState().error).toBe("connection reset");
  await store.getState().refreshKeys();
  expect(store.getState()).toMatchObject({ apiKeys: [key(2)], error: "connection reset" });
});

it("the profile loader keeps the sign-in's user record up to date, its tokens unchanged", async () => {
  http.on("GET", `${API}/user/profile`, ok({ email: "a@qq.com", balance: 2 }));
  await store.getState().ensureProfile();
  expect(store.getState().profileChecked).toBe(true);
  expect(useAuthStore.getState()).toMatchObject({
    token: "t",
    refreshToken: "r",
    user: { email: "a@qq.com", balance: 2 },
  });
});

it.each<[string, "ensureAffiliate" | "ensureStats" | "ensureGroups", string, unknown, object]>([
  [
    "invitation",
    "ensureAffiliate",
    "/user/aff",
    { aff_code: "AFF1" },
    { affiliate: { aff_code: "AFF1" }, affiliateChecked: true },
  ],
  [
    "usage",
    "ensureStats",
    "/usage/dashboard/stats",
    { today_requests: 3 },
    { stats: { today_requests: 3 }, statsChecked: true },
  ],
  [
    "groups",
    "ensureGroups",
    "/groups/available",
    [{ id: 1, name: "claude" }],
    { groups: [{ id: 1, name: "claude" }], groupsChecked: true },
  ],
])("the %s loader fills its fields", async (_name, action, path, data, fields) => {
  http.on("GET", API + path, ok(data));
  await store.getState()[action]();
  expect(store.getState()).toMatchObject(fields);
});

it("models: reads the keys first when none are loaded, then each active key's list at once", async () => {
  http.on("GET", KEYS, keyPage(key(1), key(2, "disabled"), key(3)));
  http.on("GET", MODELS, (request) =>
    request.headers[0][1] === "Bearer sk-3"
      ? { fail: "timed out" }
      : { body: { data: [{ id: "m1", display_name: "M1" }] } },
  );
  await store.getState().ensureModelsByKey();
  expect(store.getState()).toMatchObject({
    keysChecked: true,
    apiKeyTotal: 3,
    modelsByKey: { "1": [{ name: "m1", display_name: "M1" }], "3": [] },
    modelsByKeyChecked: true,
    error: null,
  });
  expect(http.to(MODELS).map((request) => request.headers[0][1])).toEqual(["Bearer sk-1", "Bearer sk-3"]);
});

it("models: a forced load waits for the running one and loads again; ensure only waits", async () => {
  store.setState({ apiKeys: [key(1)] });
  const first = deferred<FakeReply>();
  http.on("GET", MODELS, () => first.promise);
  const running = store.getState().ensureModelsByKey();
  await tick();
  http.on("GET", MODELS, { body: { data: [{ id: "fresh" }] } });
  const forced = [store.getState().refreshModelsByKey(), store.getState().refreshModelsByKey()];
  const ensured = store.getState().ensureModelsByKey();
  first.resolve({ body: { data: [{ id: "old" }] } });
  await Promise.all([running, ensured]);
  expect(store.getState().modelsByKey).toEqual({ "1": [{ name: "old", display_name: "old" }] });
  await Promise.all(forced);
  expect(http.to(MODELS)).toHaveLength(2);
  expect(store.getState().modelsByKey).toEqual({ "1": [{ name: "fresh", display_name: "fresh" }] });
});

it("models: a failed key read is the load's failure", async () => {
  http.on("GET", KEYS, { status: 401, body: { code: 401, message: "未登录" } });
  useAuthStore.setState({ refreshToken: null });
  await store.getState().ensureModelsByKey();
  expect(store.getState()).toMatchObject({ modelsByKeyChecked: true, keysChecked: false, error: "ApiError: 未登录" });
});

it("a log-out empties the store; loads running or waiting then land nowhere and start nothing", async () => {
  const shared = useRelayAccountStore;
  const profile = deferred<FakeReply>();
  http.on("GET", KEYS, keyPage(key(1))).on("GET", `${API}/user/profile`, () => profile.promise);
  await shared.getState().refreshKeys();
  const models = deferred<FakeReply>();
  http.on("GET", MODELS, () => models.promise);
  const modelsRunning = shared.getState().ensureModelsByKey();
  const modelsForced = shared.getState().refreshModelsByKey();
  const running = shared.getState().ensureProfile();
  await tick();
  useAuthStore.getState().logout();
  expect(shared.getState()).toMatchObject({ apiKeys: null, keysChecked: false, error: null });
  profile.resolve(ok({ email: "previous@qq.com" }));
  models.resolve({ body: { data: [{ id: "m" }] } });
  await Promise.all([running, modelsRunning, modelsForced]);
  expect(shared.getState()).toMatchObject({ modelsByKey: {}, modelsByKeyChecked: false });
  expect(shared.getState()).toMatchObject({ profileChecked: false });
  expect(useAuthStore.getState().user).toBeNull();
  expect(http.to(KEYS)).toHaveLength(1);
  // Signed out, a load sends nothing and leaves no error behind.
  await Promise.all([shared.getState().refreshProfile(), shared.getState().refreshModelsByKey()]);
  expect(http.requests).toHaveLength(3);
  expect(shared.getState()).toMatchObject({ error: null, profileChecked: false, modelsByKeyChecked: false });
  // The next account's load starts afresh instead of joining the dropped one.
  useAuthStore.getState().setAuth("t2", "r2", { email: "next@qq.com" });
  http.on("GET", `${API}/user/profile`, ok({ email: "next@qq.com", balance: 1 }));
  await shared.getState().ensureProfile();
  expect(useAuthStore.getState().user).toEqual({ email: "next@qq.com", balance: 1 });
});
