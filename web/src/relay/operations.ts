// Every relay operation that a page uses. Paths are under "{base}/api/v1"; all go through
// `callRelay`, and the renewal (in the client) alone sends no token.
import { callRelay } from "./client";
import type {
  RedeemAnswer,
  RelayAffiliate,
  RelayGroup,
  RelayKeyPage,
  RelaySignIn,
  RelayUsage,
  RelayUser,
  VerifyCodeAnswer,
} from "./types";

export interface Registration {
  email: string;
  password: string;
  username: string;
  verifyCode?: string;
  affCode?: string;
}

/** The first page of the user's keys: the only one the pages know. */
export const KEYS_PATH = "/keys?page=1&page_size=20";

export const RelayApiClient = {
  login: (email: string, password: string) =>
    callRelay<RelaySignIn>("/auth/login", { method: "POST", body: { email, password } }),

  sendVerifyCode: (email: string) =>
    callRelay<VerifyCodeAnswer | undefined>("/auth/send-verify-code", {
      method: "POST",
      body: { email: email.trim() },
    }),

  register: ({ email, password, username, verifyCode = "", affCode = "" }: Registration) => {
    const body: Record<string, string> = { email: email.trim(), password, username };
    if (verifyCode.trim()) body.verify_code = verifyCode.trim();
    if (affCode.trim()) body.aff_code = affCode.trim();
    return callRelay<RelaySignIn>("/auth/register", { method: "POST", body });
  },

  profile: () => callRelay<RelayUser>("/user/profile"),

  affiliate: () => callRelay<RelayAffiliate>("/user/aff"),

  keys: () => callRelay<RelayKeyPage>(KEYS_PATH),

  createKey: (name: string, groupId?: number | null) =>
    callRelay<unknown>("/keys", {
      method: "POST",
      body: groupId === undefined || groupId === null ? { name } : { name, group_id: groupId },
    }),

  deleteKey: (id: number) => callRelay<unknown>(`/keys/${encodeURIComponent(String(id))}`, { method: "DELETE" }),

  usageStats: () => callRelay<RelayUsage>("/usage/dashboard/stats"),

  availableGroups: () => callRelay<RelayGroup[]>("/groups/available"),

  /** `code` is trimmed by the caller. */
  redeem: (code: string) => callRelay<RedeemAnswer | undefined>("/redeem", { method: "POST", body: { code } }),
};
