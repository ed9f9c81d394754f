import type { SessionHistoryItem, SessionProvider } from "../../bridge";

export interface ProviderEntry {
  key: SessionProvider;
  label: string;
  hint: string;
}

export const sessionProviders: readonly ProviderEntry[] = [
  { key: "claude", label: "Claude", hint: "Claude Code 会话" },
  { key: "codex", label: "Codex", hint: "Codex 会话" },
];

/** The conversations of one project folder. */
export interface SessionGroup {
  /** The trimmed project folder, or the log's path when the session names no folder. */
  key: string;
  /** The first session's folder, as logged. */
  projectPath: string;
  latestUpdatedAt: number | null;
  /** Newest first. */
  sessions: SessionHistoryItem[];
}

const timeOf = (value: number | null) => value ?? 0;

/**
 * The folder a group is pinned under. The native side keeps pins trimmed, so a folder logged
 * with blanks around it is compared, and pinned, without them.
 */
export const pinPathOf = (group: SessionGroup) => group.projectPath.trim();

export function isPinned(group: SessionGroup, pinned: readonly string[]): boolean {
  return pinnedIndex(group, pinned) >= 0;
}

function pinnedIndex(group: SessionGroup, pinned: readonly string[]): number {
  const path = pinPathOf(group);
  return path ? pinned.findIndex((entry) => entry.trim() === path) : -1;
}

/**
 * Groups sessions by project folder: pinned groups first in the order of the pinned list, the
 * others newest first; within a group the sessions newest first. Ties keep the list's order.
 */
export function groupSessions(sessions: readonly SessionHistoryItem[], pinned: readonly string[]): SessionGroup[] {
  const groups = new Map<string, SessionGroup>();
  for (const session of sessions) {
    const key = session.project_path.trim() || session.jsonl_path;
    const group = groups.get(key);
    if (!group) {
      groups.set(key, {
        key,
        projectPath: session.project_path,
        latestUpdatedAt: session.updated_at,
        sessions: [session],
      });
      continue;
    }
    group.sessions.push(session);
    group.latestUpdatedAt = Math.max(timeOf(group.latestUpdatedAt), timeOf(session.updated_at));
  }
  const all = [...groups.values()];
  for (const group of all) group.sessions.sort((a, b) => timeOf(b.updated_at) - timeOf(a.updated_at));
  const order = (group: SessionGroup) => {
    const index = pinnedIndex(group, pinned);
    return index < 0 ? pinned.length : index;
  };
  return all.sort((a, b) => order(a) - order(b) || timeOf(b.latestUpdatedAt) - timeOf(a.latestUpdatedAt));
}

/** Ids of more than 12 characters as their first 8, "..." and their last 4. */
export function shortSessionId(id: string): string {
  return id.length <= 12 ? id : `${id.slice(0, 8)}...${id.slice(-4)}`;
}

const timeFormat = new Intl.DateTimeFormat("zh-CN", {
  month: "2-digit",
  day: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});

/** Local month, day, hour and minute, as 01/05 09:07; "未知时间" for none. */
export function formatSessionTime(milliseconds: number | null | undefined): string {
  if (!milliseconds) return "未知时间";
  return timeFormat.format(new Date(milliseconds));
}
