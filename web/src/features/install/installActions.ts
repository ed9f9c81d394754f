import { errorText, type EnvironmentStatus, type MirrorTool } from "../../bridge";
import { DOMESTIC_MIRRORS } from "./mirrorChoices";

type SetMirror = (tool: MirrorTool, url: string) => Promise<unknown>;

export interface AgentInstallSteps {
  install: (software: string) => Promise<void>;
  refresh: () => Promise<void>;
  setMirror: SetMirror;
}

/**
 * Installs an agent, with Node.js and the domestic npm mirror first when `env` (the status as it
 * stood when the user pressed the button) has no Node.js. The installs report their own outcome
 * through the environment store; answers the error text of a failed mirror step, which ends the
 * flow before the agent, else null.
 */
export async function installAgent(
  agent: string,
  env: EnvironmentStatus | null,
  steps: AgentInstallSteps,
): Promise<string | null> {
  if (!env?.node?.installed) {
    await steps.install("node");
    try {
      await steps.setMirror("npm", DOMESTIC_MIRRORS.npm);
    } catch (error) {
      return errorText(error);
    }
    await steps.refresh();
  }
  await steps.install(agent);
  return null;
}

const ONE_CLICK_TOOLS: readonly MirrorTool[] = ["npm", "pip", "uv"];

/**
 * Points npm, pip and uv at their domestic mirrors, trying every tool whatever the others gave.
 * Answers whether all succeeded and one line per tool, in tool order.
 */
export async function setDomesticMirrors(setMirror: SetMirror): Promise<{ ok: boolean; lines: string[] }> {
  const lines: string[] = [];
  let ok = true;
  for (const tool of ONE_CLICK_TOOLS) {
    const address = DOMESTIC_MIRRORS[tool];
    try {
      await setMirror(tool, address);
      lines.push(`${tool}: 已配置为 ${address}`);
    } catch (error) {
      ok = false;
      lines.push(`${tool}: 失败 - ${errorText(error)}`);
    }
  }
  return { ok, lines };
}
