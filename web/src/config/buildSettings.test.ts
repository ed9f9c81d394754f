import { afterEach, describe, expect, it, vi } from "vitest";
import shellBuild from "../../../cmake/shell.cmake?raw";

// The native build's settings files, whose defaults the page's built-in values repeat.
const settingFiles = import.meta.glob<string>("../../../cmake/settings/*.cmake", {
  query: "?raw",
  import: "default",
  eager: true,
});

type Overrides = Record<string, string>;

/** The defaults of the native build's settings: `mireval_setting(NAME "default" "doc")`. */
function nativeDefaults(): Overrides {
  const defaults: Overrides = {};
  const setting = /mireval_setting\(\s*(\w+)\s+"((?:[^"\\]|\\.)*)"/g;
  for (const text of Object.values(settingFiles)) {
    for (const [, name, value] of text.matchAll(setting)) defaults[name] = value.replace(/\\(.)/g, "$1");
  }
  return defaults;
}

/** The settings that the native build hands over to the page build (cmake/shell.cmake). */
function handedOver(): string[] {
  const list = /foreach\(name IN ITEMS ([^)]*)\)\s*if\(DEFINED \$\{name\}\)/.exec(shellBuild);
  return list ? list[1].split(/\s+/).filter(Boolean) : [];
}

async function settingsWith(overrides: Overrides | undefined) {
  vi.resetModules();
  if (overrides) (globalThis as { __MIREVAL_PAGE_SETTINGS__?: Overrides }).__MIREVAL_PAGE_SETTINGS__ = overrides;
  return import("./buildSettings");
}

afterEach(() => {
  delete (globalThis as { __MIREVAL_PAGE_SETTINGS__?: Overrides }).__MIREVAL_PAGE_SETTINGS__;
});

describe("build settings", () => {
  it("uses the built-in values when the native side hands over none", async () => {
    const settings = await settingsWith(undefined);
    expect(settings.RELAY_BASE_URL).toBe("https://relay.example.com/");
    expect(settings.AGENT_SERVICE_URL).toBe("https://agent.example.com");
    expect(settings.NPM_MIRRORS[0]).toBe("https://registry.npmmirror.com");
    expect(settings.MAIL_DOMAINS).toHaveLength(5);
    expect(settings.MAIL_DOMAINS.every((domain) => domain.startsWith("@"))).toBe(true);
    expect(settings.DEFAULT_AGENT_MODELS).toEqual({
      claude: "claude-opus-5",
      codex: "gpt-5.6-sol",
      image: "gpt-image-2",
    });
  });

  it("prefers the values handed over for this run, with the same rules", async () => {
    const settings = await settingsWith({
      RELAY_BASE_URL: "https://127.0.0.1:4431",
      AGENT_SERVICE_URL: "https://127.0.0.1:4432",
      SHOP_URL: "https://127.0.0.1:4433/shop/",
      PYPI_INDEX_MIRRORS: " https://127.0.0.1:1/simple ; ;https://127.0.0.1:2/simple",
      MAIL_DOMAINS: "@Example.test;qq.com",
      DEFAULT_AGENT_MODELS: "codex = gpt-test ;unknown=x;image=",
    });
    expect(settings.MAIL_DOMAINS).toEqual(["@example.test", "@qq.com"]);
    expect(settings.DEFAULT_AGENT_MODELS).toEqual({ claude: "claude-opus-5", codex: "gpt-test", image: "gpt-image-2" });
    expect(settings.RELAY_BASE_URL).toBe("https://127.0.0.1:4431/");
    expect(settings.AGENT_SERVICE_URL).toBe("https://127.0.0.1:4432");
    expect(settings.SHOP_URL).toBe("https://127.0.0.1:4433/shop");
    expect(settings.PYPI_MIRRORS).toEqual(["https://127.0.0.1:1/simple", "https://127.0.0.1:2/simple"]);
    // Settings that were not handed over keep their built-in values.
    expect(settings.NPM_MIRRORS[0]).toBe("https://registry.npmmirror.com");
  });

  it("has built in the native build's defaults of every setting handed over", async () => {
    const defaults = nativeDefaults();
    const names = handedOver().filter((name) => name in defaults);
    expect(names).toEqual(expect.arrayContaining(["NPM_REGISTRY_MIRRORS", "PYPI_INDEX_MIRRORS", "RELAY_BASE_URL"]));
    const builtIn = { ...(await settingsWith(undefined)) };
    for (const name of names) {
      // Read through the page's own rules, the native default gives the built-in value...
      expect({ ...(await settingsWith({ [name]: defaults[name] })) }, name).toEqual(builtIn);
      // ...and the page reads the setting at all.
      expect({ ...(await settingsWith({ [name]: "https://other.test/a;https://other.test/b" })) }, name).not.toEqual(
        builtIn,
      );
    }
  });
});
