// The signed-in user's relay data, in memory only; the user's own record is the sign-in's
// (`AuthStore.user`), which the profile load keeps up to date. One load of a kind runs at a
// time and is shared by the callers that come meanwhile. A log-out empties the store, and loads started
// before it land nowhere, so the next account never sees the previous one's data. Without a
// sign-in nothing loads at all: such a load could only fail and leave its error behind.
import { create } from "zustand";
import { onSignOut, useAuthStore } from "./authStore";
import { fetchKeyModels } from "./client";
import { RelayApiClient } from "./operations";
import type { ModelEntry, RelayAffiliate, RelayGroup, RelayKey, RelayUsage, RelayUser } from "./types";

export interface RelayAccountData {
  /** The first page (at most 20) of the user's keys. */
  apiKeys: RelayKey[] | null;
  apiKeyTotal: number;
  groups: RelayGroup[] | null;
  /** Models of each active key, by the key's id in decimal. */
  modelsByKey: Record<string, ModelEntry[]>;
  affiliate: RelayAffiliate | null;
  stats: RelayUsage | null;
  keysChecked: boolean;
  groupsChecked: boolean;
  modelsByKeyChecked: boolean;
  profileChecked: boolean;
  affiliateChecked: boolean;
  statsChecked: boolean;
  /** Text form of the last failed load. */
  error: string | null;
}

export interface RelayAccountState extends RelayAccountData {
  ensureKeys: () => Promise<void>;
  ensureGroups: () => Promise<void>;
  ensureModelsByKey: () => Promise<void>;
  ensureProfile: () => Promise<void>;
  ensureAffiliate: () => Promise<void>;
  ensureStats: () => Promise<void>;
  refreshKeys: () => Promise<void>;
  refreshModelsByKey: () => Promise<void>;
  refreshProfile: () => Promise<void>;
  refreshAffiliate: () => Promise<void>;
  refreshStats: () => Promise<void>;
  /** Back to the initial state; loads still running are dropped. */
  reset: () => void;
}

export const initialRelayAccount = (): RelayAccountData => ({
  apiKeys: null,
  apiKeyTotal: 0,
  groups: null,
  modelsByKey: {},
  affiliate: null,
  stats: null,
  keysChecked: false,
  groupsChecked: false,
  modelsByKeyChecked: false,
  profileChecked: false,
  affiliateChecked: false,
  statsChecked: false,
  error: null,
});

type Flag = "keysChecked" | "groupsChecked" | "profileChecked" | "affiliateChecked" | "statsChecked";

const keyFields = (page: { items?: RelayKey[]; total?: number } | undefined) => ({
  apiKeys: Array.isArray(page?.items) ? page.items : [],
  apiKeyTotal: typeof page?.total === "number" ? page.total : 0,
});

export const createRelayAccountStore = () =>
  create<RelayAccountState>()((set, get) => {
    // Every reset starts a new generation; a load's result applies only in its own.
    let generation = 0;
    const running = new Map<string, Promise<void>>();

    /** Runs `load` as the one load of `kind`, unless one is running already or nobody is signed in. */
    const single = (kind: string, load: (isCurrent: () => boolean) => Promise<void>): Promise<void> => {
      if (!useAuthStore.getState().token) return Promise.resolve();
      const joined = running.get(kind);
      if (joined) return joined;
      const own = generation;
      const isCurrent = () => own === generation;
      const started = load(isCurrent).finally(() => {
        if (running.get(kind) === started) running.delete(kind);
      });
      running.set(kind, started);
      return started;
    };

    const failed = (flags: Partial<RelayAccountData>) => (failure: unknown) =>
      set({ error: String(failure), ...flags });

    const createLoader =
      <T>(flag: Flag, operation: () => Promise<T>, fill: (answer: T) => Partial<RelayAccountData>) =>
      (force: boolean): Promise<void> => {
        if (!force && get()[flag]) return Promise.resolve();
        return single(flag, (isCurrent) =>
          operation().then(
            (answer) => {
              if (isCurrent()) set({ ...fill(answer), [flag]: true });
            },
            (failure: unknown) => {
              if (isCurrent()) failed({ [flag]: true })(failure);
            },
          ),
        );
      };

    const keys = createLoader("keysChecked", RelayApiClient.keys, keyFields);
    const groups = createLoader("groupsChecked", RelayApiClient.availableGroups, (list) => ({
      groups: Array.isArray(list) ? list : [],
    }));
    const profile = createLoader("profileChecked", RelayApiClient.profile, (user: RelayUser | undefined) => {
      // Only an answer of the current sign-in gets here: one from before a log-out lands nowhere.
      if (user) useAuthStore.setState({ user });
      return {};
    });
    const affiliate = createLoader("affiliateChecked", RelayApiClient.affiliate, (aff) => ({ affiliate: aff ?? null }));
    const stats = createLoader("statsChecked", RelayApiClient.usageStats, (usage) => ({ stats: usage ?? null }));

    const loadModels = (isCurrent: () => boolean) =>
      (async () => {
        let apiKeys = get().apiKeys;
        if (apiKeys === null) {
          const fields = keyFields(await RelayApiClient.keys());
          if (!isCurrent()) return;
          set({ ...fields, keysChecked: true });
          apiKeys = fields.apiKeys;
        }
        const active = apiKeys.filter((key) => key.status === "active");
        const lists = await Promise.all(active.map((key) => fetchKeyModels(key.key).catch(() => [])));
        if (!isCurrent()) return;
        const modelsByKey: Record<string, ModelEntry[]> = {};
        active.forEach((key, index) => (modelsByKey[String(key.id)] = lists[index]));
        set({ modelsByKey, modelsByKeyChecked: true });
      })().catch((failure: unknown) => {
        if (isCurrent()) failed({ modelsByKeyChecked: true })(failure);
      });

    // A forced load that meets a running one waits for it and then loads afresh, joining a
    // load that another waiter started meanwhile; after a log-out meanwhile it loads nothing.
    const models = async (force: boolean): Promise<void> => {
      if (!force && get().modelsByKeyChecked) return;
      const own = generation;
      const earlier = running.get("models");
      if (earlier) {
        await earlier;
        if (!force || own !== generation) return;
      }
      return single("models", loadModels);
    };

    return {
      ...initialRelayAccount(),
      ensureKeys: () => keys(false),
      ensureGroups: () => groups(false),
      ensureModelsByKey: () => models(false),
      ensureProfile: () => profile(false),
      ensureAffiliate: () => affiliate(false),
      ensureStats: () => stats(false),
      refreshKeys: () => keys(true),
      refreshModelsByKey: () => models(true),
      refreshProfile: () => profile(true),
      refreshAffiliate: () => affiliate(true),
      refreshStats: () => stats(true),
      reset: () => {
        generation++;
        running.clear();
        set(initialRelayAccount());
      },
    };
  });

export const useRelayAccountStore = createRelayAccountStore();

onSignOut(() => useRelayAccountStore.getState().reset());
