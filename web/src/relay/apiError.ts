/** A failure reported by the relay service: its text form is "ApiError: {message}". */
export class ApiError extends Error {
  readonly status: number;
  /** The envelope's `code` when the relay reported the failure in an envelope. */
  readonly code?: unknown;

  constructor(message: string, status: number, code?: unknown) {
    super(message);
    this.name = "ApiError";
    this.status = status;
    if (code !== undefined) this.code = code;
  }

  // The standard form drops ": " when the message is empty; this one keeps it.
  override toString(): string {
    return `${this.name}: ${this.message}`;
  }
}

/**
 * Whether the relay refused what was asked (an envelope error or a 4xx answer), as opposed to a
 * transport failure or a server fault, which say nothing about the request itself.
 */
export function isRefusal(failure: unknown): boolean {
  if (!(failure instanceof ApiError)) return false;
  return failure.code !== undefined || (failure.status >= 400 && failure.status < 500);
}
