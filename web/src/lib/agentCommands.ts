// The command lines that start and resume the agents, and the check of a session id that goes
// on such a line.

/** The flags that start an agent without asking for approval. */
export function autoModeFlags(agent: string): string {
  return agent === "codex" ? "--sandbox workspace-write --ask-for-approval never" : "--permission-mode auto";
}

const programOf = (agent: string) => (agent === "codex" ? "codex" : "claude");

/** The line that starts a new session of `agent`. */
export function buildAgentCommand(agent: string, autoMode: boolean): string {
  const program = programOf(agent);
  return autoMode ? `${program} ${autoModeFlags(agent)}` : program;
}

/** The line that resumes a logged conversation; the id travels in double quotes. */
export function buildResumeCommand(provider: string, sessionId: string, autoMode: boolean): string {
  const id = `"${sessionId.replaceAll('"', '\\"')}"`;
  const program = programOf(provider);
  const flags = autoMode ? ` ${autoModeFlags(provider)}` : "";
  return provider === "codex" ? `${program}${flags} resume ${id}` : `${program}${flags} --resume ${id}`;
}

const SAFE_SESSION_ID = /^[A-Za-z0-9._:-]+$/;

/** Whether an id may be put on a command line: ASCII letters, digits and . _ : - only. */
export function isSafeSessionId(id: string): boolean {
  return SAFE_SESSION_ID.test(id);
}

/** A conversation that the session history page hands to the workbench to resume in a tab. */
export interface ResumeRequest {
  provider: string;
  sessionId: string;
  projectPath: string;
  title: string;
}
