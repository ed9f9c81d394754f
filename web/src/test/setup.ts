// No unit test reaches the network: the web view's own fetch fails unless a test puts its own
// in place (vi.stubGlobal("fetch", ...)).
import { beforeEach, vi } from "vitest";

beforeEach(() => {
  vi.stubGlobal("fetch", () => Promise.reject(new TypeError("Load failed: unit tests have no network")));
});
