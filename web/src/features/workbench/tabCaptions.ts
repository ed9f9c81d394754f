import type { TerminalTab } from "./terminalTabsStore";

const LABEL_UNITS = 18;

/** The caption part of a resumed tab: the trimmed title, cut after 18 UTF-16 units. */
export function resumeTabLabel(title: string): string {
  const trimmed = title.trim();
  if (!trimmed) return "Resume";
  return trimmed.length <= LABEL_UNITS ? trimmed : `${trimmed.slice(0, LABEL_UNITS)}...`;
}

/** A tab's caption in the strip, marked once its session has ended. */
export const tabCaption = (tab: TerminalTab) => (tab.exited ? `${tab.label} (已结束)` : tab.label);
