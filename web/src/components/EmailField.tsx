import { Field, TextInput } from "./FormField";

/** The e-mail of a log-in form: the web view refuses to submit it without a valid address. */
export function EmailField({
  id,
  label,
  value,
  onText,
}: {
  id: string;
  label: string;
  value: string;
  onText: (text: string) => void;
}) {
  return (
    <Field id={id} label={label}>
      <TextInput id={id} type="email" required autoComplete="username" value={value} onText={onText} />
    </Field>
  );
}
