import { create } from "zustand";
import { getCurrentMirrors, type MirrorStatus } from "../bridge";
import { probeActions, type ProbeActions, type ProbeFields } from "./probe";

/** The package mirrors currently configured for npm, pip and uv. */
export interface MirrorState extends ProbeFields, ProbeActions {
  mirrors: MirrorStatus | null;
}

export const createMirrorStore = () =>
  create<MirrorState>()((set, get) => ({
    mirrors: null,
    checked: false,
    loading: false,
    error: null,
    ...probeActions<MirrorState>(set, get, async () => ({ mirrors: await getCurrentMirrors() })),
  }));

export const useMirrorStore = createMirrorStore();
