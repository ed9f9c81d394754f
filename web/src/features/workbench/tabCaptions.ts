import type { TerminalTab } from "./terminalTabsStore";

const LABEL_CHARACTERS = 18;

const characters = new Intl.Segmenter(undefined, { granularity: "grapheme" });

/**
 * The caption part of a resumed tab: the title on one line (each line break a blank), trimmed,
 * and cut after 18 characters as the user sees them, so that no emoji or accented letter is
 * split.
 */
export function resumeTabLabel(title: string): string {
  const trimmed = title.replace(/\r\n|[\r\n\u2028\u2029]/g, " ").trim();
  if (!trimmed) return "Resume";
  const parts = [...characters.segment(trimmed)];
  if (parts.length <= LABEL_CHARACTERS) return trimmed;
  return `${parts
    .slice(0, LABEL_CHARACTERS)
    .map((part) => part.segment)
    .join("")}...`;
}

/** A tab's caption in the strip, marked once its session has ended. */
export const tabCaption = (tab: TerminalTab) => (tab.exited ? `${tab.label} (已结束)` : tab.label);
