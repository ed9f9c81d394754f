import { useCallback, useEffect, useState } from "react";
import { useNavigate } from "react-router";
import {
  deleteSessionHistory,
  errorText,
  listPinnedSessionProjects,
  listSessionHistory,
  openTerminalInPath,
  setSessionProjectPinned,
  type SessionHistoryItem,
  type SessionProvider,
} from "../../bridge";
import { confirmAction } from "../../lib/confirm";
import { buildResumeCommand, isSafeSessionId, type ResumeRequest } from "../../lib/agentCommands";
import { isPinned, pinPathOf, type SessionGroup } from "./sessionGroups";

type PerProvider<T> = Record<SessionProvider, T>;

export const groupDeletionKey = (provider: string, group: SessionGroup) => `group-${provider}-${group.key}`;
export const sessionDeletionKey = (provider: string, session: SessionHistoryItem) =>
  `${provider}-${session.session_id}-${session.jsonl_path}`;
export const resumeKeyOf = (session: SessionHistoryItem) => `${session.provider}-${session.session_id}`;

const asProvider = (name: string, fallback: SessionProvider): SessionProvider =>
  name === "claude" || name === "codex" ? name : fallback;

/**
 * The state of one visit of the session history page and its actions: loading a provider's
 * sessions and pins, pinning, deleting one session or a whole group, and resuming.
 */
export function useSessionHistory() {
  const navigate = useNavigate();
  const [provider, setProvider] = useState<SessionProvider>("claude");
  const [sessions, setSessions] = useState<PerProvider<SessionHistoryItem[]>>({ claude: [], codex: [] });
  const [pinned, setPinned] = useState<PerProvider<string[]>>({ claude: [], codex: [] });
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  // The visit's first load is under way from the first frame, so the page never reads "未发现"
  // before it has looked.
  const [loading, setLoading] = useState<SessionProvider | null>("claude");
  const [pinning, setPinning] = useState<string | null>(null);
  const [deleting, setDeleting] = useState<string | null>(null);
  const [resuming, setResuming] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [systemTerminal, setSystemTerminal] = useState(false);

  const load = useCallback(async (which: SessionProvider) => {
    setLoading(which);
    setError(null);
    try {
      const [items, paths] = await Promise.all([listSessionHistory(which), listPinnedSessionProjects(which)]);
      setSessions((all) => ({ ...all, [which]: items }));
      setPinned((all) => ({ ...all, [which]: paths }));
    } catch (rejection) {
      setError(errorText(rejection));
    } finally {
      setLoading((current) => (current === which ? null : current));
    }
  }, []);

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the load marks itself as running as it starts, as it does when the user reloads
    void load(provider);
  }, [provider, load]);

  // A provider chosen is being loaded in the same frame, for the same reason.
  const selectProvider = (which: SessionProvider) => {
    if (which === provider) return;
    setLoading(which);
    setProvider(which);
  };

  const toggleExpanded = (key: string) =>
    setExpanded((keys) => {
      const next = new Set(keys);
      if (!next.delete(key)) next.add(key);
      return next;
    });

  const togglePin = async (group: SessionGroup) => {
    if (pinning !== null || deleting !== null || loading !== null) return;
    const which = provider;
    const wasPinned = isPinned(group, pinned[which]);
    setPinning(group.key);
    setError(null);
    try {
      const paths = await setSessionProjectPinned(which, pinPathOf(group), !wasPinned);
      setPinned((all) => ({ ...all, [which]: paths }));
    } catch (rejection) {
      setError(errorText(rejection));
    } finally {
      setPinning(null);
    }
  };

  const forget = (which: SessionProvider, gone: (session: SessionHistoryItem) => boolean) =>
    setSessions((all) => ({ ...all, [which]: all[which].filter((session) => !gone(session)) }));

  const deleteGroup = async (group: SessionGroup) => {
    const question = `删除会话组“${group.projectPath}”？此操作会删除该目录下的 ${group.sessions.length} 个本地会话文件。`;
    if (!confirmAction(question)) return;
    const which = provider;
    setDeleting(groupDeletionKey(which, group));
    setError(null);
    const deleted = new Set<string>();
    for (const session of group.sessions) {
      try {
        await deleteSessionHistory(session.provider, session.session_id, session.jsonl_path);
        deleted.add(session.jsonl_path);
      } catch (rejection) {
        setError(`删除会话组失败：${errorText(rejection)}`);
        break;
      }
    }
    if (deleted.size > 0) forget(which, (session) => deleted.has(session.jsonl_path));
    setDeleting(null);
  };

  const deleteOne = async (session: SessionHistoryItem) => {
    if (!confirmAction(`删除会话“${session.title}”？此操作会删除本地会话文件。`)) return;
    const which = asProvider(session.provider, provider);
    setDeleting(sessionDeletionKey(provider, session));
    setError(null);
    try {
      await deleteSessionHistory(session.provider, session.session_id, session.jsonl_path);
      forget(which, (s) => s.session_id === session.session_id && s.jsonl_path === session.jsonl_path);
    } catch (rejection) {
      setError(errorText(rejection));
    } finally {
      setDeleting(null);
    }
  };

  const resume = async (session: SessionHistoryItem) => {
    if (!isSafeSessionId(session.session_id)) return setError("会话 ID 包含不支持的字符，无法安全恢复");
    if (!systemTerminal) {
      const resumeSession: ResumeRequest = {
        provider: session.provider,
        sessionId: session.session_id,
        projectPath: session.project_path,
        title: session.title,
      };
      return navigate("/terminal", { state: { resumeSession } });
    }
    const folder = session.project_path.trim();
    if (!folder) return setError("会话缺少项目目录，无法恢复到系统终端");
    setResuming(resumeKeyOf(session));
    setError(null);
    try {
      // A window of its own never gets the automatic-mode flags.
      await openTerminalInPath(
        folder,
        buildResumeCommand(session.provider, session.session_id, false),
        session.provider,
      );
    } catch (rejection) {
      setError(errorText(rejection));
    } finally {
      setResuming(null);
    }
  };

  return {
    provider,
    setProvider: selectProvider,
    sessions,
    pinned,
    expanded,
    toggleExpanded,
    loading,
    pinning,
    deleting,
    resuming,
    error,
    systemTerminal,
    setSystemTerminal,
    refresh: () => load(provider),
    togglePin,
    deleteGroup,
    deleteOne,
    resume,
  };
}
