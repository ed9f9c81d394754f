// Records of the native commands and events, as they travel (field names as the native side
// writes them).

export interface SoftwareStatus {
  name: string;
  installed: boolean;
  version: string | null;
  path: string | null;
}

export const softwareIds = [
  "git",
  "git_bash",
  "node",
  "npm",
  "pnpm",
  "python",
  "pip",
  "uv",
  "claude",
  "codex",
  "opencode",
] as const;

export type SoftwareId = (typeof softwareIds)[number];

export type EnvironmentStatus = Record<SoftwareId, SoftwareStatus>;

export interface MirrorStatus {
  npm: string | null;
  pip: string | null;
  uv: string | null;
}

export type MirrorTool = keyof MirrorStatus;

export interface AgentConfigView {
  api_key: string | null;
  base_url: string | null;
  model: string | null;
}

export interface AgentConfigs {
  claude: AgentConfigView;
  codex: AgentConfigView;
}

export type SessionProvider = "claude" | "codex";

export interface SessionHistoryItem {
  provider: string;
  session_id: string;
  project_path: string;
  project_name: string;
  title: string;
  jsonl_path: string;
  created_at: number | null;
  updated_at: number | null;
}

export interface TerminalChunk {
  seq: number;
  data: string;
}

export interface TerminalBufferSnapshot {
  chunks: TerminalChunk[];
  exited: boolean;
}

export interface SkillInstallResult {
  install_dir: string;
  install_dirs: string[];
  installed_files: string[];
}

export interface CodexDesktopStatus {
  installed: boolean;
}

export type InstallStage = "queued" | "downloading" | "downloaded" | "installing" | "done" | "failed" | "skipped";

export interface InstallProgressEvent {
  taskId: string;
  label: string;
  stage: InstallStage;
  message: string;
}
