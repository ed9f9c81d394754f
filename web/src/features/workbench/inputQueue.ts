import { writeTerminalInput } from "../../lib/terminalInput";

/**
 * One view's input, sent strictly in order: each input (a keystroke, a paste, a drop) waits
 * until the pieces of the one before have been sent. A rejection ends only its own input.
 */
export function terminalInputQueue(id: number): (text: string) => void {
  let tail: Promise<void> = Promise.resolve();
  return (text) => {
    tail = tail.then(() => writeTerminalInput(id, text)).catch(() => {});
  };
}
