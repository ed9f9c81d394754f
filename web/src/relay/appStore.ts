import { create } from "zustand";
import { persist } from "zustand/middleware";
import { DEFAULT_AGENT_MODELS, RELAY_BASE_URL, type AgentRowId } from "../config/buildSettings";
import { persistedOptions } from "../lib/persisted";

export type AgentModels = Partial<Record<AgentRowId, string>>;

/** Relay settings of the page, kept under "app-store". */
export interface AppState {
  /** Always the built-in relay address: a stored one is replaced on every load. */
  sub2apiBaseUrl: string;
  /** Models by agent row from the agent service; the defaults apply where a row has none. */
  agentModels: AgentModels;
  setAgentModels: (models: AgentModels) => void;
}

export const APP_STORE_KEY = "app-store";

export const createAppStore = () => {
  const options = persistedOptions<AppState, Omit<AppState, "setAgentModels">>(APP_STORE_KEY, (state) => ({
    sub2apiBaseUrl: state.sub2apiBaseUrl,
    agentModels: state.agentModels,
  }));
  return create<AppState>()(
    persist(
      (set) => ({
        sub2apiBaseUrl: RELAY_BASE_URL,
        agentModels: {},
        setAgentModels: (agentModels) => set({ agentModels }),
      }),
      {
        ...options,
        merge: (stored, current) => ({ ...options.merge!(stored, current), sub2apiBaseUrl: RELAY_BASE_URL }),
      },
    ),
  );
};

export const useAppStore = createAppStore();

/** The model of an agent row: the agent service's when it named one, else the built-in default. */
export function effectiveModel(models: AgentModels | null | undefined, row: AgentRowId): string {
  // A stored item may hold anything in place of the object: only a text counts.
  const model: unknown = models?.[row];
  return typeof model === "string" && model ? model : DEFAULT_AGENT_MODELS[row];
}
