// Stores kept in local storage as {"state": {data fields}, "version": 0}, read once when the store
// is created. An item that is missing, not JSON, or of another version leaves the defaults and
// stays in storage untouched until the store's next change overwrites it; a usable item's state
// members replace the data fields of the same name, whole.
import { createJSONStorage, type PersistOptions, type PersistStorage, type StorageValue } from "zustand/middleware";

const STORE_VERSION = 0;

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function envelopeStorage<P>(): PersistStorage<P> {
  const json = createJSONStorage<P>(() => localStorage)!;
  return {
    getItem(name) {
      let item: StorageValue<P> | null;
      try {
        item = json.getItem(name) as StorageValue<P> | null;
      } catch {
        return null;
      }
      if (!isPlainObject(item)) return null;
      if (typeof item.version === "number" && item.version !== STORE_VERSION) return null;
      return { state: (isPlainObject(item.state) ? item.state : {}) as P, version: STORE_VERSION };
    },
    setItem: (name, value) => json.setItem(name, value),
    removeItem: (name) => json.removeItem(name),
  };
}

/** Persist options for a store whose data fields `pick` lists in their declaration order. */
export function persistedOptions<S, P>(name: string, pick: (state: S) => P): PersistOptions<S, P> {
  return {
    name,
    version: STORE_VERSION,
    storage: envelopeStorage<P>(),
    partialize: pick,
    merge: (stored, current) => {
      const merged = { ...current } as Record<string, unknown>;
      if (!isPlainObject(stored)) return current;
      for (const [key, value] of Object.entries(stored)) {
        // Only data fields: a stored member can never replace an action or add a field.
        if (key in merged && typeof merged[key] !== "function") merged[key] = value;
      }
      return merged as S;
    },
  };
}
