import { invoke } from "./core";

export const writeText = (text: string) => invoke<null>("plugin:clipboard-manager|write_text", { text });

export const readText = () => invoke<string>("plugin:clipboard-manager|read_text", {});
