import type { SessionHistoryItem } from "../../bridge";
import {
  formatSessionTime,
  groupSessions,
  isPinned,
  sessionProviders,
  shortSessionId,
  type SessionGroup,
} from "./sessionGroups";
import { groupDeletionKey, resumeKeyOf, sessionDeletionKey, useSessionHistory } from "./useSessionHistory";

type History = ReturnType<typeof useSessionHistory>;

const buttonBase =
  "shrink-0 rounded-lg border bg-white px-3 py-1.5 text-sm disabled:cursor-not-allowed disabled:opacity-50";
const button = `${buttonBase} border-slate-200 text-slate-700 hover:bg-slate-50`;
const dangerButton = `${buttonBase} border-red-200 text-red-600 hover:bg-red-50`;

/**
 * The agents' logged conversations, grouped by project folder: pin folders, delete
 * conversations or whole groups, and resume one in the workbench or a PowerShell window.
 */
export function SessionHistoryPage() {
  const history = useSessionHistory();
  const { provider, sessions, pinned, loading, error } = history;
  const entry = sessionProviders.find((candidate) => candidate.key === provider)!;
  const groups = groupSessions(sessions[provider], pinned[provider]);

  let body;
  if (loading === provider && sessions[provider].length === 0) {
    body = <EmptyLine text={`正在扫描 ${entry.hint}`} />;
  } else if (groups.length === 0) {
    body = <EmptyLine text={`未发现 ${entry.hint}`} />;
  } else {
    body = (
      <div className="flex flex-col gap-3">
        {groups.map((group) => (
          <GroupCard key={group.key} group={group} pinned={isPinned(group, pinned[provider])} history={history} />
        ))}
      </div>
    );
  }

  return (
    <section className="flex flex-col gap-4">
      <Header history={history} />
      {error && (
        <div role="alert" className="rounded-lg border border-red-200 bg-red-50 px-4 py-3 text-sm text-red-700">
          {error}
        </div>
      )}
      {body}
    </section>
  );
}

function Header({ history }: { history: History }) {
  const { provider, setProvider, sessions, loading, deleting, pinning, systemTerminal, setSystemTerminal } = history;
  const busy = loading !== null || deleting !== null || pinning !== null;
  return (
    <div className="flex flex-wrap items-start justify-between gap-4 rounded-xl border border-slate-200 bg-white p-5">
      <div className="min-w-0">
        <h1 className="text-xl font-semibold">历史记录</h1>
        <p className="mt-1 text-sm text-slate-500">
          恢复之前的 Agent 对话历史记录，按项目目录归档 Claude 和 Codex 会话。
        </p>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <div className="flex overflow-hidden rounded-lg border border-slate-200 text-sm">
          {sessionProviders.map((candidate) => (
            <button
              key={candidate.key}
              type="button"
              aria-pressed={provider === candidate.key}
              onClick={() => setProvider(candidate.key)}
              className={`px-3 py-1.5 ${
                provider === candidate.key ? "bg-emerald-600 text-white" : "bg-white text-slate-600 hover:bg-slate-50"
              }`}
            >
              {candidate.label}
            </button>
          ))}
        </div>
        <button type="button" className={button} disabled={busy} onClick={() => void history.refresh()}>
          {loading === provider ? "刷新中..." : "刷新"}
        </button>
        <span className="text-sm text-slate-500">
          Claude {sessions.claude.length} 个，Codex {sessions.codex.length} 个
        </span>
        <button
          type="button"
          role="switch"
          aria-checked={systemTerminal}
          title="开启后，恢复会话会在系统终端打开；关闭则恢复到工作台的内嵌终端"
          onClick={() => setSystemTerminal(!systemTerminal)}
          className="flex items-center gap-2 text-sm text-slate-700"
        >
          <span
            className={`relative inline-block h-5 w-9 rounded-full transition-colors ${systemTerminal ? "bg-emerald-600" : "bg-slate-300"}`}
          >
            <span
              className={`absolute top-0.5 size-4 rounded-full bg-white shadow transition-all ${systemTerminal ? "left-4.5" : "left-0.5"}`}
            />
          </span>
          恢复到系统终端
        </button>
      </div>
    </div>
  );
}

function EmptyLine({ text }: { text: string }) {
  return (
    <div className="rounded-xl border border-dashed border-slate-300 bg-white/70 p-10 text-center text-sm text-slate-500">
      {text}
    </div>
  );
}

function GroupCard({ group, pinned, history }: { group: SessionGroup; pinned: boolean; history: History }) {
  const { provider, expanded, loading, deleting, pinning } = history;
  const open = expanded.has(group.key);
  const deletingThis = deleting === groupDeletionKey(provider, group);
  const busy = loading !== null || deleting !== null || pinning !== null;
  const pinDisabled = pinning === group.key || loading !== null || deleting !== null;
  return (
    <div
      role="group"
      aria-label={group.projectPath || "未知项目目录"}
      className={`overflow-hidden rounded-xl border bg-white ${pinned ? "border-amber-300 ring-1 ring-amber-200" : "border-slate-200"}`}
    >
      <div className={`flex flex-wrap items-center gap-2 px-4 py-3 ${pinned ? "bg-amber-50/70" : ""}`}>
        <button
          type="button"
          aria-expanded={open}
          onClick={() => history.toggleExpanded(group.key)}
          className="flex min-w-0 flex-1 flex-wrap items-center gap-x-3 gap-y-1 text-left"
        >
          <span className={`min-w-0 break-all font-medium ${pinned ? "text-amber-800" : "text-slate-800"}`}>
            {group.projectPath || "未知项目目录"}
          </span>
          <span className="text-xs text-slate-500">{group.sessions.length} 个会话</span>
          <span className="text-xs text-slate-500">{formatSessionTime(group.latestUpdatedAt)}</span>
          <span className="text-xs text-emerald-700">{open ? "收起" : "展开"}</span>
        </button>
        <button type="button" className={button} disabled={pinDisabled} onClick={() => void history.togglePin(group)}>
          {pinning === group.key ? "保存中" : pinned ? "取消置顶" : "置顶"}
        </button>
        <button type="button" className={dangerButton} disabled={busy} onClick={() => void history.deleteGroup(group)}>
          {deletingThis ? "删除中..." : "删除会话组"}
        </button>
      </div>
      {open && (
        <ul className="divide-y divide-slate-100 border-t border-slate-100">
          {group.sessions.map((session) => (
            <SessionRow key={`${session.session_id}-${session.jsonl_path}`} session={session} history={history} />
          ))}
        </ul>
      )}
    </div>
  );
}

function SessionRow({ session, history }: { session: SessionHistoryItem; history: History }) {
  const { provider, deleting, resuming } = history;
  const resumingThis = resuming === resumeKeyOf(session);
  const deletingThis = deleting === sessionDeletionKey(provider, session);
  return (
    <li className="flex flex-wrap items-center gap-3 px-4 py-2.5">
      <div className="min-w-0 flex-1">
        <div className="flex flex-wrap items-center gap-2 text-xs text-slate-500">
          <span className="rounded bg-slate-100 px-1.5 py-0.5 font-medium text-slate-700">
            {session.provider === "claude" ? "Claude" : "Codex"}
          </span>
          <span className="font-mono">{shortSessionId(session.session_id)}</span>
          <span>{formatSessionTime(session.updated_at)}</span>
        </div>
        <div className="mt-1 truncate text-sm text-slate-800" title={session.title}>
          {session.title}
        </div>
      </div>
      <button
        type="button"
        className={button}
        disabled={deleting !== null || resuming !== null}
        onClick={() => void history.resume(session)}
      >
        {resumingThis ? "恢复中..." : "恢复会话"}
      </button>
      <button
        type="button"
        className={dangerButton}
        disabled={deleting !== null}
        onClick={() => void history.deleteOne(session)}
      >
        {deletingThis ? "删除中..." : "删除会话"}
      </button>
    </li>
  );
}
