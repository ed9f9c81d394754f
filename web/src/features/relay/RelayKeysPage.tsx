import { ChevronDown, KeyRound, Plus } from "lucide-react";
import { useEffect, useReducer, useRef, useState } from "react";
import { errorText } from "../../bridge";
import { useCopyFeedback } from "../../components/useCopyFeedback";
import { RelayApiClient, maskKey, useRelayAccountStore, type RelayGroup, type RelayKey } from "../../relay";
import { Badge, Card, buttonLook, primaryButtonLook } from "../user/Card";

const dangerLook =
  "inline-flex items-center justify-center whitespace-nowrap rounded-lg border border-red-200 bg-white px-3 py-1.5 text-sm font-medium text-red-600 disabled:cursor-not-allowed disabled:opacity-60";

/** After a change of keys: the list, then each active key's models. */
async function reloadKeys() {
  const account = useRelayAccountStore.getState();
  await account.refreshKeys();
  await account.refreshModelsByKey();
}

/** The group badge's text: the loaded group's name, else its id. */
export function groupLabel(groupId: number, groups: RelayGroup[] | null): string {
  return groups?.find((group) => group.id === groupId)?.name ?? `分组 ${groupId}`;
}

/** Create keys in any available group; list, copy and delete the keys of the first page. */
export function RelayKeysPage() {
  const apiKeys = useRelayAccountStore((state) => state.apiKeys);
  const apiKeyTotal = useRelayAccountStore((state) => state.apiKeyTotal);
  const groups = useRelayAccountStore((state) => state.groups);
  const { copy, caption } = useCopyFeedback();
  const [name, setName] = useState("");
  const [groupId, setGroupId] = useState<number | null>(null);
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Keys whose deletion runs: their "删除" waits, so one click sends one DELETE. Kept outside
  // the state, so that a second click before the next drawing is refused as well.
  const deleting = useRef(new Set<number>());
  const [, redraw] = useReducer((count: number) => count + 1, 0);

  useEffect(() => {
    const account = useRelayAccountStore.getState();
    void account.ensureKeys();
    void account.ensureGroups();
  }, []);

  const create = async () => {
    const trimmed = name.trim();
    if (!trimmed) return;
    if (groupId === null) {
      setError("请选择分组");
      return;
    }
    setCreating(true);
    setError(null);
    try {
      await RelayApiClient.createKey(trimmed, groupId);
      setName("");
      setGroupId(null);
      await reloadKeys();
    } catch (failure) {
      setError(errorText(failure));
    }
    setCreating(false);
  };

  const markDeleting = (id: number, on: boolean) => {
    if (on) deleting.current.add(id);
    else deleting.current.delete(id);
    redraw();
  };

  const remove = async (key: RelayKey) => {
    if (deleting.current.has(key.id)) return;
    markDeleting(key.id, true);
    try {
      await RelayApiClient.deleteKey(key.id);
      await useRelayAccountStore.getState().refreshKeys();
      void useRelayAccountStore.getState().refreshModelsByKey();
    } catch {
      // A refused deletion leaves the list as it was.
    }
    markDeleting(key.id, false);
  };

  return (
    <div className="flex flex-col gap-4">
      <Card icon={Plus} title="创建 API Key" className="sub2api-card">
        <p className="-mt-2 text-sm text-slate-500">命名后选择可用分组，创建完成会自动刷新列表。</p>
        <div className="flex flex-wrap gap-2">
          <input
            aria-label="Key 名称"
            placeholder="Key 名称"
            value={name}
            onChange={(event) => setName(event.target.value)}
            className="min-w-[12rem] flex-1 rounded-lg border border-slate-200 bg-white px-3 py-2 text-sm outline-none"
          />
          <span className="relative">
            <select
              aria-label="分组"
              value={groupId === null ? "" : String(groupId)}
              onChange={(event) => setGroupId(event.target.value === "" ? null : Number(event.target.value))}
              className="h-full appearance-none rounded-lg border border-slate-200 bg-white py-2 pl-3 pr-8 text-sm"
            >
              <option value="">选择分组</option>
              {(groups ?? []).map((group) => (
                <option key={group.id} value={String(group.id)}>
                  {group.name}
                </option>
              ))}
            </select>
            <ChevronDown className="pointer-events-none absolute right-2 top-1/2 size-4 -translate-y-1/2 text-slate-400" aria-hidden="true" />
          </span>
          <button type="button" disabled={creating || !name.trim()} onClick={() => void create()} className={primaryButtonLook}>
            {creating ? "创建中..." : "创建"}
          </button>
        </div>
        {error && (
          <p role="alert" className="text-sm text-red-600">
            {error}
          </p>
        )}
      </Card>
      <Card icon={KeyRound} title={`Key 列表（${apiKeyTotal}）`} className="sub2api-card">
        {apiKeys === null ? (
          <p className="text-sm text-slate-500">加载中...</p>
        ) : apiKeys.length === 0 ? (
          <p className="text-sm text-slate-500">暂无 API Key</p>
        ) : (
          <ul className="flex flex-col divide-y divide-slate-100">
            {apiKeys.map((key) => (
              <li key={key.id} aria-label={key.name} className="flex flex-wrap items-center gap-x-3 gap-y-2 py-3">
                <span className="font-medium">{key.name}</span>
                {typeof key.group_id === "number" && key.group_id !== 0 && (
                  <Badge tone="grey">{groupLabel(key.group_id, groups)}</Badge>
                )}
                <code className="min-w-0 flex-1 truncate text-sm text-slate-500">{maskKey(key.key)}</code>
                <span className="flex gap-2">
                  <button type="button" onClick={() => void copy(String(key.id), key.key)} className={buttonLook}>
                    {caption(String(key.id))}
                  </button>
                  <button type="button" disabled={deleting.current.has(key.id)} onClick={() => void remove(key)} className={dangerLook}>
                    删除
                  </button>
                </span>
              </li>
            ))}
          </ul>
        )}
      </Card>
    </div>
  );
}
