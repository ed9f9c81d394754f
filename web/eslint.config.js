// The page's lint: React's rules of hooks, and feature folders that meet only through their index.
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

// A path into another feature's folder past its index: "…/features/<name>/<file>".
const featureInternals = {
  regex: String.raw`(^|/)features/[^/]+/(?!index(\.tsx?)?$)[^/]+`,
  message: "Import another feature through its index (features/<name>), not its files.",
};
// From inside a feature, "../<other feature>/<file>".
const siblingFeatureInternals = {
  regex: String.raw`^\.\./[^./][^/]*/(?!index(\.tsx?)?$)[^/]+`,
  message: "Import another feature through its index (../<name>), not its files.",
};

export default tseslint.config(
  { ignores: ["dist/", "node_modules/"] },
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { parser: tseslint.parser },
    linterOptions: { reportUnusedDisableDirectives: "error" },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "no-restricted-imports": ["error", { patterns: [featureInternals] }],
    },
  },
  {
    files: ["src/features/**/*.{ts,tsx}"],
    rules: {
      "no-restricted-imports": ["error", { patterns: [featureInternals, siblingFeatureInternals] }],
    },
  },
);
