import { Bot, ChevronDown, SlidersHorizontal } from "lucide-react";
import { useEffect, useState } from "react";
import { applyAgentConfig, clearAgentConfig, errorText } from "../../bridge";
import { NoticePanel, useNotice } from "../../components/Notice";
import { agentEntries, type AgentEntry } from "../../lib/agents";
import { useAppStore, useAuthStore, useRelayAccountStore } from "../../relay";
import { useEnvStore } from "../../stores/envStore";
import {
  chooseKey,
  emptySelection,
  keyChoices,
  modelChoices,
  type AgentSelection,
  type ChoiceList,
} from "./agentChoices";

const buttonBase =
  "inline-flex flex-1 items-center justify-center whitespace-nowrap rounded-lg px-4 py-2 text-sm font-medium disabled:cursor-not-allowed disabled:opacity-50";

/**
 * Points each installed agent at the relay with one of the user's keys and one of that key's
 * models, or removes that configuration. Choices always start empty: nothing is read back.
 */
export function AgentConfigPage() {
  const env = useEnvStore((state) => state.env);
  const probing = useEnvStore((state) => state.loading);
  const token = useAuthStore((state) => state.token);
  const baseUrl = useAppStore((state) => state.sub2apiBaseUrl);
  const apiKeys = useRelayAccountStore((state) => state.apiKeys);
  const modelsByKey = useRelayAccountStore((state) => state.modelsByKey);
  const [selections, setSelections] = useState<Record<string, AgentSelection>>({});
  const [busy, setBusy] = useState<string | null>(null);
  const { notice, showSuccess, showError } = useNotice();

  useEffect(() => {
    void useEnvStore.getState().ensureChecked();
  }, []);

  useEffect(() => {
    if (!token || !baseUrl) return;
    const account = useRelayAccountStore.getState();
    void account.ensureKeys();
    void account.ensureModelsByKey();
  }, [token, baseUrl]);

  const refresh = () => {
    const account = useRelayAccountStore.getState();
    void useEnvStore.getState().refresh();
    void account.ensureKeys();
    void account.refreshModelsByKey();
  };

  const select = (agent: string, selection: AgentSelection) =>
    setSelections((current) => ({ ...current, [agent]: selection }));

  const apply = async (entry: AgentEntry) => {
    const selection = selections[entry.key] ?? emptySelection;
    // The key is looked up now: the list may have changed since it was chosen.
    const record = useRelayAccountStore.getState().apiKeys?.find((key) => String(key.id) === selection.apiKeyId);
    if (!record) return showError("请选择一个 API Key");
    if (!selection.model) return showError("请选择一个模型");
    setBusy(entry.key);
    try {
      await applyAgentConfig(entry.key, record.key, selection.model);
      showSuccess(`${entry.label} 配置已应用`);
    } catch (error) {
      showError(errorText(error));
    }
    setBusy(null);
  };

  const clear = async (entry: AgentEntry) => {
    setBusy(entry.key);
    try {
      await clearAgentConfig(entry.key);
      showSuccess(`${entry.label} 配置已撤销`);
      setSelections(({ [entry.key]: _removed, ...rest }) => rest);
    } catch (error) {
      showError(errorText(error));
    }
    setBusy(null);
  };

  const installed = agentEntries.filter((entry) => env?.[entry.envKey]?.installed === true);
  return (
    <section className="flex flex-col gap-4">
      <div className="flex flex-wrap items-start justify-between gap-4 rounded-xl border border-slate-200 bg-white p-5">
        <div className="flex min-w-0 items-start gap-3">
          <span className="flex size-9 shrink-0 items-center justify-center rounded-lg bg-emerald-50 text-emerald-600">
            <SlidersHorizontal className="size-5" aria-hidden="true" />
          </span>
          <div className="min-w-0">
            <h1 className="text-xl font-semibold">Agent 配置</h1>
            <p className="mt-1 text-sm text-slate-500">为已安装的 Agent 配置 API Key 和模型</p>
          </div>
        </div>
        <button
          type="button"
          disabled={probing}
          onClick={refresh}
          className="rounded-lg border border-slate-200 bg-white px-3 py-1.5 text-sm font-medium hover:bg-slate-50 disabled:cursor-not-allowed disabled:opacity-50"
        >
          {probing ? "检测中..." : "刷新"}
        </button>
      </div>
      <NoticePanel notice={notice} />
      {!token && <Line text="请先登录用户信息以获取 API Key 和模型列表" />}
      {installed.length === 0 && <Line text="未检测到已安装的 Agent，请先在「Agent一键安装」页面安装" />}
      <div className="grid gap-4 md:grid-cols-2">
        {installed.map((entry) => {
          const selection = selections[entry.key] ?? emptySelection;
          const isBusy = busy === entry.key;
          return (
            <article
              key={entry.key}
              aria-label={entry.label}
              className="flex min-w-0 flex-col gap-4 rounded-xl border border-slate-200 bg-white p-5"
            >
              <div className="flex items-center gap-2">
                <Bot className="size-5 text-emerald-600" aria-hidden="true" />
                <h2 className="text-base font-semibold">{entry.label}</h2>
                <span className="rounded-full bg-emerald-50 px-2.5 py-0.5 text-xs font-medium text-emerald-700">
                  已安装
                </span>
              </div>
              <ChoiceField
                label="API Key"
                list={keyChoices(token, apiKeys)}
                value={selection.apiKeyId}
                onChoose={(apiKeyId) => select(entry.key, chooseKey(apiKeyId, modelsByKey))}
              />
              <ChoiceField
                label="模型"
                list={modelChoices(token, selection.apiKeyId, modelsByKey)}
                value={selection.model}
                onChoose={(model) => select(entry.key, { ...selection, model })}
              />
              <div className="flex gap-2">
                <button
                  type="button"
                  disabled={isBusy || !selection.apiKeyId || !selection.model}
                  onClick={() => void apply(entry)}
                  className={`${buttonBase} bg-slate-950 text-white`}
                >
                  {isBusy ? "应用中..." : "应用配置"}
                </button>
                <button
                  type="button"
                  disabled={isBusy}
                  onClick={() => void clear(entry)}
                  className={`${buttonBase} border border-slate-200 bg-white text-slate-700 hover:bg-slate-50`}
                >
                  撤销配置
                </button>
              </div>
            </article>
          );
        })}
      </div>
    </section>
  );
}

function Line({ text }: { text: string }) {
  return <p className="rounded-lg border border-amber-200 bg-amber-50 px-4 py-3 text-sm text-amber-700">{text}</p>;
}

function ChoiceField({
  label,
  list,
  value,
  onChoose,
}: {
  label: string;
  list: ChoiceList;
  value: string;
  onChoose: (value: string) => void;
}) {
  // A chosen value that the list no longer holds shows as the first entry.
  const shown = list.choices.some((choice) => choice.value === value) ? value : "";
  const shownText = list.choices.find((choice) => choice.value === shown)?.text;
  // A long model name is cut by the closed list: the whole name shows on hover.
  return (
    <label className="flex min-w-0 flex-col gap-1 text-sm font-medium text-slate-700">
      {label}
      <span className="relative min-w-0">
        <select
          value={shown}
          title={shownText}
          disabled={list.disabled}
          onChange={(event) => onChoose(event.target.value)}
          className="w-full appearance-none overflow-hidden text-ellipsis rounded-lg border border-slate-200 bg-white py-2 pl-3 pr-8 text-sm font-normal disabled:bg-slate-50 disabled:text-slate-400"
        >
          <option value="">{list.placeholder}</option>
          {list.choices.map((choice) => (
            <option key={choice.value} value={choice.value}>
              {choice.text}
            </option>
          ))}
        </select>
        <ChevronDown
          className="pointer-events-none absolute right-2 top-1/2 size-4 -translate-y-1/2 text-slate-400"
          aria-hidden="true"
        />
      </span>
    </label>
  );
}
