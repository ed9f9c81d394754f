import { BRIDGE_UNAVAILABLE, internals } from "./internals";

/**
 * Calls a native command (or "plugin:{plugin}|{command}") with one argument object. Members
 * that are undefined are left out; a rejection is the native error value, for the application's
 * commands a plain text.
 */
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = internals();
  if (!bridge) throw BRIDGE_UNAVAILABLE;
  return (await bridge.invoke(cmd, args)) as T;
}

/** An ordered stream of messages for one call; travels in an argument object as its id. */
export class Channel<T> {
  readonly id: number;
  onmessage: (message: T) => void = () => {};

  constructor() {
    const bridge = internals();
    if (!bridge) throw BRIDGE_UNAVAILABLE;
    this.id = bridge.transformCallback((message) => this.onmessage(message as T));
  }

  /** Forgets the callback; messages sent afterwards are dropped. */
  close(): void {
    internals()?.unregisterCallback(this.id);
  }

  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }
}

export interface NativeEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type ListenTarget = { kind: "Any" } | { kind: "Window"; label: string };

export type Unlisten = () => void;

/** Registers `handler` for `event` from `target`; resolves once the native side confirmed it. */
export async function listenTo<T>(
  event: string,
  target: ListenTarget,
  handler: (event: NativeEvent<T>) => void,
): Promise<Unlisten> {
  const bridge = internals();
  if (!bridge) throw BRIDGE_UNAVAILABLE;
  let active = true;
  const handlerId = bridge.transformCallback((value) => {
    if (active) handler(value as NativeEvent<T>);
  });
  let eventId: number;
  try {
    eventId = await invoke<number>("plugin:event|listen", { event, target, handler: handlerId });
  } catch (error) {
    bridge.unregisterCallback(handlerId);
    throw error;
  }
  return () => {
    if (!active) return;
    active = false;
    bridge.unregisterCallback(handlerId);
    // Unknown ids are no error on the native side; nothing else can fail that the caller could act on.
    invoke("plugin:event|unlisten", { event, eventId }).catch(() => {});
  };
}

/** Listens to every event of this exact name, whatever window or source sends it. */
export function listen<T>(event: string, handler: (event: NativeEvent<T>) => void): Promise<Unlisten> {
  return listenTo(event, { kind: "Any" }, handler);
}

/** The rejection of a call as the text that the pages show. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
