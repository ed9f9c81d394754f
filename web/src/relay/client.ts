// The page's client of the relay service: one request in the relay's form, the answer envelope,
// the sign-in tokens renewed before they expire, and one retry after a refused token. Every
// request goes through the HTTP plug-in, so the native side makes it.
import { httpFetch } from "../bridge/http";
import { AGENT_SERVICE_URL, RELAY_BASE_URL, type AgentRowId } from "../config/buildSettings";
import { ApiError, isRefusal } from "./apiError";
import { useAuthStore } from "./authStore";
import type { AgentModels } from "./appStore";
import type { ModelEntry } from "./types";

/** The access token is renewed before a call when it expires within this many milliseconds. */
export const TOKEN_REFRESH_MARGIN_MS = 120_000;

/** What the pages say once the sign-in has ended (also after a refused renewal). */
export const SIGNED_OUT_TEXT = "登录已过期，请重新登录";

/** The failure of a call that needs a sign-in when there is none (also after a refused renewal). */
const signedOutFailure = () => new ApiError(SIGNED_OUT_TEXT, 401);

export type HttpMethod = "GET" | "POST" | "PUT" | "DELETE" | "PATCH";

export interface RelayRequestOptions {
  method?: HttpMethod;
  body?: object;
  token?: string | null;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** The relay's root without trailing slashes: `base`, or the built-in address. */
export function relayBaseAddress(base: string = RELAY_BASE_URL): string {
  return base.replace(/\/+$/, "");
}

/** Turns an answer into its result, or fails with an `ApiError`. */
export async function readRelayAnswer(answer: Response): Promise<unknown> {
  const text = await answer.text();
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new ApiError(`Invalid response: ${Array.from(text).slice(0, 200).join("")}`, answer.status);
  }
  // An envelope decides by its code alone, whatever the HTTP status.
  if (isObject(value) && "code" in value) {
    if (value.code === 0) return value.data;
    const message =
      typeof value.message === "string" && value.message ? value.message : `Error code: ${String(value.code)}`;
    throw new ApiError(message, answer.status, value.code);
  }
  if (answer.status < 200 || answer.status > 299) {
    const message = isObject(value) && typeof value.message === "string" ? value.message : `HTTP ${answer.status}`;
    throw new ApiError(message, answer.status);
  }
  return value;
}

/** One request to "{base}/api/v1{path}", without renewal or retry. */
export async function sendRelayRequest(path: string, options: RelayRequestOptions = {}): Promise<unknown> {
  const headers: [string, string][] = [["Content-Type", "application/json"]];
  if (options.token) headers.push(["Authorization", `Bearer ${options.token}`]);
  const answer = await httpFetch(`${relayBaseAddress()}/api/v1${path}`, {
    method: options.method ?? "GET",
    headers,
    body: options.body === undefined ? null : JSON.stringify(options.body),
  });
  return readRelayAnswer(answer);
}

// The renewal that is running, with the refresh token it was started for.
let pendingRefresh: { refreshToken: string; outcome: Promise<string> } | null = null;

async function renew(refreshToken: string): Promise<string> {
  const auth = useAuthStore.getState;
  // A log-out or another sign-in while the renewal ran: its outcome no longer belongs to the
  // stored sign-in, which it must neither replace nor end.
  const stillOurs = () => auth().refreshToken === refreshToken;
  let answer: unknown;
  try {
    answer = await sendRelayRequest("/auth/refresh", { method: "POST", body: { refresh_token: refreshToken } });
  } catch (failure) {
    // Only the relay's refusal ends the sign-in; a transport failure or a server fault keeps
    // the tokens for the next attempt.
    if (isRefusal(failure) && stillOurs()) auth().logout();
    throw failure;
  }
  const fields = isObject(answer) ? answer : {};
  const accessToken = typeof fields.access_token === "string" ? fields.access_token : null;
  const nextRefresh =
    typeof fields.refresh_token === "string" && fields.refresh_token ? fields.refresh_token : refreshToken;
  if (stillOurs()) auth().setAuth(accessToken, nextRefresh, auth().user, fields.expires_in);
  return accessToken ?? "";
}

/** Renews the tokens, one renewal for all callers at a time; answers the new access token. */
export function refreshAccessToken(): Promise<string> {
  const refreshToken = useAuthStore.getState().refreshToken;
  if (!refreshToken) return Promise.reject(signedOutFailure());
  // A renewal begun for an earlier sign-in answers that sign-in's token: this one needs its own.
  if (pendingRefresh?.refreshToken === refreshToken) return pendingRefresh.outcome;
  const running = {
    refreshToken,
    outcome: renew(refreshToken).finally(() => {
      if (pendingRefresh === running) pendingRefresh = null;
    }),
  };
  pendingRefresh = running;
  return running.outcome;
}

function isExpiring(expiresAt: number | null): boolean {
  return expiresAt !== null && expiresAt - Date.now() <= TOKEN_REFRESH_MARGIN_MS;
}

/** The token to send, renewed first when it is about to expire. */
export async function currentAccessToken(): Promise<string | null> {
  const { token, refreshToken, tokenExpiresAt } = useAuthStore.getState();
  if (token && refreshToken && isExpiring(tokenExpiresAt)) return refreshAccessToken();
  return token;
}

/**
 * An authorised call: the current token, and one retry with a renewed one after an HTTP 401.
 * Outside "/auth/" a call without a token is not sent: the relay could only refuse it, and a
 * sign-out (a refused renewal included) must leave no requests of the old sign-in behind.
 */
export async function callRelay<T = unknown>(
  path: string,
  options: Omit<RelayRequestOptions, "token"> = {},
): Promise<T> {
  const token = await currentAccessToken();
  if (!token && !path.startsWith("/auth/")) throw signedOutFailure();
  try {
    return (await sendRelayRequest(path, { ...options, token })) as T;
  } catch (failure) {
    const retry =
      failure instanceof ApiError &&
      failure.status === 401 &&
      !path.startsWith("/auth/") &&
      Boolean(useAuthStore.getState().refreshToken);
    if (!retry) throw failure;
    const renewed = await refreshAccessToken();
    return (await sendRelayRequest(path, { ...options, token: renewed })) as T;
  }
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

/** The models that one API key may use ("{base}/v1/models", with that key as the only header). */
export async function fetchKeyModels(apiKey: string): Promise<ModelEntry[]> {
  // Renews the user's sign-in when due, although the request itself carries the API key.
  await currentAccessToken();
  const answer = await httpFetch(`${relayBaseAddress()}/v1/models`, {
    headers: [["Authorization", `Bearer ${apiKey}`]],
  });
  const result = await readRelayAnswer(answer);
  if (!isObject(result) || !Array.isArray(result.data)) return [];
  return result.data.map((entry: unknown) => {
    const id = text(isObject(entry) ? entry.id : undefined);
    const displayName = text(isObject(entry) ? entry.display_name : undefined);
    return { name: id || displayName, display_name: displayName || id };
  });
}

const agentRows: AgentRowId[] = ["claude", "codex", "image"];

/** The agent service's default model per agent row, or null when it cannot tell; never fails. */
export async function fetchDefaultModels(): Promise<AgentModels | null> {
  try {
    const answer = await httpFetch(`${AGENT_SERVICE_URL.replace(/\/+$/, "")}/api/config`);
    if (answer.status < 200 || answer.status > 299) return null;
    const value: unknown = JSON.parse(await answer.text());
    if (!isObject(value) || !isObject(value.agents)) return null;
    const agents = value.agents;
    const models: AgentModels = {};
    for (const row of agentRows) {
      const entry = agents[row];
      const model = isObject(entry) && typeof entry.model === "string" ? entry.model.trim() : "";
      if (model) models[row] = model;
    }
    return models;
  } catch {
    return null;
  }
}
