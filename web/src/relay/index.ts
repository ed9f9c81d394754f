// The relay client, the sign-in state and the account actions that several pages share.
export { ApiError } from "./apiError";
export {
  SIGNED_OUT_TEXT,
  TOKEN_REFRESH_MARGIN_MS,
  callRelay,
  currentAccessToken,
  fetchDefaultModels,
  fetchKeyModels,
  readRelayAnswer,
  refreshAccessToken,
  relayBaseAddress,
  sendRelayRequest,
} from "./client";
export { KEYS_PATH, RelayApiClient, type Registration } from "./operations";
export { AUTH_STORE_KEY, onSignOut, useAuthStore, type AuthState } from "./authStore";
export { APP_STORE_KEY, effectiveModel, useAppStore, type AgentModels, type AppState } from "./appStore";
export { useRelayAccountStore, type RelayAccountState } from "./relayAccountStore";
export {
  UNLISTED_DOMAIN_HINT,
  composeRegisterEmail,
  emailLocalPart,
  registerNameUsable,
  splitEmailInput,
  userNameFromEmail,
} from "./email";
export { describeFailure, showFailureAlert } from "./failureAlert";
export { formatCount, formatMoney, keyPrefix, maskKey } from "./format";
export { reloadRelayKeys, useRelayReload } from "./relayReload";
export type * from "./types";
export { useKeyChanges } from "./useKeyChanges";
export { useRedeem, type RedeemMessage } from "./useRedeem";
export { useRegisterEmail, type RegisterEmail } from "./useRegisterEmail";
export { useSignIn, type RegistrationFields } from "./useSignIn";
export { useVerifyCode, verifyCodeInput } from "./useVerifyCode";
