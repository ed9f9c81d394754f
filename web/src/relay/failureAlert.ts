const member = (failure: unknown, name: string): unknown =>
  typeof failure === "object" && failure !== null ? (failure as Record<string, unknown>)[name] : undefined;

/** The lines of a failure alert: "message: ..." always, then name, status, code and stack where present. */
export function describeFailure(failure: unknown): string {
  const message = member(failure, "message");
  const lines = [`message: ${typeof message === "string" && message ? message : String(failure)}`];
  for (const name of ["name", "status", "code", "stack"]) {
    const value = member(failure, name);
    if (value !== undefined && value !== null && value !== "") lines.push(`${name}: ${String(value)}`);
  }
  return lines.join("\n");
}

/** An alert with the title, an empty line and the failure; the page does not wait for it. */
export function showFailureAlert(title: string, failure: unknown): void {
  window.alert(`${title}\n\n${describeFailure(failure)}`);
}
