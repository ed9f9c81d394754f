// The HTTP plug-in's request cycle on top of the fake bridge: requests are matched by method
// and address, answered by routes, and logged with their headers and parsed bodies.
import type { FakeBridge } from "./fakeBridge";

export interface SentRequest {
  method: string;
  url: string;
  headers: [string, string][];
  /** The body parsed as JSON, or undefined when none was sent. */
  body: unknown;
}

/** An answer: the status and a body (an object is sent as JSON); `fail` is a transport failure. */
export interface FakeReply {
  status?: number;
  body?: string | object;
  fail?: string;
}

export type Route = (request: SentRequest) => FakeReply | Promise<FakeReply>;

const utf8ToBase64 = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));
const base64ToUtf8 = (text: string) => new TextDecoder().decode(Uint8Array.from(atob(text), (c) => c.charCodeAt(0)));

/** An envelope answer with code 0. */
export const ok = (data?: unknown, status = 200): FakeReply => ({
  status,
  body: data === undefined ? { code: 0 } : { code: 0, data },
});

export class FakeHttp {
  readonly requests: SentRequest[] = [];
  private readonly routes: { method: string; url: string; route: Route }[] = [];
  private readonly pending = new Map<number, SentRequest>();
  private readonly bodies = new Map<number, string>();
  private nextRid = 100;

  constructor(bridge: FakeBridge) {
    bridge.on("plugin:http|fetch", (args: Record<string, unknown>) => {
      const config = args.clientConfig as {
        method: string;
        url: string;
        headers: [string, string][];
        data: string | null;
      };
      const text = config.data === null ? undefined : base64ToUtf8(config.data);
      const request = {
        method: config.method,
        url: config.url,
        headers: config.headers,
        body: text === undefined ? undefined : JSON.parse(text),
      };
      const rid = this.nextRid++;
      this.pending.set(rid, request);
      return rid;
    });
    bridge.on("plugin:http|fetch_send", async (args: Record<string, unknown>) => {
      const request = this.pending.get(args.rid as number)!;
      this.requests.push(request);
      const found = this.routes.find((entry) => entry.method === request.method && entry.url === request.url);
      const reply = found ? await found.route(request) : { status: 404, body: "not found" };
      if (reply.fail !== undefined) throw reply.fail;
      const bodyRid = this.nextRid++;
      this.bodies.set(bodyRid, typeof reply.body === "string" ? reply.body : JSON.stringify(reply.body ?? ""));
      return { status: reply.status ?? 200, statusText: "", url: request.url, headers: [], rid: bodyRid };
    });
    bridge.on("plugin:http|fetch_read_body", (args: Record<string, unknown>) => {
      const body = this.bodies.get(args.rid as number) ?? "";
      this.bodies.delete(args.rid as number);
      return { data: utf8ToBase64(body), done: true };
    });
    bridge.on("plugin:http|fetch_cancel_body", null);
  }

  /** Answers `method` `url` with `reply`: a fixed answer, a route, or a list used up one by one (the last repeats). */
  on(method: string, url: string, reply: FakeReply | Route | FakeReply[]): this {
    let route: Route;
    if (typeof reply === "function") {
      route = reply;
    } else if (Array.isArray(reply)) {
      const replies = [...reply];
      route = () => (replies.length > 1 ? replies.shift()! : replies[0]);
    } else {
      route = () => reply;
    }
    this.routes.unshift({ method, url, route });
    return this;
  }

  /** The logged requests to `url` (of `method`, when given). */
  to(url: string, method?: string): SentRequest[] {
    return this.requests.filter((request) => request.url === url && (!method || request.method === method));
  }

  /** The Authorization header of a logged request, or undefined. */
  static auth(request: SentRequest): string | undefined {
    return request.headers.find(([name]) => name.toLowerCase() === "authorization")?.[1];
  }
}
