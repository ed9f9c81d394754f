import { useState } from "react";
import { applyAgentConfig, errorText } from "../../bridge";
import type { AgentRowId } from "../../config/buildSettings";
import { withId, withoutId } from "../../lib/idSet";
import { reloadRelayKeys, useKeyChanges, useRelayAccountStore, type RelayGroup, type RelayKey } from "../../relay";
import type { AgentRow } from "./agentRows";

/** Reads the keys, their models and the usage again, one after another. */
async function reloadAfterKeyChange() {
  await reloadRelayKeys();
  await useRelayAccountStore.getState().refreshStats();
}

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
  const changes = useKeyChanges<AgentRowId>();
  const [applying, setApplying] = useState<ReadonlySet<number>>(new Set());
  const [lastApplied, setLastApplied] = useState<number | null>(null);

  const create = async (row: AgentRow, group: RelayGroup) => {
    clear();
    try {
      await changes.create(row.id, row.id, group.id, reloadAfterKeyChange);
      report(true, `${row.id} Key 已创建`);
    } catch (failure) {
      report(false, errorText(failure));
    }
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
    clear();
    try {
      if (await changes.remove(key, reloadAfterKeyChange)) report(true, "Key 已删除");
    } catch (failure) {
      report(false, errorText(failure));
    }
  };

  return { creating: changes.creating, applying, deleting: changes.deleting, lastApplied, create, use, remove };
}

export type KeyActions = ReturnType<typeof useKeyActions>;
