// HTTP requests made by the native side on the page's behalf, answered as the web's Response
// with a streamed body. The request cycle, as the native plug-in speaks it:
//   "plugin:http|fetch"            {clientConfig: {method, url, headers: [[name, value]], data}}
//                                  -> request id; data is the body as base64 text, or null
//   "plugin:http|fetch_send"       {rid: request id}
//                                  -> {status, statusText, url, headers: [[name, value]], rid: body id}
//   "plugin:http|fetch_read_body"  {rid: body id} -> {data: next bytes as base64 text, done}
//   "plugin:http|fetch_cancel_body" {rid: body id}: frees a body that will not be read to its end
// A transport failure rejects with the native error text.
import { invoke } from "./core";

export interface HttpRequestInit {
  method?: string;
  headers?: Record<string, string> | [string, string][];
  body?: string | Uint8Array | null;
}

interface FetchAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

interface BodyPiece {
  data: string;
  done: boolean;
}

const nullBodyStatuses = new Set([101, 103, 204, 205, 304]);

function toBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

function fromBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function encodeBody(body: HttpRequestInit["body"]): string | null {
  if (body === undefined || body === null) return null;
  return toBase64(typeof body === "string" ? new TextEncoder().encode(body) : body);
}

function bodyStream(rid: number): ReadableStream<Uint8Array> {
  const cancel = () => invoke<null>("plugin:http|fetch_cancel_body", { rid }).catch(() => {});
  return new ReadableStream<Uint8Array>({
    async pull(controller) {
      let piece: BodyPiece;
      try {
        piece = await invoke<BodyPiece>("plugin:http|fetch_read_body", { rid });
      } catch (error) {
        await cancel();
        controller.error(error);
        return;
      }
      if (piece.data) controller.enqueue(fromBase64(piece.data));
      if (piece.done) controller.close();
    },
    async cancel() {
      await cancel();
    },
  });
}

export async function httpFetch(url: string, init: HttpRequestInit = {}): Promise<Response> {
  const headers = Array.isArray(init.headers) ? init.headers : Object.entries(init.headers ?? {});
  const clientConfig = { method: init.method ?? "GET", url, headers, data: encodeBody(init.body) };
  const requestId = await invoke<number>("plugin:http|fetch", { clientConfig });
  const answer = await invoke<FetchAnswer>("plugin:http|fetch_send", { rid: requestId });
  const body = nullBodyStatuses.has(answer.status) ? null : bodyStream(answer.rid);
  const response = new Response(body, {
    status: answer.status,
    statusText: answer.statusText,
    headers: answer.headers,
  });
  Object.defineProperty(response, "url", { value: answer.url });
  return response;
}
