import { create } from "zustand";
import { persist } from "zustand/middleware";
import { persistedOptions } from "../lib/persisted";
import type { RelayUser } from "./types";

/** The relay sign-in, kept across starts under "auth-store". */
export interface AuthState {
  token: string | null;
  refreshToken: string | null;
  /** Milliseconds since 1970 at which `token` expires. */
  tokenExpiresAt: number | null;
  user: RelayUser | null;
  /**
   * Stores a sign-in or a renewal. Without a user the stored one stays; without a positive
   * lifetime (seconds) the stored expiry stays.
   */
  setAuth: (token: string | null, refreshToken: string | null, user?: RelayUser | null, lifetime?: unknown) => void;
  logout: () => void;
}

export const AUTH_STORE_KEY = "auth-store";

const signOutListeners = new Set<() => void>();

/** Runs `listener` after every `logout`; answers the function that removes it. */
export function onSignOut(listener: () => void): () => void {
  signOutListeners.add(listener);
  return () => signOutListeners.delete(listener);
}

export const createAuthStore = () =>
  create<AuthState>()(
    persist(
      (set) => ({
        token: null,
        refreshToken: null,
        tokenExpiresAt: null,
        user: null,
        setAuth: (token, refreshToken, user, lifetime) =>
          set((state) => ({
            token: token ?? null,
            refreshToken: refreshToken ?? null,
            user: user ?? state.user,
            tokenExpiresAt:
              typeof lifetime === "number" && lifetime > 0 ? Date.now() + lifetime * 1000 : state.tokenExpiresAt,
          })),
        logout: () => {
          set({ token: null, refreshToken: null, tokenExpiresAt: null, user: null });
          signOutListeners.forEach((listener) => listener());
        },
      }),
      persistedOptions(AUTH_STORE_KEY, (state) => ({
        token: state.token,
        refreshToken: state.refreshToken,
        tokenExpiresAt: state.tokenExpiresAt,
        user: state.user,
      })),
    ),
  );

export const useAuthStore = createAuthStore();
