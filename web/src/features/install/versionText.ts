const NUMBERED = /(\d+\.\d+(?:\.\d+)?)/;
const TOOL_WORD = /^(pip|uv|codex-cli|Python|Git git version)\s*/i;
// Git's probe reads "Git {git's own text}; Bash {bash's}"; without a git there is no version.
const GIT_MISSING = /^Git missing;/;

/**
 * A tool's version as the page shows it: the first "1.2" or "1.2.3" in the probe's text; else
 * the text without a leading tool word, up to its first blank; "-" when there is no text.
 */
export function versionText(version: string | null | undefined): string {
  if (!version || GIT_MISSING.test(version)) return "-";
  const numbered = NUMBERED.exec(version);
  if (numbered) return numbered[1];
  const word = version.replace(TOOL_WORD, "").split(/\s/)[0];
  return word || version;
}
