import { invoke } from "./core";

/** Opens an address in the system browser. */
export const openUrl = (path: string) => invoke<null>("plugin:shell|open", { path });
