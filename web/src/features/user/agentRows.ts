// The three key rows of the account page and how each finds its group, its key and whether the
// agent's configuration uses that key.
import type { AgentConfigView } from "../../bridge";
import type { BadgeTone } from "../../components/Badge";
import type { AgentRowId } from "../../config/buildSettings";
import type { RelayGroup, RelayKey, RelayUsage } from "../../relay";

export interface AgentRow {
  id: AgentRowId;
  label: string;
  /** Whether the row's key can be written into an agent's configuration. */
  configurable: boolean;
}

export const agentRows: readonly AgentRow[] = [
  { id: "claude", label: "Claude", configurable: true },
  { id: "codex", label: "Codex", configurable: true },
  { id: "image", label: "Image", configurable: false },
];

export function normalizeName(text: string | null | undefined): string {
  return (text ?? "").trim().toLowerCase();
}

export function rowGroup(row: AgentRowId, groups: RelayGroup[] | null): RelayGroup | undefined {
  return groups?.find((group) => normalizeName(group.name) === row);
}

/** The first key named like the row or lying in a group named like it; its status plays no part. */
export function rowKey(row: AgentRowId, keys: RelayKey[] | null, groups: RelayGroup[] | null): RelayKey | undefined {
  const groupOf = (key: RelayKey) => (key.group_id ? groups?.find((group) => group.id === key.group_id) : undefined);
  return keys?.find((key) => normalizeName(key.name) === row || normalizeName(groupOf(key)?.name) === row);
}

/** Active keys when the keys are loaded, else the usage's count, else 0. */
export function availableCount(keys: RelayKey[] | null, stats: RelayUsage | null): number {
  if (keys) return keys.filter((key) => key.status === "active").length;
  return typeof stats?.active_api_keys === "number" ? stats.active_api_keys : 0;
}

export interface Badge {
  text: string;
  tone: BadgeTone;
}

/** Whether the agent's configuration holds the row's key and model, by the first rule that holds. */
export function configBadge(
  key: RelayKey | undefined,
  reading: boolean,
  config: AgentConfigView | undefined,
  model: string,
): Badge {
  if (!key) return { text: "未创建", tone: "grey" };
  if (reading) return { text: "读取中", tone: "grey" };
  if (!config?.api_key) return { text: "未配置", tone: "amber" };
  if (config.api_key === key.key && config.model === model) return { text: "已配置", tone: "green" };
  return { text: "配置不一致", tone: "red" };
}
