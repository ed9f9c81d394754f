// Settings of the build that the page uses. The native build hands them over from its CMake
// cache as VITE_<NAME> variables when it builds the page; a plain build and the tests get the
// same placeholders as the native defaults. Lists are separated by ";" (CMake's list form).
// A test build's native side may hand over values for one run before this script loads
// (__MIREVAL_PAGE_SETTINGS__, name -> text); they win over the values built in.
const builtIn = import.meta.env as unknown as Record<string, string | undefined>;
const handedOver: Record<string, string | undefined> =
  (globalThis as { __MIREVAL_PAGE_SETTINGS__?: Record<string, string> }).__MIREVAL_PAGE_SETTINGS__ ?? {};

/** The raw text of one setting (its name without the VITE_ prefix), or undefined. */
function setting(name: string): string | undefined {
  return handedOver[name] ?? builtIn[`VITE_${name}`];
}

function text(value: string | undefined, fallback: string): string {
  const trimmed = value?.trim();
  return trimmed ? trimmed : fallback;
}

function list(value: string | undefined, fallback: readonly string[]): readonly string[] {
  const entries = (value ?? "")
    .split(";")
    .map((entry) => entry.trim())
    .filter(Boolean);
  return entries.length ? entries : fallback;
}

const withTrailingSlash = (url: string) => url.replace(/\/*$/, "/");

/** Root of the relay service, kept with one trailing "/". */
export const RELAY_BASE_URL = withTrailingSlash(text(setting("RELAY_BASE_URL"), "https://relay.example.com"));

/** Origin of the agent service ("/api/config", "/api/skills"). */
export const AGENT_SERVICE_URL = text(setting("AGENT_SERVICE_URL"), "https://agent.example.com");

/** Origin of the shop site, without a trailing "/". */
export const SHOP_URL = text(setting("SHOP_URL"), "https://shop.example.com").replace(/\/+$/, "");

/** The public mail domains of the register forms, each with its leading "@"; the first is the default. */
export const MAIL_DOMAINS = list(setting("MAIL_DOMAINS"), [
  "@qq.com",
  "@163.com",
  "@126.com",
  "@gmail.com",
  "@outlook.com",
]).map((domain) => (domain.startsWith("@") ? domain : `@${domain}`).toLowerCase());

export type AgentRowId = "claude" | "codex" | "image";

/** The model of each agent row when the agent service names none ("claude=...;codex=...;image=..."). */
export const DEFAULT_AGENT_MODELS: Readonly<Record<AgentRowId, string>> = (() => {
  const models: Record<AgentRowId, string> = { claude: "claude-opus-5", codex: "gpt-5.6-sol", image: "gpt-image-2" };
  for (const entry of list(setting("DEFAULT_AGENT_MODELS"), [])) {
    const [name, ...rest] = entry.split("=");
    const model = rest.join("=").trim();
    if (name.trim() in models && model) models[name.trim() as AgentRowId] = model;
  }
  return Object.freeze(models);
})();

/** The domestic npm registries, in the order the installer tries them. */
export const NPM_MIRRORS = list(setting("NPM_REGISTRY_MIRRORS"), [
  "https://registry.npmmirror.com",
  "https://mirrors.cloud.tencent.com/npm/",
  "https://repo.huaweicloud.com/repository/npm/",
]);

/** The domestic PyPI indexes, in the order the installer tries them. */
export const PYPI_MIRRORS = list(setting("PYPI_INDEX_MIRRORS"), [
  "https://pypi.tuna.tsinghua.edu.cn/simple",
  "https://mirrors.aliyun.com/pypi/simple/",
  "https://pypi.mirrors.ustc.edu.cn/simple/",
]);

/** The official PyPI index, the mirror dialog's "官方（国外）" choice. */
export const PYPI_OFFICIAL_INDEX = text(setting("PYPI_OFFICIAL_INDEX"), "https://pypi.org/simple");
