import type { FormEvent, ReactNode } from "react";

/** The card of the log-in and the registration form; Enter in a field submits it. */
export function AuthForm({
  title,
  line,
  onSubmit,
  children,
}: {
  title: string;
  line: string;
  onSubmit: (event: FormEvent) => void;
  children: ReactNode;
}) {
  return (
    <form
      onSubmit={onSubmit}
      className="auth-panel mx-auto flex w-full max-w-md flex-col gap-4 rounded-xl border border-slate-200 bg-white p-6"
    >
      <div>
        <h2 className="text-lg font-semibold">{title}</h2>
        <p className="mt-1 text-sm text-slate-500">{line}</p>
      </div>
      {children}
    </form>
  );
}
