import type { AgentConfigView, EnvironmentStatus } from "../../bridge";
import type { AgentEntry } from "../../lib/agents";

export interface Precondition {
  met: boolean;
  line: string;
  /** Shown while the condition is not met. */
  hint: string;
}

export interface LaunchFacts {
  token: string | null;
  config: AgentConfigView | undefined;
  /** Null until a probe has succeeded: nothing counts as installed then. */
  env: EnvironmentStatus | null;
}

/** The agent's name in hints and notices. */
export const agentName = (entry: AgentEntry) => (entry.key === "claude" ? "Claude" : "Codex");

/** What an agent needs before it can start, in the order the card lists it. */
export function agentPreconditions(entry: AgentEntry, { token, config, env }: LaunchFacts): Precondition[] {
  const name = agentName(entry);
  return [
    { met: Boolean(token), line: "用户已登录", hint: "请先到「用户信息」页登录" },
    {
      met: Boolean(config?.api_key),
      line: `${entry.shortLabel} Key 已配置`,
      hint: `请先到「用户信息」页创建并使用 ${name} Key`,
    },
    { met: env?.node?.installed === true, line: "Node.js 已安装", hint: "请先到「Agent一键安装」页安装 Node.js" },
    {
      met: env?.[entry.envKey]?.installed === true,
      line: `${entry.shortLabel} 已安装`,
      hint: `请先到「Agent一键安装」页安装 ${name}`,
    },
  ];
}

/** The folder a new terminal opens in: the typed folder without surrounding blanks, or home. */
export const launchPath = (projectPath: string) => projectPath.trim() || "~";
