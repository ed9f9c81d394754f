import { useRef, useState } from "react";
import { withId, withoutId } from "../lib/idSet";
import { RelayApiClient } from "./operations";
import type { RelayKey } from "./types";

/**
 * Creating and deleting keys, each followed by `reload` (the reads that show the change). One
 * creation runs at a time, marked by the caller's `tag`. A key being deleted refuses a second
 * deletion, also one clicked before the page has drawn the first. A failure is passed on.
 */
export function useKeyChanges<Tag>() {
  const [creating, setCreating] = useState<Tag | null>(null);
  const [deleting, setDeleting] = useState<ReadonlySet<number>>(new Set());
  // The same keys as `deleting`, known at once rather than after the next drawing.
  const claimed = useRef(new Set<number>());

  const create = async (tag: Tag, name: string, groupId: number, reload: () => Promise<void>) => {
    setCreating(tag);
    try {
      await RelayApiClient.createKey(name, groupId);
      await reload();
    } finally {
      setCreating(null);
    }
  };

  /** Answers false, doing nothing, while the key's deletion runs already. */
  const remove = async (key: RelayKey, reload: () => Promise<void>): Promise<boolean> => {
    if (claimed.current.has(key.id)) return false;
    claimed.current.add(key.id);
    setDeleting((ids) => withId(ids, key.id));
    try {
      await RelayApiClient.deleteKey(key.id);
      await reload();
    } finally {
      claimed.current.delete(key.id);
      setDeleting((ids) => withoutId(ids, key.id));
    }
    return true;
  };

  return { creating, deleting, create, remove };
}
