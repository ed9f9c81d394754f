import { ChevronDown, KeyRound, Plus } from "lucide-react";
import { useEffect, useState } from "react";
import { errorText } from "../../bridge";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Card } from "../../components/Card";
import { ErrorLine } from "../../components/Notice";
import { useCopyFeedback } from "../../components/useCopyFeedback";
import {
  maskKey,
  reloadRelayKeys,
  SIGNED_OUT_TEXT,
  useAuthStore,
  useKeyChanges,
  useRelayAccountStore,
  type RelayGroup,
  type RelayKey,
} from "../../relay";

const dangerLook =
  "inline-flex items-center justify-center whitespace-nowrap rounded-lg border border-red-200 bg-white px-3 py-1.5 text-sm font-medium text-red-600 disabled:cursor-not-allowed disabled:opacity-60";

/** After a deletion: the list, then, without waiting, each active key's models. */
async function reloadAfterDeletion() {
  const account = useRelayAccountStore.getState();
  await account.refreshKeys();
  void account.refreshModelsByKey();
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
  const signedIn = useAuthStore((state) => Boolean(state.token));
  const { copy, caption } = useCopyFeedback();
  const [name, setName] = useState("");
  const [chosenGroupId, setGroupId] = useState<number | null>(null);
  // A group chosen from a list that has since gone (a sign-out empties it) is no choice.
  const groupId = groups?.some((group) => group.id === chosenGroupId) ? chosenGroupId : null;
  // Without a group to choose, or a sign-in to create with, there is nothing to create.
  const canCreate = signedIn && (groups?.length ?? 0) > 0;
  const [error, setError] = useState<string | null>(null);
  const changes = useKeyChanges<"new">();
  const creating = changes.creating !== null;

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
    setError(null);
    // Once the relay has the key, the form is emptied before the list is read again.
    const created = () => {
      setName("");
      setGroupId(null);
      return reloadRelayKeys();
    };
    try {
      await changes.create("new", trimmed, groupId, created);
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  const remove = (key: RelayKey) =>
    changes.remove(key, reloadAfterDeletion).catch(() => {
      // A refused deletion leaves the list as it was.
    });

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
            <ChevronDown
              className="pointer-events-none absolute right-2 top-1/2 size-4 -translate-y-1/2 text-slate-400"
              aria-hidden="true"
            />
          </span>
          <Button look="primary" disabled={creating || !canCreate || !name.trim()} onClick={() => void create()}>
            {creating ? "创建中..." : "创建"}
          </Button>
        </div>
        <ErrorLine text={error} />
      </Card>
      <Card icon={KeyRound} title={`Key 列表（${apiKeyTotal}）`} className="sub2api-card">
        {!signedIn ? (
          <p className="text-sm text-slate-500">{SIGNED_OUT_TEXT}</p>
        ) : apiKeys === null ? (
          <p className="text-sm text-slate-500">加载中...</p>
        ) : apiKeys.length === 0 ? (
          <p className="text-sm text-slate-500">暂无 API Key</p>
        ) : (
          <ul className="flex flex-col divide-y divide-slate-100">
            {apiKeys.map((key) => (
              <li key={key.id} aria-label={key.name} className="flex flex-wrap items-center gap-x-3 gap-y-2 py-3">
                <span className="min-w-0 max-w-full truncate font-medium" title={key.name}>
                  {key.name}
                </span>
                {typeof key.group_id === "number" && key.group_id !== 0 && (
                  <Badge tone="grey">{groupLabel(key.group_id, groups)}</Badge>
                )}
                <code className="min-w-0 flex-1 truncate text-sm text-slate-500">{maskKey(key.key)}</code>
                <span className="flex gap-2">
                  <Button onClick={() => void copy(String(key.id), key.key)}>{caption(String(key.id))}</Button>
                  <button
                    type="button"
                    disabled={changes.deleting.has(key.id)}
                    onClick={() => void remove(key)}
                    className={dangerLook}
                  >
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
