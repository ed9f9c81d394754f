// The two local-storage items that carry the user's update choices from one start to the next.
// Neither uses the envelope of the persisted stores: the skipped version is plain text, the
// pending marker a small JSON object.

export const SKIPPED_VERSION_KEY = "quillfen.skippedUpdateVersion";
export const PENDING_UPDATE_KEY = "quillfen.pendingUpdate";

/** A downloaded (or postponed) update: its version and when the marker was written. */
export interface PendingUpdate {
  version: string;
  downloadedAt: number;
}

// Storage that cannot be read or written (full, or refused) counts as empty and keeps nothing:
// the flow then simply offers the update again.
function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // see read()
  }
}

function remove(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch {
    // see read()
  }
}

export const readSkippedVersion = () => read(SKIPPED_VERSION_KEY);

export const writeSkippedVersion = (version: string) => write(SKIPPED_VERSION_KEY, version);

/**
 * The pending marker, or null. A value that is not JSON, or is JSON null, is removed; one
 * without a text "version" and a number "downloadedAt" counts as none but stays in place.
 */
export function readPendingUpdate(): PendingUpdate | null {
  const raw = read(PENDING_UPDATE_KEY);
  if (raw === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    remove(PENDING_UPDATE_KEY);
    return null;
  }
  if (value === null) {
    remove(PENDING_UPDATE_KEY);
    return null;
  }
  if (typeof value !== "object") return null;
  const { version, downloadedAt } = value as Record<string, unknown>;
  if (typeof version !== "string" || typeof downloadedAt !== "number") return null;
  return { version, downloadedAt };
}

export function writePendingUpdate(version: string, downloadedAt = Date.now()): void {
  const marker: PendingUpdate = { version, downloadedAt };
  write(PENDING_UPDATE_KEY, JSON.stringify(marker));
}

export const removePendingUpdate = () => remove(PENDING_UPDATE_KEY);
