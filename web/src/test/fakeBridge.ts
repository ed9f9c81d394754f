// A stand-in for the window's injected bridge object: records every call (arguments as the
// JSON text would carry them), answers through per-command handlers, and delivers events to
// the registrations made with "plugin:event|listen".
import type { MirevalInternals } from "../bridge/internals";

export type Handler = (args: Record<string, unknown>) => unknown;

export interface RecordedCall {
  cmd: string;
  args: Record<string, unknown>;
}

interface Registration {
  event: string;
  target: unknown;
  handler: number;
  eventId: number;
}

export class FakeBridge implements MirevalInternals {
  readonly calls: RecordedCall[] = [];
  readonly handlers = new Map<string, Handler>();
  readonly registrations = new Map<number, Registration>();
  private readonly callbacks = new Map<number, (value: unknown) => void>();
  private nextId = 1;

  constructor() {
    this.handlers.set("plugin:event|listen", (args) => {
      const eventId = this.nextId++;
      this.registrations.set(eventId, { ...(args as Omit<Registration, "eventId">), eventId });
      return eventId;
    });
    this.handlers.set("plugin:event|unlisten", (args) => {
      this.registrations.delete(args.eventId as number);
      return null;
    });
  }

  /** Answers `cmd` with `answer`: a value, or a function of the arguments that may throw or return a promise. */
  on(cmd: string, answer: Handler): this;
  on(cmd: string, answer: unknown): this;
  on(cmd: string, answer: unknown): this {
    this.handlers.set(cmd, typeof answer === "function" ? (answer as Handler) : () => answer);
    return this;
  }

  callsOf(cmd: string): Record<string, unknown>[] {
    return this.calls.filter((call) => call.cmd === cmd).map((call) => call.args);
  }

  async invoke(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    const sent = JSON.parse(JSON.stringify(args)) as Record<string, unknown>;
    this.calls.push({ cmd, args: sent });
    const handler = this.handlers.get(cmd);
    if (!handler) throw `Command ${cmd} not found`;
    return await handler(sent);
  }

  transformCallback(fn: (value: unknown) => void, once = false): number {
    const id = this.nextId++;
    this.callbacks.set(id, (value) => {
      if (once) this.callbacks.delete(id);
      fn(value);
    });
    return id;
  }

  unregisterCallback(id: number): void {
    this.callbacks.delete(id);
  }

  /** Delivers one value to a callback id, as the native side's batches do; unknown ids are ignored. */
  deliver(id: number, value: unknown): void {
    this.callbacks.get(id)?.(value);
  }

  /** Emits a native event to every registration of that name. */
  emit(event: string, payload: unknown): void {
    for (const registration of [...this.registrations.values()]) {
      if (registration.event === event) {
        this.deliver(registration.handler, { event, id: registration.eventId, payload });
      }
    }
  }

  get callbackCount(): number {
    return this.callbacks.size;
  }
}

/** Installs a fresh fake as window.__MIREVAL_INTERNALS__ and returns it. */
export function installFakeBridge(): FakeBridge {
  const fake = new FakeBridge();
  window.__MIREVAL_INTERNALS__ = fake;
  return fake;
}
