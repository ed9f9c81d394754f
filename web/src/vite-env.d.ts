/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_RELAY_BASE_URL?: string;
  readonly VITE_AGENT_SERVICE_URL?: string;
  readonly VITE_SHOP_URL?: string;
  readonly VITE_NPM_REGISTRY_MIRRORS?: string;
  readonly VITE_PYPI_INDEX_MIRRORS?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
