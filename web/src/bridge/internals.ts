// The object that the window's injected script defines. It does the JSON encoding of calls and
// answers; everything else in the page reaches it through this folder only.
export interface MirevalInternals {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  transformCallback(fn: (value: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
}

declare global {
  interface Window {
    __MIREVAL_INTERNALS__?: MirevalInternals;
  }
}

export const BRIDGE_UNAVAILABLE = "The native bridge is not available in this window";

export function internals(): MirevalInternals | undefined {
  return window.__MIREVAL_INTERNALS__;
}
