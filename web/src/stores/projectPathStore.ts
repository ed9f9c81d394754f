import { create } from "zustand";
import { persist } from "zustand/middleware";
import { persistedOptions } from "../lib/persisted";

/** The project folder shared by the launcher, the skills page and the workbench, kept as typed. */
export interface ProjectPathState {
  projectPath: string;
  setProjectPath: (projectPath: string) => void;
}

export const PROJECT_PATH_KEY = "kovrin-path-store";

export const createProjectPathStore = () =>
  create<ProjectPathState>()(
    persist(
      (set) => ({
        projectPath: "",
        setProjectPath: (projectPath) => set({ projectPath }),
      }),
      persistedOptions(PROJECT_PATH_KEY, (state) => ({ projectPath: state.projectPath })),
    ),
  );

export const useProjectPathStore = createProjectPathStore();
