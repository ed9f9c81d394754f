// The relay's records, as far as the pages read them; the relay may send more fields.

export interface RelayUser {
  email?: string;
  balance?: number;
  concurrency?: number;
  total_recharged?: number;
  status?: string;
  [field: string]: unknown;
}

export interface RelayAffiliate {
  aff_code?: string;
  [field: string]: unknown;
}

export interface RelayKey {
  id: number;
  name: string;
  /** The API key itself. */
  key: string;
  /** "active" marks a usable key. */
  status: string;
  group_id?: number | null;
  [field: string]: unknown;
}

export interface RelayKeyPage {
  items: RelayKey[];
  total: number;
}

export interface RelayGroup {
  id: number;
  name: string;
  [field: string]: unknown;
}

export interface RelayUsage {
  today_requests?: number;
  today_tokens?: number;
  today_actual_cost?: number;
  total_actual_cost?: number;
  active_api_keys?: number;
  [field: string]: unknown;
}

/** A model that one API key may use. */
export interface ModelEntry {
  name: string;
  display_name: string;
}

/** The answer of a log-in or registration. */
export interface RelaySignIn {
  access_token: string;
  refresh_token: string;
  user: RelayUser;
  /** Seconds the access token lives. */
  expires_in?: number;
}

export interface VerifyCodeAnswer {
  countdown?: number;
}

export interface RedeemAnswer {
  message?: string;
}
