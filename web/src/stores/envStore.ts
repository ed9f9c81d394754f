import { create } from "zustand";
import {
  checkEnvironment,
  errorText,
  installAllSoftware,
  installSoftware,
  listen,
  upgradeAgentSoftware,
  type EnvironmentStatus,
  type InstallProgressEvent,
  type Unlisten,
} from "../bridge";
import { batchProgressTracker, simulateProgress, type InstallProgress } from "./installProgress";
import { probeActions, type ProbeActions, type ProbeFields } from "./probe";

export interface EnvState extends ProbeFields, ProbeActions {
  env: EnvironmentStatus | null;
  installing: boolean;
  progress: InstallProgress | null;
  install: (software: string) => Promise<void>;
  upgradeAgent: (software: string) => Promise<void>;
  installAll: () => Promise<string[]>;
  reinstallRequired: () => Promise<string[]>;
}

/** How long a finished install action keeps `installing` and a "done" bar. */
export const INSTALL_END_DELAY_MS = 1500;

export const createEnvStore = () =>
  create<EnvState>()((set, get) => {
    // Each install action takes the next number; only the latest one's delayed end applies.
    let latestAction = 0;

    const beginAction = (progress: InstallProgress | null) => {
      set({ installing: true, error: null, ...(progress ? { progress } : {}) });
      return ++latestAction;
    };

    const fail = (error: unknown) => {
      const text = errorText(error);
      set({ progress: { stage: "error", percent: 0, message: text }, error: text });
      return text;
    };

    const endLater = (action: number) => {
      setTimeout(() => {
        if (action !== latestAction) return;
        set({ installing: false });
        if (get().progress?.stage === "done") set({ progress: null });
      }, INSTALL_END_DELAY_MS);
    };

    const batch = async (force: boolean, startText: string, doneText: string): Promise<string[]> => {
      const action = beginAction({ stage: "installing", percent: 10, message: startText });
      const track = batchProgressTracker();
      let unlisten: Unlisten | null = null;
      let lines: string[];
      try {
        unlisten = await listen<InstallProgressEvent>("env-install-progress", ({ payload }) => {
          const progress = track(payload);
          if (progress) set({ progress });
        });
        lines = await installAllSoftware(force);
        set({ progress: { stage: "done", percent: 100, message: doneText } });
        await get().refresh();
      } catch (error) {
        lines = [`[FAIL] ${startText}: ${fail(error)}`];
      }
      unlisten?.();
      endLater(action);
      return lines;
    };

    return {
      env: null,
      checked: false,
      loading: false,
      error: null,
      installing: false,
      progress: null,
      ...probeActions<EnvState>(set, get, async () => ({ env: await checkEnvironment() })),

      install: async (software) => {
        const action = beginAction(null);
        const stopSimulation = simulateProgress((progress) => set({ progress }));
        try {
          await installSoftware(software);
          stopSimulation();
          set({ progress: { stage: "done", percent: 100, message: "安装完成" } });
          await get().refresh();
        } catch (error) {
          stopSimulation();
          fail(error);
        }
        endLater(action);
      },

      upgradeAgent: async (software) => {
        const action = beginAction({ stage: "installing", percent: 40, message: "升级中..." });
        try {
          await upgradeAgentSoftware(software);
          set({ progress: { stage: "done", percent: 100, message: "升级完成" } });
          await get().refresh();
        } catch (error) {
          fail(error);
        }
        endLater(action);
      },

      installAll: () => batch(false, "一键安装中...", "安装完成"),
      reinstallRequired: () => batch(true, "一键重装中...", "重装完成"),
    };
  });

export const useEnvStore = createEnvStore();
