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
 * Whether the relay refused what was asked: an HTTP 4xx answer, or an envelope error in an
 * answer below 500. A transport failure or a 5xx answer (an error page or an envelope alike)
 * is a fault of the way there or of the server, which says nothing about the request itself.
 */
export function isRefusal(failure: unknown): boolean {
  if (!(failure instanceof ApiError)) return false;
  if (failure.status >= 500) return false;
  return failure.code !== undefined || failure.status >= 400;
}
