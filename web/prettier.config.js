// The page's formatting: the line width and indent of the C++ sources (.clang-format) and of
// .editorconfig. `npm run format` applies it; `npm run format:check` is the check scripts/test runs.
export default {
  printWidth: 120,
  tabWidth: 2,
  useTabs: false,
};
