import { invoke } from "./core";

/** The application's version text. */
export const getVersion = () => invoke<string>("plugin:app|version", {});
