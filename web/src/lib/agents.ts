import type { SoftwareId } from "../bridge";

export interface AgentEntry {
  key: "claude" | "codex";
  label: string;
  shortLabel: string;
  /** The entry of EnvironmentStatus that tells whether the agent is installed. */
  envKey: SoftwareId;
  /** The command line that starts the agent. */
  command: string;
}

export const agentEntries: readonly AgentEntry[] = [
  { key: "claude", label: "Claude Code", shortLabel: "Claude", envKey: "claude", command: "claude" },
  { key: "codex", label: "Codex", shortLabel: "Codex", envKey: "codex", command: "codex" },
];
