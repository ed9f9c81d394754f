import { afterEach, beforeEach, expect, it } from "vitest";
import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import { installFakeBridge } from "../test/fakeBridge";
import { FakeHttp, ok } from "../test/fakeHttp";
import { useAuthStore } from "./authStore";
import { useRelayReload } from "./relayReload";
import { useRelayAccountStore } from "./relayAccountStore";

const KEYS = "https://relay.example.com/api/v1/keys?page=1&page_size=20";
const MODELS = "https://relay.example.com/v1/models";
let http: FakeHttp;

beforeEach(() => {
  http = new FakeHttp(installFakeBridge());
  http.on("GET", KEYS, ok({ items: [{ id: 1, name: "claude", key: "sk-1", status: "active" }], total: 1 }));
  http.on("GET", MODELS, { body: { data: [{ id: "m" }] } });
  useRelayAccountStore.getState().reset();
});
afterEach(cleanup);

const order = () => http.requests.map((request) => (request.url === KEYS ? "keys" : "models"));

it("with a stored token: keys then models once, again after a renewal, nothing after a log-out", async () => {
  useAuthStore.setState({ token: "t1", refreshToken: "r1", tokenExpiresAt: null, user: null });
  renderHook(() => useRelayReload());
  await waitFor(() => expect(useRelayAccountStore.getState().modelsByKeyChecked).toBe(true));
  expect(order()).toEqual(["keys", "models"]);
  act(() => useAuthStore.getState().setAuth("t2", "r2"));
  await waitFor(() => expect(order()).toEqual(["keys", "models", "keys", "models"]));
  act(() => useAuthStore.getState().logout());
  act(() => useAuthStore.setState({ user: { email: "x" } }));
  await new Promise((resolve) => setTimeout(resolve, 10));
  expect(order()).toHaveLength(4);
});

it("without a token nothing is read until one is stored", async () => {
  useAuthStore.setState({ token: null, refreshToken: null, tokenExpiresAt: null, user: null });
  renderHook(() => useRelayReload());
  await new Promise((resolve) => setTimeout(resolve, 10));
  expect(http.requests).toHaveLength(0);
  act(() => useAuthStore.getState().setAuth("t1", "r1", { email: "a@qq.com" }));
  await waitFor(() => expect(order()).toEqual(["keys", "models"]));
});

it("a log-out while the keys are read leaves out the models", async () => {
  let answer = (_reply: object) => {};
  http.on("GET", KEYS, () => new Promise((resolve) => (answer = resolve)));
  useAuthStore.setState({ token: "t1", refreshToken: "r1", tokenExpiresAt: null, user: null });
  renderHook(() => useRelayReload());
  await waitFor(() => expect(order()).toEqual(["keys"]));
  act(() => useAuthStore.getState().logout());
  answer(ok({ items: [{ id: 1, name: "claude", key: "sk-1", status: "active" }], total: 1 }));
  await new Promise((resolve) => setTimeout(resolve, 10));
  expect(order()).toEqual(["keys"]);
});
