// The page's only way to the native side.
export { invoke, listen, Channel, errorText, type NativeEvent, type Unlisten } from "./core";
export * from "./commands";
export type * from "./types";
export { softwareIds } from "./types";
export * as app from "./app";
export * as clipboard from "./clipboard";
export * as dialog from "./dialog";
export * as dragDrop from "./dragDrop";
export * as http from "./http";
export * as process from "./process";
export * as shell from "./shell";
export * as terminalViews from "./terminalViews";
export * as updater from "./updater";
