import { useState } from "react";
import { applyAgentConfig, errorText } from "../../bridge";
import type { AgentRowId } from "../../config/buildSettings";
import { RelayApiClient, useRelayAccountStore, type RelayGroup, type RelayKey } from "../../relay";
import type { AgentRow } from "./agentRows";

/** Reads the keys, their models and the usage again, one after another. */
async function reloadAfterKeyChange() {
  const account = useRelayAccountStore.getState();
  await account.refreshKeys();
  await account.refreshModelsByKey();
  await account.refreshStats();
}

const withId = (ids: ReadonlySet<number>, id: number) => new Set(ids).add(id);
const withoutId = (ids: ReadonlySet<number>, id: number) => {
  const next = new Set(ids);
  next.delete(id);
  return next;
};

/**
 * Create, use and delete of the row keys. One creation runs at a time; use and delete are
 * blocked only for the key they work on. Each action reports through `report` (success or
 * failure text) after clearing the message with `clear`.
 */
export function useKeyActions(
  report: (success: boolean, text: string) => void,
  clear: () => void,
  readConfigs: () => Promise<void>,
) {
  const [creating, setCreating] = useState<AgentRowId | null>(null);
  const [applying, setApplying] = useState<ReadonlySet<number>>(new Set());
  const [deleting, setDeleting] = useState<ReadonlySet<number>>(new Set());
  const [lastApplied, setLastApplied] = useState<number | null>(null);

  const create = async (row: AgentRow, group: RelayGroup) => {
    setCreating(row.id);
    clear();
    try {
      await RelayApiClient.createKey(row.id, group.id);
      await reloadAfterKeyChange();
      report(true, `${row.id} Key 已创建`);
    } catch (failure) {
      report(false, errorText(failure));
    }
    setCreating(null);
  };

  const use = async (row: AgentRow, key: RelayKey, model: string) => {
    setApplying((ids) => withId(ids, key.id));
    clear();
    try {
      await applyAgentConfig(row.id, key.key, model);
      await readConfigs();
      setLastApplied(key.id);
      report(true, `${row.label} 已使用 ${key.name}，模型 ${model}`);
    } catch (failure) {
      report(false, errorText(failure));
    }
    setApplying((ids) => withoutId(ids, key.id));
  };

  const remove = async (key: RelayKey) => {
    setDeleting((ids) => withId(ids, key.id));
    clear();
    try {
      await RelayApiClient.deleteKey(key.id);
      await reloadAfterKeyChange();
      report(true, "Key 已删除");
    } catch (failure) {
      report(false, errorText(failure));
    }
    setDeleting((ids) => withoutId(ids, key.id));
  };

  return { creating, applying, deleting, lastApplied, create, use, remove };
}

export type KeyActions = ReturnType<typeof useKeyActions>;
