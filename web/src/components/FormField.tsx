import type { InputHTMLAttributes, ReactNode } from "react";

export const fieldLook = "w-full min-w-0 rounded-lg border border-slate-200 bg-white px-3 py-2 text-sm outline-none";

/** A labelled field; `children` is the input with whatever stands beside it. */
export function Field({
  id,
  label,
  note,
  children,
}: {
  id: string;
  label: string;
  note?: string;
  children: ReactNode;
}) {
  return (
    <div>
      <label htmlFor={id} className="mb-1 block text-sm font-medium text-slate-700">
        {label}
        {note && <span className="ml-1 text-xs font-normal text-slate-400">{note}</span>}
      </label>
      {children}
    </div>
  );
}

type TextInputProps = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange"> & {
  value: string;
  onText: (text: string) => void;
};

export function TextInput({ value, onText, className = "", ...rest }: TextInputProps) {
  return (
    <input
      {...rest}
      value={value}
      onChange={(event) => onText(event.target.value)}
      className={`${fieldLook} ${className}`}
    />
  );
}
