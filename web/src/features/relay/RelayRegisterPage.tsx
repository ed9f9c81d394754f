import { useRef, useState, type FormEvent } from "react";
import { Navigate, useNavigate } from "react-router";
import { errorText } from "../../bridge";
import { MAIL_DOMAINS } from "../../config/buildSettings";
import {
  RelayApiClient,
  composeRegisterEmail,
  showFailureAlert,
  UNLISTED_DOMAIN_HINT,
  registerNameUsable,
  useAuthStore,
  useVerifyCode,
  verifyCodeInput,
} from "../../relay";
import { RegisterEmailField } from "../../components/RegisterEmailField";
import { userNameFromEmail } from "../user/agentRows";
import { AuthForm, ErrorLine, Field, TextInput, submitLook } from "./AuthForm";
import { ACCOUNT_PATH } from "./RelayLoginPage";

/** Registration with an e-mail verification code; signed in already, it hands over to the account page. */
export function RelayRegisterPage() {
  const token = useAuthStore((state) => state.token);
  const navigate = useNavigate();
  const [localPart, setLocalPart] = useState("");
  const [domain, setDomain] = useState(MAIL_DOMAINS[0]);
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [verifyCode, setVerifyCode] = useState("");
  const [affCode, setAffCode] = useState("");
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const code = useVerifyCode(setError);
  // Set by its own registration, which moves on by itself as a new history entry.
  const signedInHere = useRef(false);

  if (token && !signedInHere.current) return <Navigate to={ACCOUNT_PATH} replace />;

  const email = () => composeRegisterEmail(localPart, domain);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!registerNameUsable(localPart)) {
      setError(UNLISTED_DOMAIN_HINT);
      return;
    }
    if (password !== confirmation) {
      setError("两次输入的密码不一致");
      return;
    }
    setSubmitting(true);
    setError(null);
    try {
      const address = email();
      const answer = await RelayApiClient.register({
        email: address,
        password,
        username: userNameFromEmail(address),
        verifyCode,
        affCode,
      });
      signedInHere.current = true;
      useAuthStore.getState().setAuth(answer.access_token, answer.refresh_token, answer.user, answer.expires_in);
      navigate(ACCOUNT_PATH);
    } catch (failure) {
      showFailureAlert("注册失败", failure);
      setError(errorText(failure));
    }
    setSubmitting(false);
  };

  return (
    <AuthForm title="注册账户" line="邮箱会自动生成账户名称，密码需要确认一次。" onSubmit={(event) => void submit(event)}>
      <RegisterEmailField
        id="relay-register-name"
        label="邮箱："
        name={localPart}
        domain={domain}
        onChange={(name, chosen) => {
          setLocalPart(name);
          setDomain(chosen);
        }}
      />
      <Field id="relay-register-code" label="邮箱验证码">
        <div className="flex gap-2">
          <TextInput
            id="relay-register-code"
            required
            inputMode="numeric"
            autoComplete="one-time-code"
            value={verifyCode}
            onText={(text) => setVerifyCode(verifyCodeInput(text))}
            className="flex-1"
          />
          <button
            type="button"
            disabled={!code.canSend(localPart)}
            onClick={() => void code.send(email())}
            className="shrink-0 whitespace-nowrap rounded-lg border border-slate-200 bg-white px-3 py-2 text-sm font-medium disabled:cursor-not-allowed disabled:opacity-60"
          >
            {code.caption}
          </button>
        </div>
        {code.sentNotice && <p className="mt-1 text-sm text-emerald-600">{code.sentNotice}</p>}
      </Field>
      <Field id="relay-register-password" label="密码：">
        <TextInput id="relay-register-password" type="password" required autoComplete="new-password" value={password} onText={setPassword} />
      </Field>
      <Field id="relay-register-confirm" label="确认：">
        <TextInput
          id="relay-register-confirm"
          type="password"
          required
          autoComplete="new-password"
          value={confirmation}
          onText={setConfirmation}
        />
      </Field>
      <Field id="relay-register-aff" label="邀请码" note="可不填写">
        <TextInput id="relay-register-aff" placeholder="没有邀请码可留空" value={affCode} onText={setAffCode} />
      </Field>
      <button type="submit" disabled={submitting} className={submitLook}>
        {submitting ? "注册中..." : "注册"}
      </button>
      <ErrorLine text={error} />
    </AuthForm>
  );
}
