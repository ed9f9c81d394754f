import { ChevronDown } from "lucide-react";
import { MAIL_DOMAINS } from "../config/buildSettings";
import { UNLISTED_DOMAIN_HINT, registerNameUsable, splitEmailInput } from "../relay";
import { Field, TextInput } from "./FormField";
import { Hint } from "./Hint";

/**
 * The e-mail of a register form: the name field, which takes a whole typed or pasted address
 * apart, and the chooser of the mail domain beside it.
 */
export function RegisterEmailField({
  id,
  label,
  name,
  domain,
  onChange,
}: {
  id: string;
  label: string;
  name: string;
  domain: string;
  onChange: (name: string, domain: string) => void;
}) {
  const typeName = (text: string) => {
    const split = splitEmailInput(text, domain);
    onChange(split.name, split.domain);
  };
  const holdsDomain = name.trim() !== "" && !registerNameUsable(name);
  return (
    <Field id={id} label={label}>
      <div className="flex gap-2">
        <TextInput id={id} required autoComplete="username" value={name} onText={typeName} className="flex-1" />
        <div className="relative shrink-0">
          <select
            aria-label="邮箱域名"
            value={domain}
            onChange={(event) => onChange(name, event.target.value)}
            className="h-full appearance-none rounded-lg border border-slate-200 bg-white py-2 pl-3 pr-8 text-sm"
          >
            {MAIL_DOMAINS.map((entry) => (
              <option key={entry} value={entry}>
                {entry}
              </option>
            ))}
          </select>
          <ChevronDown
            className="pointer-events-none absolute right-2 top-1/2 size-4 -translate-y-1/2 text-slate-400"
            aria-hidden="true"
          />
        </div>
      </div>
      {holdsDomain && <Hint tone="amber">{UNLISTED_DOMAIN_HINT}</Hint>}
    </Field>
  );
}
