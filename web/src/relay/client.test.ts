import { beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../test/fakeBridge";
import { deferred } from "../test/deferred";
import { FakeHttp, ok, type FakeReply } from "../test/fakeHttp";
import { ApiError } from "./apiError";
import { useAuthStore } from "./authStore";
import {
  callRelay,
  fetchDefaultModels,
  fetchKeyModels,
  readRelayAnswer,
  refreshAccessToken,
  relayBaseAddress,
  sendRelayRequest,
} from "./client";

const API = "https://relay.example.com/api/v1";
const REFRESH = `${API}/auth/refresh`;
const PROFILE = `${API}/user/profile`;
const MODELS = "https://relay.example.com/v1/models";
const CONFIG = "https://agent.example.com/api/config";
const MINUTE = 60_000;

let http: FakeHttp;
const auth = () => useAuthStore.getState();

function signIn(expiresInMs: number | null, refreshToken: string | null = "r1") {
  useAuthStore.setState({
    token: "t1",
    refreshToken,
    tokenExpiresAt: expiresInMs === null ? null : Date.now() + expiresInMs,
    user: { email: "a@qq.com" },
  });
}

const unauthorized: FakeReply = { status: 401, body: { code: 401, message: "令牌已过期" } };
const renewed = (fields: Record<string, unknown> = {}) =>
  ok({ access_token: "t2", refresh_token: "r2", expires_in: 3600, ...fields });

beforeEach(() => {
  localStorage.clear();
  useAuthStore.setState({ token: null, refreshToken: null, tokenExpiresAt: null, user: null });
  http = new FakeHttp(installFakeBridge());
});

describe("readRelayAnswer", () => {
  const html = `<html>${"x".repeat(300)}</html>`;
  it.each<[string, BodyInit | null, number, unknown]>([
    ["an envelope with code 0", '{"code":0,"data":{"id":1}}', 200, { id: 1 }],
    ["an envelope with code 0 and no data", '{"code":0,"message":"ok"}', 200, undefined],
    ["an envelope with code 0 in a 500 answer", '{"code":0,"data":[1]}', 500, [1]],
    ["a plain value in a 2xx answer", '{"items":[]}', 201, { items: [] }],
    ["a plain list", "[1,2]", 200, [1, 2]],
  ])("%s is a success", async (_name, body, status, result) => {
    await expect(readRelayAnswer(new Response(body, { status }))).resolves.toEqual(result);
  });

  it.each<[string, BodyInit | null, number, string, unknown]>([
    ["an envelope with code 5 and an empty message", '{"code":5,"message":""}', 200, "Error code: 5", 5],
    ['an envelope with the text code "0"', '{"code":"0"}', 200, "Error code: 0", "0"],
    ["an envelope with code 401 in a 200 answer", '{"code":401,"message":"令牌无效"}', 200, "令牌无效", 401],
    ["an envelope with a null code", '{"code":null,"data":1}', 200, "Error code: null", null],
    ["no envelope, 404 and an empty text message", '{"message":""}', 404, "", undefined],
    ["no envelope, 500 and a message that is no text", '{"message":7}', 500, "HTTP 500", undefined],
    ["no envelope, 302 without message", "{}", 302, "HTTP 302", undefined],
    ["an HTML page", html, 502, `Invalid response: ${html.slice(0, 200)}`, undefined],
    ["an HTML page in a 200 answer", html, 200, `Invalid response: ${html.slice(0, 200)}`, undefined],
    ["an empty 204 answer", null, 204, "Invalid response: ", undefined],
  ])("%s fails", async (_name, body, status, message, code) => {
    const failure = await readRelayAnswer(new Response(body, { status })).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ name: "ApiError", message, status });
    expect((failure as ApiError).code).toBe(code);
    expect(String(failure)).toBe(`ApiError: ${message}`);
  });
});

describe("one request", () => {
  it.each([
    ["https://relay.test", "https://relay.test"],
    ["https://relay.test///", "https://relay.test"],
    [undefined, "https://relay.example.com"],
  ])("the base %s is used as %s", (base, address) => {
    expect(relayBaseAddress(base)).toBe(address);
  });

  it("sends Content-Type on every request and Authorization only with a token", async () => {
    http.on("GET", `${API}/groups/available`, ok([]));
    http.on("DELETE", `${API}/keys/7`, ok());
    http.on("POST", `${API}/redeem`, ok({ message: "done" }));
    await sendRelayRequest("/groups/available");
    await sendRelayRequest("/keys/7", { method: "DELETE", token: "t" });
    await expect(sendRelayRequest("/redeem", { method: "POST", body: { code: "X" }, token: "" })).resolves.toEqual({
      message: "done",
    });
    expect(http.requests.map(({ method, headers, body }) => ({ method, headers, body }))).toEqual([
      { method: "GET", headers: [["Content-Type", "application/json"]], body: undefined },
      {
        method: "DELETE",
        headers: [
          ["Content-Type", "application/json"],
          ["Authorization", "Bearer t"],
        ],
        body: undefined,
      },
      { method: "POST", headers: [["Content-Type", "application/json"]], body: { code: "X" } },
    ]);
  });
});

describe("renewal and retry", () => {
  it("three calls with an expiring token share one renewal, then all send the new token", async () => {
    signIn(MINUTE);
    const renewal = deferred<FakeReply>();
    http.on("POST", REFRESH, () => renewal.promise).on("GET", PROFILE, ok({ email: "a@qq.com" }));
    const calls = [callRelay("/user/profile"), callRelay("/user/profile"), callRelay("/user/profile")];
    await new Promise((resolve) => setTimeout(resolve, 0));
    renewal.resolve(renewed());
    await Promise.all(calls);
    expect(http.to(REFRESH)).toHaveLength(1);
    expect(http.to(REFRESH)[0].body).toEqual({ refresh_token: "r1" });
    expect(FakeHttp.auth(http.to(REFRESH)[0])).toBeUndefined();
    expect(http.to(PROFILE).map(FakeHttp.auth)).toEqual(Array(3).fill("Bearer t2"));
    expect(auth()).toMatchObject({ token: "t2", refreshToken: "r2", user: { email: "a@qq.com" } });
    expect(auth().tokenExpiresAt! - Date.now()).toBeGreaterThan(3500_000);
  });

  it("a token that expires later than the margin, or has no expiry, is sent as it is", async () => {
    http.on("GET", PROFILE, ok({}));
    for (const expiry of [3 * MINUTE, null]) {
      signIn(expiry);
      await callRelay("/user/profile");
    }
    expect(http.to(REFRESH)).toHaveLength(0);
    expect(http.to(PROFILE).map(FakeHttp.auth)).toEqual(["Bearer t1", "Bearer t1"]);
  });

  it.each<[string, string, string, FakeReply[], string | null, number, number]>([
    ["an HTTP 401 outside /auth/ is retried once", "GET", "/user/profile", [unauthorized, ok({ id: 1 })], "r1", 2, 1],
    ["a second HTTP 401 is final", "GET", "/user/profile", [unauthorized], "r1", 2, 1],
    [
      "an envelope 401 in a 200 answer is not retried",
      "GET",
      "/user/profile",
      [{ body: { code: 401, message: "x" } }],
      "r1",
      1,
      0,
    ],
    ["an HTTP 401 of /auth/login is not retried", "POST", "/auth/login", [unauthorized], "r1", 1, 0],
    ["an HTTP 401 without a refresh token is not retried", "GET", "/user/profile", [unauthorized], null, 1, 0],
    ["an HTTP 403 is not retried", "GET", "/user/profile", [{ status: 403, body: { message: "no" } }], "r1", 1, 0],
    ["a transport failure is not retried", "GET", "/user/profile", [{ fail: "connection refused" }], "r1", 1, 0],
  ])("%s", async (_name, method, path, replies, refreshToken, sent, renewals) => {
    signIn(null, refreshToken);
    http.on(method, API + path, replies).on("POST", REFRESH, renewed());
    await callRelay(path, { method: method as "GET" }).catch(() => {});
    expect(http.to(API + path)).toHaveLength(sent);
    expect(http.to(REFRESH)).toHaveLength(renewals);
    if (sent === 2) expect(http.to(API + path).map(FakeHttp.auth)).toEqual(["Bearer t1", "Bearer t2"]);
  });

  it.each<[string, FakeReply, boolean]>([
    ["a refusal in an envelope", { status: 401, body: { code: 401, message: "refresh token revoked" } }, true],
    ["an envelope error in a 200 answer", { body: { code: 1002, message: "会话已失效" } }, true],
    ["a 4xx answer without an envelope", { status: 400, body: { message: "bad token" } }, true],
    ["a transport failure", { fail: "error sending request" }, false],
    ["an HTML error page of a 502", { status: 502, body: "<html>Bad Gateway</html>" }, false],
    ["a 500 without an envelope", { status: 500, body: { message: "internal" } }, false],
    ["an envelope error in a 500 answer", { status: 500, body: { code: 500, message: "数据库错误" } }, false],
    ["an envelope error in a 503 answer", { status: 503, body: { code: 1, message: "维护中" } }, false],
    ["an HTML page of a 404", { status: 404, body: "<html>Not Found</html>" }, true],
  ])("a renewal that fails with %s signs out: %s", async (_name, reply, signsOut) => {
    signIn(MINUTE);
    http.on("POST", REFRESH, reply).on("GET", PROFILE, ok({}));
    const failure = await callRelay("/user/profile").catch((error: unknown) => error);
    expect(http.to(PROFILE)).toHaveLength(0);
    if (reply.fail) expect(failure).toBe(reply.fail);
    else expect(failure).toBeInstanceOf(ApiError);
    const expected = signsOut
      ? { token: null, refreshToken: null, tokenExpiresAt: null, user: null }
      : { token: "t1", refreshToken: "r1", user: { email: "a@qq.com" } };
    expect(auth()).toMatchObject(expected);
  });

  it("without a token only the sign-in paths are sent", async () => {
    auth().logout();
    http.on("GET", PROFILE, ok({})).on("POST", `${API}/auth/login`, ok({}));
    await expect(callRelay("/user/profile")).rejects.toMatchObject({ name: "ApiError", status: 401 });
    await callRelay("/auth/login", { method: "POST", body: {} });
    expect(http.requests.map((request) => request.url)).toEqual([`${API}/auth/login`]);
  });

  it("the caller of a failed renewal after a 401 gets the renewal's failure", async () => {
    signIn(null);
    http
      .on("GET", PROFILE, unauthorized)
      .on("POST", REFRESH, { status: 401, body: { code: 401, message: "请重新登录" } });
    await expect(callRelay("/user/profile")).rejects.toMatchObject({ message: "请重新登录" });
    expect(auth().token).toBeNull();
  });

  it.each<[string, Record<string, unknown>, string]>([
    ["without refresh_token keeps the stored one", { refresh_token: undefined }, "r1"],
    ["with an empty refresh_token keeps the stored one", { refresh_token: "" }, "r1"],
    ["with a refresh_token replaces it", {}, "r2"],
  ])("a renewal answer %s", async (_name, fields, refreshToken) => {
    signIn(MINUTE);
    const expiresAt = auth().tokenExpiresAt;
    http.on("POST", REFRESH, renewed({ ...fields, expires_in: undefined }));
    await expect(refreshAccessToken()).resolves.toBe("t2");
    expect(auth()).toMatchObject({ token: "t2", refreshToken, tokenExpiresAt: expiresAt });
  });

  it("without a stored refresh token a renewal fails at once and changes nothing", async () => {
    signIn(MINUTE, null);
    const failure = await refreshAccessToken().catch((error: unknown) => error);
    expect(failure).toMatchObject({ name: "ApiError", message: "登录已过期，请重新登录", status: 401 });
    expect(http.requests).toHaveLength(0);
    expect(auth().token).toBe("t1");
  });

  it("a renewal that ends after a log-out neither signs in again nor ends a later sign-in, nor serves it", async () => {
    for (const reply of [renewed(), { status: 401, body: { code: 401, message: "no" } }]) {
      signIn(MINUTE);
      const renewal = deferred<FakeReply>();
      http = new FakeHttp(installFakeBridge());
      http.on("POST", REFRESH, (request) =>
        (request.body as { refresh_token: string }).refresh_token === "r1"
          ? renewal.promise
          : renewed({ access_token: "b2", refresh_token: "rb2" }),
      );
      const call = refreshAccessToken().catch(() => "");
      await new Promise((resolve) => setTimeout(resolve, 0));
      auth().logout();
      auth().setAuth("b1", "rb1", { email: "b@qq.com" }, 3600);
      // The second sign-in's renewal is its own, although the first one's still runs.
      await expect(refreshAccessToken()).resolves.toBe("b2");
      renewal.resolve(reply);
      await call;
      expect(http.to(REFRESH).map((request) => request.body)).toEqual([
        { refresh_token: "r1" },
        { refresh_token: "rb1" },
      ]);
      expect(auth()).toMatchObject({ token: "b2", refreshToken: "rb2", user: { email: "b@qq.com" } });
    }
  });
});

describe("models of one key", () => {
  it("renews the sign-in first, then asks with the API key as the only header", async () => {
    signIn(MINUTE);
    http.on("POST", REFRESH, renewed());
    http.on("GET", MODELS, {
      body: {
        data: [
          { id: "claude-opus-5", display_name: "Claude Opus" },
          { id: "", display_name: "only-display" },
          { id: "only-id", display_name: "" },
          { id: "plain" },
        ],
      },
    });
    await expect(fetchKeyModels("sk-key")).resolves.toEqual([
      { name: "claude-opus-5", display_name: "Claude Opus" },
      { name: "only-display", display_name: "only-display" },
      { name: "only-id", display_name: "only-id" },
      { name: "plain", display_name: "plain" },
    ]);
    expect(http.requests.map((r) => r.url)).toEqual([REFRESH, MODELS]);
    expect(http.to(MODELS)[0].headers).toEqual([["Authorization", "Bearer sk-key"]]);
  });

  it.each<[string, FakeReply]>([
    ["an envelope", ok([{ id: "m" }])],
    ["an answer without a data list", { body: { data: "m" } }],
  ])("%s gives an empty list", async (_name, reply) => {
    http.on("GET", MODELS, reply);
    await expect(fetchKeyModels("sk")).resolves.toEqual([]);
  });
});

describe("default models", () => {
  it.each<[string, FakeReply, unknown]>([
    [
      "models of all three rows, trimmed",
      {
        body: {
          agents: { claude: { model: " c1 " }, codex: { model: "x1" }, image: { model: "i1" }, other: { model: "o" } },
        },
      },
      { claude: "c1", codex: "x1", image: "i1" },
    ],
    ["only a blank model", { body: { agents: { claude: { model: "  " }, codex: { model: 5 } } } }, {}],
    ["no agents", { body: { models: {} } }, null],
    ["agents that are no object", { body: { agents: ["claude"] } }, null],
    ["a 500 answer", { status: 500, body: { agents: {} } }, null],
    ["a body that is no JSON", { body: "<html>" }, null],
    ["a transport failure", { fail: "timed out" }, null],
  ])("%s", async (_name, reply, models) => {
    http.on("GET", CONFIG, reply);
    await expect(fetchDefaultModels()).resolves.toEqual(models);
    expect(http.to(CONFIG)[0].headers).toEqual([]);
  });
});
