import { Hint } from "./Hint";
import { Field, TextInput } from "./FormField";

const sendLook =
  "shrink-0 whitespace-nowrap rounded-lg border border-slate-200 bg-white px-3 py-2 text-sm font-medium disabled:cursor-not-allowed disabled:opacity-60";

/** The e-mail verification code of a register form: the code, the button that asks for one, and the line once one is sent. */
export function VerifyCodeField({
  id,
  value,
  onText,
  sendCaption,
  canSend,
  onSend,
  sentNotice,
}: {
  id: string;
  value: string;
  onText: (text: string) => void;
  sendCaption: string;
  canSend: boolean;
  onSend: () => void;
  sentNotice: string | null;
}) {
  return (
    <Field id={id} label="邮箱验证码">
      <div className="flex gap-2">
        <TextInput
          id={id}
          required
          inputMode="numeric"
          autoComplete="one-time-code"
          value={value}
          onText={onText}
          className="flex-1"
        />
        <button type="button" disabled={!canSend} onClick={onSend} className={sendLook}>
          {sendCaption}
        </button>
      </div>
      {sentNotice && <Hint tone="green">{sentNotice}</Hint>}
    </Field>
  );
}
