import { invoke } from "./core";

/** The native folder chooser: the chosen folder's path, or null when the dialog was cancelled. */
export const openDirectory = () =>
  invoke<string | null>("plugin:dialog|open", { options: { directory: true, multiple: false } });

/** Shows a native message dialog. */
export const message = (text: string) => invoke<null>("plugin:dialog|message", { message: text });

/**
 * Turns the page's alert calls into native message dialogs. The page goes on at once: nothing
 * waits for the dialog, and a failure to show it is dropped.
 */
export function routeAlertsToNativeDialog(target: Window = window): void {
  target.alert = (text?: unknown) => {
    message(text === undefined ? "" : String(text)).catch(() => {});
  };
}
