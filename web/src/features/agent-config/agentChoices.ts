import { keyPrefix, type ModelEntry, type RelayKey } from "../../relay";

/** What the page chose for one agent: a key id in decimal and a model name, empty for none. */
export interface AgentSelection {
  apiKeyId: string;
  model: string;
}

export const emptySelection: AgentSelection = { apiKeyId: "", model: "" };

export interface Choice {
  value: string;
  text: string;
}

/** A list's entry for "nothing chosen", its entries and whether it can be used. */
export interface ChoiceList {
  placeholder: string;
  choices: Choice[];
  disabled: boolean;
}

export function keyChoices(token: string | null, apiKeys: RelayKey[] | null): ChoiceList {
  const keys = apiKeys ?? [];
  const placeholder = !token ? "请先登录" : keys.length === 0 ? "暂无可用 Key，请先创建" : "选择 API Key";
  return {
    placeholder,
    choices: keys.map((key) => ({ value: String(key.id), text: `${key.name} (${keyPrefix(key.key)})` })),
    disabled: !token || keys.length === 0,
  };
}

export function modelChoices(
  token: string | null,
  apiKeyId: string,
  modelsByKey: Record<string, ModelEntry[]>,
): ChoiceList {
  const models = apiKeyId ? modelsByKey[apiKeyId] : undefined;
  let placeholder = "选择模型";
  if (!token) placeholder = "请先登录";
  else if (!apiKeyId) placeholder = "请先选择 API Key";
  else if (!models) placeholder = "模型缓存中...";
  else if (models.length === 0) placeholder = "暂无可用模型";
  return {
    placeholder,
    choices: (models ?? []).map((model) => ({ value: model.name, text: model.display_name || model.name })),
    disabled: !token || !models || models.length === 0,
  };
}

/** Choosing a key takes its model when it has exactly one; the first entry clears both. */
export function chooseKey(apiKeyId: string, modelsByKey: Record<string, ModelEntry[]>): AgentSelection {
  if (!apiKeyId) return emptySelection;
  const models = modelsByKey[apiKeyId];
  return { apiKeyId, model: models?.length === 1 ? models[0].name : "" };
}
