import { useEffect, useRef } from "react";
import { useAuthStore } from "./authStore";
import { useRelayAccountStore } from "./relayAccountStore";

/** Reads the key list again and then each active key's models. Failures land in the store's `error`. */
export async function reloadRelayKeys(): Promise<void> {
  const token = useAuthStore.getState().token;
  const account = useRelayAccountStore.getState();
  await account.refreshKeys();
  // Another token meanwhile has a reload of its own, and a log-out wants none.
  if (useAuthStore.getState().token !== token) return;
  await account.refreshModelsByKey();
}

/**
 * The page root's relay reload: after the first drawing when a token is stored, and again each
 * time the token changes to another non-empty one (a sign-in or a renewal). A log-out starts nothing.
 */
export function useRelayReload(): void {
  // The token last seen, kept across a remount so that a token is not reloaded for twice.
  const seen = useRef<string | null | undefined>(undefined);
  useEffect(() => {
    const observe = (token: string | null) => {
      if (token === seen.current) return;
      seen.current = token;
      if (token) void reloadRelayKeys();
    };
    observe(useAuthStore.getState().token);
    return useAuthStore.subscribe((state) => observe(state.token));
  }, []);
}
