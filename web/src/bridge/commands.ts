// One wrapper per application command that the page uses. Each sends exactly its argument
// object and hands back the answer or the rejection (the command's error text) unchanged.
import { invoke } from "./core";
import type {
  AgentConfigs,
  CodexDesktopStatus,
  EnvironmentStatus,
  MirrorStatus,
  MirrorTool,
  SessionHistoryItem,
  SkillInstallResult,
  TerminalBufferSnapshot,
} from "./types";

const orNull = (text: string | null | undefined) => (text ? text : null);

export const checkEnvironment = () => invoke<EnvironmentStatus>("check_environment", {});

export const getCurrentMirrors = () => invoke<MirrorStatus>("get_current_mirrors", {});

export const setMirror = (tool: MirrorTool, url: string) => invoke<null>("set_mirror", { tool, url });

export const openTerminalInPath = (path: string, command: string, agent?: string | null) =>
  invoke<null>("open_terminal_in_path", { path, command, agent: orNull(agent) });

export const applyAgentConfig = (agent: string, apiKey: string, model: string) =>
  invoke<null>("apply_agent_config", { agent, apiKey, model });

export const clearAgentConfig = (agent: string) => invoke<null>("clear_agent_config", { agent });

export const getAgentConfigs = () => invoke<AgentConfigs>("get_agent_configs", {});

export const listSessionHistory = (provider: string) =>
  invoke<SessionHistoryItem[]>("list_session_history", { provider });

export const listPinnedSessionProjects = (provider: string) =>
  invoke<string[]>("list_pinned_session_projects", { provider });

export const setSessionProjectPinned = (provider: string, projectPath: string, pinned: boolean) =>
  invoke<string[]>("set_session_project_pinned", { provider, projectPath, pinned });

export const deleteSessionHistory = (provider: string, sessionId: string, jsonlPath: string) =>
  invoke<null>("delete_session_history", { provider, sessionId, jsonlPath });

export const installSoftware = (software: string) => invoke<string>("install_software", { software });

export const installAllSoftware = (force = false) => invoke<string[]>("install_all_software", { force });

export const upgradeAgentSoftware = (software: string) => invoke<string>("upgrade_agent_software", { software });

export const spawnTerminal = (
  cwd: string,
  command: string | null | undefined,
  agent: string | null | undefined,
  cols: number,
  rows: number,
) => invoke<number>("spawn_terminal", { cwd, command, agent, cols, rows });

export const readTerminalBuffer = (id: number, afterSeq = 0) =>
  invoke<TerminalBufferSnapshot>("read_terminal_buffer", { id, afterSeq });

/** Use `writeTerminalInput`, which keeps each call within the native piece size. */
export const writeTerminal = (id: number, data: string) => invoke<null>("write_terminal", { id, data });

export const resizeTerminal = (id: number, cols: number, rows: number) =>
  invoke<null>("resize_terminal", { id, cols, rows });

export const killTerminal = (id: number) => invoke<null>("kill_terminal", { id });

export const installSkillPackage = (
  projectPath: string,
  packageUrl: string,
  sha256?: string | null,
  installDirs?: string[] | null,
) =>
  invoke<SkillInstallResult>("install_skill_package", {
    projectPath,
    packageUrl,
    sha256: orNull(sha256),
    installDirs: installDirs ?? null,
  });

export const getPlatform = () => invoke<string>("get_platform", {});

export const codexDesktopStatus = () => invoke<CodexDesktopStatus>("codex_desktop_status", {});

export const installCodexDesktop = () => invoke<null>("install_codex_desktop", {});

export const launchCodexDesktop = () => invoke<null>("launch_codex_desktop", {});
