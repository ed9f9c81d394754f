import type { FormEvent, ReactNode } from "react";

export { Field, TextInput } from "../../components/FormField";
export const submitLook =
  "w-full rounded-lg bg-slate-950 px-4 py-2.5 text-sm font-medium text-white disabled:cursor-not-allowed disabled:opacity-60";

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
    <form onSubmit={onSubmit} className="auth-panel mx-auto flex w-full max-w-md flex-col gap-4 rounded-xl border border-slate-200 bg-white p-6">
      <div>
        <h2 className="text-lg font-semibold">{title}</h2>
        <p className="mt-1 text-sm text-slate-500">{line}</p>
      </div>
      {children}
    </form>
  );
}

export function ErrorLine({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <p role="alert" className="text-sm text-red-600">
      {text}
    </p>
  );
}
