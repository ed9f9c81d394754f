// The page's lint: React's rules of hooks, and the import rules between the page's folders: the
// shared folders import no feature and not app/, a feature does not import app/ (the shell puts
// the features together, never the other way round), a feature is imported from outside its
// folder only through its index, and no module imports itself through others. The import rules
// resolve each import to its file, so they see dynamic `import()`, re-exports and any way of
// spelling the path alike.
import { readdirSync } from "node:fs";
import { createTypeScriptImportResolver } from "eslint-import-resolver-typescript";
import importX from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

const web = import.meta.dirname;
const shared = ["bridge", "relay", "lib", "stores", "components", "config"];
const features = readdirSync(`${web}/src/features`, { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);

const sharedImportNoFeature = {
  target: shared.map((folder) => `src/${folder}`),
  from: ["src/features", "src/app"],
  message: "The shared folders import no feature and not app/.",
};
const featureImportsNoApp = {
  target: "src/features",
  from: "src/app",
  message: "A feature does not import app/: the shell imports the features.",
};
// Every file outside the feature's folder (the other features included) reaches it only
// through its index.
const throughIndex = (feature) => ({
  target: ["*", "src/*", "src/!(features)/**", `src/features/!(${feature})/**`],
  from: `src/features/${feature}`,
  except: ["index.ts"],
  message: `Import another feature through its index (features/${feature}), not its files.`,
});

export default tseslint.config(
  { ignores: ["dist/", "node_modules/"] },
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { parser: tseslint.parser },
    linterOptions: { reportUnusedDisableDirectives: "error" },
    plugins: { "react-hooks": reactHooks, "import-x": importX },
    // The cycle rule reads the imported modules too: with TypeScript's parser, and the resolver
    // that follows tsconfig.json as the compiler does.
    settings: {
      "import-x/extensions": [".ts", ".tsx"],
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import-x/resolver-next": [createTypeScriptImportResolver({ project: `${web}/tsconfig.json` })],
    },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "import-x/no-restricted-paths": [
        "error",
        { basePath: web, zones: [sharedImportNoFeature, featureImportsNoApp, ...features.map(throughIndex)] },
      ],
      // A package imports none of the page's modules, so no cycle passes through one.
      "import-x/no-cycle": ["error", { ignoreExternal: true }],
    },
  },
);
