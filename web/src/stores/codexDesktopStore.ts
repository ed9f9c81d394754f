import { create } from "zustand";
import { codexDesktopStatus, getPlatform } from "../bridge";

/** The platform name and whether the Codex desktop package is installed (null: not known). */
export interface CodexDesktopState {
  installed: boolean | null;
  platform: string | null;
  detectPlatform: () => Promise<void>;
  refresh: () => Promise<void>;
}

export const createCodexDesktopStore = () =>
  create<CodexDesktopState>()((set, get) => ({
    installed: null,
    platform: null,
    detectPlatform: async () => {
      try {
        set({ platform: await getPlatform() });
      } catch {
        set({ platform: "windows" });
      }
    },
    // Not single-flight: overlapping reads each write their answer, the last one wins.
    refresh: async () => {
      const { platform } = get();
      if (platform !== null && platform !== "windows") return;
      try {
        set({ installed: (await codexDesktopStatus()).installed });
      } catch {
        set({ installed: null });
      }
    },
  }));

export const useCodexDesktopStore = createCodexDesktopStore();
