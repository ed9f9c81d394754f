import type { ButtonHTMLAttributes } from "react";

/** The plain button of the cards: white with a border. */
export const buttonLook =
  "inline-flex items-center justify-center gap-1.5 whitespace-nowrap rounded-lg border border-slate-200 bg-white px-3 py-1.5 text-sm font-medium disabled:opacity-60";
/** The card button of the main action: filled dark. */
export const primaryButtonLook =
  "inline-flex items-center justify-center gap-1.5 whitespace-nowrap rounded-lg bg-slate-950 px-3 py-1.5 text-sm font-medium text-white disabled:opacity-60";
/** The full-width submit button of a form. */
export const submitButtonLook =
  "w-full rounded-lg bg-slate-950 px-4 py-2.5 text-sm font-medium text-white disabled:cursor-not-allowed disabled:opacity-60";

const looks = { plain: buttonLook, primary: primaryButtonLook } as const;

type ButtonProps = ButtonHTMLAttributes<HTMLButtonElement> & { look?: keyof typeof looks };

/** A card's button, of type "button" unless told otherwise; `className` adds to its look. */
export function Button({ look = "plain", type = "button", className, ...rest }: ButtonProps) {
  return <button {...rest} type={type} className={className ? `${looks[look]} ${className}` : looks[look]} />;
}
