import { KeyRound } from "lucide-react";
import type { AgentConfigView } from "../../bridge";
import { Badge } from "../../components/Badge";
import { buttonLook } from "../../components/Button";
import { Card } from "../../components/Card";
import { NoticeLine, type Notice } from "../../components/Notice";
import { effectiveModel, useAppStore, useRelayAccountStore } from "../../relay";
import { agentRows, availableCount, configBadge, rowGroup, rowKey, type AgentRow } from "./agentRows";
import type { KeyActions } from "./useKeyActions";

interface KeyRowProps {
  row: AgentRow;
  actions: KeyActions;
  configs: Partial<Record<string, AgentConfigView>>;
  reading: boolean;
  copyCaption: (id: string) => string;
  onCopy: (id: string, text: string) => void;
}

function KeyRowView({ row, actions, configs, reading, copyCaption, onCopy }: KeyRowProps) {
  const { apiKeys, groups } = useRelayAccountStore();
  const model = effectiveModel(
    useAppStore((state) => state.agentModels),
    row.id,
  );
  const group = rowGroup(row.id, groups);
  const key = rowKey(row.id, apiKeys, groups);
  const badge = configBadge(key, reading, configs[row.id], model);
  const copyId = key ? `key-${key.id}` : "";
  const applying = key ? actions.applying.has(key.id) : false;
  const applied = key !== undefined && actions.lastApplied === key.id;
  const copied = key !== undefined && copyCaption(copyId) === "已复制";
  const deleting = key ? actions.deleting.has(key.id) : false;

  return (
    <div className="flex flex-wrap items-center justify-between gap-3 rounded-lg border border-slate-100 bg-slate-50 px-4 py-3">
      <div className="flex min-w-0 flex-wrap items-center gap-2">
        <span className="w-16 font-semibold">{row.label}</span>
        <Badge tone={key ? "green" : "grey"}>{key ? "已创建" : "未创建"}</Badge>
        {row.configurable && <Badge tone={badge.tone}>{badge.text}</Badge>}
        <Badge tone={group ? "grey" : "amber"}>{group ? `分组 ${group.name}` : "缺少分组"}</Badge>
        {key && <span className="text-sm text-slate-500">模型 {model}</span>}
      </div>
      <div className="flex flex-wrap gap-2">
        {key ? (
          <>
            {row.configurable && (
              <button
                type="button"
                disabled={applying}
                onClick={() => void actions.use(row, key, model)}
                className={
                  applied && !applying
                    ? "inline-flex items-center rounded-lg bg-emerald-600 px-3 py-1.5 text-sm font-medium text-white"
                    : buttonLook
                }
              >
                {applying ? "配置中..." : applied ? "已使用" : "使用 Key"}
              </button>
            )}
            <button
              type="button"
              onClick={() => onCopy(copyId, key.key)}
              className={
                copied
                  ? "inline-flex items-center rounded-lg bg-amber-500 px-3 py-1.5 text-sm font-medium text-white"
                  : buttonLook
              }
            >
              {copyCaption(copyId)}
            </button>
            <button
              type="button"
              disabled={deleting}
              onClick={() => void actions.remove(key)}
              className="inline-flex items-center rounded-lg border border-red-200 bg-red-50 px-3 py-1.5 text-sm font-medium text-red-700 disabled:opacity-60"
            >
              {deleting ? "..." : "删除"}
            </button>
          </>
        ) : (
          <button
            type="button"
            disabled={actions.creating !== null || !group || apiKeys === null || groups === null}
            onClick={() => group && void actions.create(row, group)}
            className={buttonLook}
          >
            {actions.creating === row.id ? "创建中..." : "创建 Key"}
          </button>
        )}
      </div>
    </div>
  );
}

export function KeysCard({ message, ...rowProps }: Omit<KeyRowProps, "row"> & { message: Notice | null }) {
  const { apiKeys, apiKeyTotal, stats } = useRelayAccountStore();
  return (
    <Card
      icon={KeyRound}
      title="管理 Key"
      aside={<span className="text-sm text-slate-500">{`${availableCount(apiKeys, stats)}/${apiKeyTotal} 可用`}</span>}
    >
      <div className="flex flex-col gap-3">
        {agentRows.map((row) => (
          <KeyRowView key={row.id} row={row} {...rowProps} />
        ))}
      </div>
      <NoticeLine notice={message} />
    </Card>
  );
}
