/** A blocking OK/Cancel box; the answer decides whether the action goes on. */
export function confirmAction(message: string): boolean {
  return window.confirm(message);
}
