// Internal calls of the terminal view, beside the application's commands: a view holds its
// session's output while it draws it (the native reader waits while the view is far behind)
// and acknowledges by chunk seq what its widget has parsed.
import { invoke } from "./core";

export const attachTerminalView = (id: number, view: number) => invoke<null>("attach_terminal_view", { id, view });

export const detachTerminalView = (id: number, view: number) => invoke<null>("detach_terminal_view", { id, view });

export const ackTerminalOutput = (id: number, view: number, seq: number) =>
  invoke<null>("ack_terminal_output", { id, view, seq });
