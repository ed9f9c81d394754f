import { beforeEach, expect, it } from "vitest";
import { httpFetch } from "./http";
import { installFakeBridge, type FakeBridge } from "../test/fakeBridge";

let bridge: FakeBridge;
const b64 = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));

beforeEach(() => {
  bridge = installFakeBridge();
  bridge.on("plugin:http|fetch", 11).on("plugin:http|fetch_cancel_body", null);
  bridge.on("plugin:http|fetch_send", {
    status: 201,
    statusText: "Created",
    url: "https://relay.test/api/v1/keys",
    headers: [["content-type", "application/json"]],
    rid: 12,
  });
});

it("sends the request and streams the body piece by piece", async () => {
  const pieces = [
    { data: b64('{"name":"键'), done: false },
    { data: b64('"}'), done: false },
    { data: "", done: true },
  ];
  bridge.on("plugin:http|fetch_read_body", () => pieces.shift());
  const response = await httpFetch("https://relay.test/api/v1/keys", {
    method: "POST",
    headers: { Authorization: "Bearer t" },
    body: "{}",
  });
  expect(bridge.callsOf("plugin:http|fetch")).toEqual([
    {
      clientConfig: {
        method: "POST",
        url: "https://relay.test/api/v1/keys",
        headers: [["Authorization", "Bearer t"]],
        data: b64("{}"),
      },
    },
  ]);
  expect(response.status).toBe(201);
  expect(response.url).toBe("https://relay.test/api/v1/keys");
  expect(response.headers.get("content-type")).toBe("application/json");
  await expect(response.json()).resolves.toEqual({ name: "键" });
  expect(bridge.callsOf("plugin:http|fetch_read_body")).toEqual(Array(3).fill({ rid: 12 }));
  expect(bridge.callsOf("plugin:http|fetch_cancel_body")).toEqual([]);
});

it("frees the body and fails the read when a piece cannot be read", async () => {
  bridge.on("plugin:http|fetch_read_body", () => {
    throw "connection reset";
  });
  const response = await httpFetch("https://relay.test/x");
  await expect(response.text()).rejects.toBe("connection reset");
  expect(bridge.callsOf("plugin:http|fetch_cancel_body")).toEqual([{ rid: 12 }]);
});

it("rejects with the transport failure's text", async () => {
  bridge.on("plugin:http|fetch_send", () => {
    throw "error sending request";
  });
  await expect(httpFetch("https://relay.test/x")).rejects.toBe("error sending request");
});
