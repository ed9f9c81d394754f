import { writeTerminal } from "../bridge";

/** Most UTF-16 units that one write_terminal call carries. */
export const TERMINAL_INPUT_PIECE = 4096;

const isHighSurrogate = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

/**
 * Cuts text into pieces of at most 4,096 UTF-16 units without splitting a surrogate pair; an
 * unpaired surrogate counts as a character of one unit. Joining the pieces gives the text back.
 */
export function splitTerminalInput(text: string): string[] {
  if (text.length <= TERMINAL_INPUT_PIECE) return text ? [text] : [];
  const pieces: string[] = [];
  let start = 0;
  let i = 0;
  while (i < text.length) {
    const width = isHighSurrogate(text.charCodeAt(i)) && isLowSurrogate(text.charCodeAt(i + 1)) ? 2 : 1;
    if (i - start + width > TERMINAL_INPUT_PIECE) {
      pieces.push(text.slice(start, i));
      start = i;
    }
    i += width;
  }
  if (i > start) pieces.push(text.slice(start));
  return pieces;
}

/**
 * Sends text to a terminal piece by piece, each write waiting for the one before; the first
 * rejection stops the rest and rejects with that error text.
 */
export async function writeTerminalInput(id: number, text: string): Promise<void> {
  for (const piece of splitTerminalInput(text)) {
    await writeTerminal(id, piece);
  }
}

/** The path between double quotes, each double quote inside preceded by a backslash. */
export function quotePath(path: string): string {
  return `"${path.replaceAll('"', '\\"')}"`;
}

/** The quoted paths joined by one space, with one space after the last. */
export function quoteDroppedPaths(paths: readonly string[]): string {
  return paths.map((path) => `${quotePath(path)} `).join("");
}
