import { useState } from "react";
import { errorText, spawnTerminal, type EnvironmentStatus, type SoftwareId } from "../../bridge";
import { agentEntries, type AgentEntry } from "../../lib/agents";
import { useEnvStore } from "../../stores/envStore";
import { useProjectPathStore } from "../../stores/projectPathStore";
import { buildAgentCommand, buildResumeCommand, isSafeSessionId, type ResumeRequest } from "../../lib/agentCommands";
import { resumeTabLabel } from "./tabCaptions";
import { useTerminalTabsStore } from "./terminalTabsStore";

// The size at which the widget starts; the view sets the real one once it has fitted.
const START_COLS = 80;
const START_ROWS = 24;

/** With no probe answer held, nothing counts as installed. */
export function isInstalled(env: EnvironmentStatus | null, key: SoftwareId): boolean {
  return env?.[key]?.installed === true;
}

const notInstalled = (agent: AgentEntry) => `${agent.shortLabel} 未安装，请先在“Agent一键安装”中安装`;

interface Messages {
  showError: (text: string) => void;
  hideNotice: () => void;
}

/** Starting new sessions and resumed ones, one at a time; `starting` is the agent being started. */
export function useAgentStarts({ showError, hideNotice }: Messages) {
  const [starting, setStarting] = useState<string | null>(null);

  const spawnTab = async (agent: AgentEntry, folder: string, command: string, label: string) => {
    setStarting(agent.key);
    try {
      const terminalId = await spawnTerminal(folder, command, agent.key, START_COLS, START_ROWS);
      useTerminalTabsStore.getState().addTab({ terminalId, label, cwd: folder });
    } catch (error) {
      showError(errorText(error));
    } finally {
      setStarting(null);
    }
  };

  const start = async (agent: AgentEntry) => {
    const folder = useProjectPathStore.getState().projectPath.trim();
    const { env } = useEnvStore.getState();
    if (!folder) return showError("启动 Agent CLI 前请选择项目目录");
    if (!isInstalled(env, "node")) return showError("Node.js 未安装，请先在“Agent一键安装”中安装");
    if (!isInstalled(env, agent.envKey)) return showError(notInstalled(agent));
    const { tabs, autoMode } = useTerminalTabsStore.getState();
    // The number is taken at the press: tabs opened meanwhile do not change it.
    const label = `${agent.shortLabel} ${tabs.length + 1}`;
    await spawnTab(agent, folder, buildAgentCommand(agent.key, autoMode), label);
  };

  const resume = async (request: ResumeRequest) => {
    hideNotice();
    const agent = agentEntries.find((entry) => entry.key === request.provider);
    if (!agent) return showError(`不支持的 Agent: ${request.provider}`);
    if (!isSafeSessionId(request.sessionId)) return showError("会话 ID 包含不支持的字符，无法安全恢复");
    if (!isInstalled(useEnvStore.getState().env, agent.envKey)) return showError(notInstalled(agent));
    const folder = request.projectPath.trim();
    if (!folder) return showError("会话缺少项目目录，无法恢复");
    useProjectPathStore.getState().setProjectPath(folder);
    const { autoMode } = useTerminalTabsStore.getState();
    const command = buildResumeCommand(request.provider, request.sessionId, autoMode);
    await spawnTab(agent, folder, command, `${agent.shortLabel} ${resumeTabLabel(request.title)}`);
  };

  return { starting, start, resume };
}
