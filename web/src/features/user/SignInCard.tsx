import { useState, type FormEvent } from "react";
import { errorText } from "../../bridge";
import { Field, TextInput } from "../../components/FormField";
import { MAIL_DOMAINS } from "../../config/buildSettings";
import {
  RelayApiClient,
  composeRegisterEmail,
  showFailureAlert,
  UNLISTED_DOMAIN_HINT,
  registerNameUsable,
  useAuthStore,
  useRelayAccountStore,
  useVerifyCode,
  verifyCodeInput,
  type RelaySignIn,
} from "../../relay";
import { RegisterEmailField } from "../../components/RegisterEmailField";
import { userNameFromEmail } from "./agentRows";

export type FormMode = "login" | "register";

/**
 * The sign-in form's state. It lives in the page rather than in the card, so the e-mail fields
 * survive a sign-in and a sign-out while the page is shown.
 */
export function useSignInForm() {
  const [mode, setModeValue] = useState<FormMode>("login");
  const [loginEmail, setLoginEmail] = useState("");
  const [registerName, setRegisterName] = useState("");
  const [registerDomain, setRegisterDomain] = useState(MAIL_DOMAINS[0]);
  const [password, setPassword] = useState("");
  const [confirmPassword, setConfirmPassword] = useState("");
  const [verifyCode, setVerifyCodeValue] = useState("");
  const [affCode, setAffCode] = useState("");
  const [submitting, setSubmitting] = useState(false);
  const [formError, setFormError] = useState<string | null>(null);
  const code = useVerifyCode(setFormError);
  const hint = code.sentNotice;
  const setHint = code.setSentNotice;

  const setMode = (next: FormMode) => {
    setModeValue(next);
    setFormError(null);
    setHint(null);
  };

  const setRegisterEmail = (name: string, domain: string) => {
    setRegisterName(name);
    setRegisterDomain(domain);
  };

  const setVerifyCode = (text: string) => setVerifyCodeValue(verifyCodeInput(text));

  const canSendCode = code.canSend(registerName);

  const sendCode = () => code.send(composeRegisterEmail(registerName, registerDomain));

  const signIn = (): Promise<RelaySignIn> => {
    if (mode === "login") return RelayApiClient.login(loginEmail, password);
    const email = composeRegisterEmail(registerName, registerDomain);
    return RelayApiClient.register({ email, password, username: userNameFromEmail(email), verifyCode, affCode });
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setSubmitting(true);
    setFormError(null);
    const registerProblem = !registerNameUsable(registerName)
      ? UNLISTED_DOMAIN_HINT
      : password !== confirmPassword
        ? "两次输入的密码不一致"
        : null;
    if (mode === "register" && registerProblem) {
      setFormError(registerProblem);
      setSubmitting(false);
      return;
    }
    try {
      const answer = await signIn();
      useAuthStore.getState().setAuth(answer.access_token, answer.refresh_token, answer.user, answer.expires_in);
      setPassword("");
      setConfirmPassword("");
      setVerifyCodeValue("");
      setAffCode("");
      setHint(null);
      const account = useRelayAccountStore.getState();
      await Promise.all([
        account.refreshProfile(),
        account.refreshAffiliate(),
        account.refreshStats(),
        account.refreshKeys(),
        account.refreshModelsByKey(),
      ]);
    } catch (failure) {
      showFailureAlert(mode === "login" ? "登录失败" : "注册失败", failure);
      setFormError(errorText(failure));
    }
    setSubmitting(false);
  };

  return {
    mode,
    setMode,
    loginEmail,
    setLoginEmail,
    registerName,
    registerDomain,
    setRegisterEmail,
    password,
    setPassword,
    confirmPassword,
    setConfirmPassword,
    verifyCode,
    setVerifyCode,
    affCode,
    setAffCode,
    submitting,
    sendCaption: code.caption,
    canSendCode,
    hint,
    formError,
    sendCode,
    submit,
  };
}

export type SignInForm = ReturnType<typeof useSignInForm>;

function Tab({ active, onClick, children }: { active: boolean; onClick: () => void; children: string }) {
  const look = active ? "bg-white text-emerald-700 shadow-sm" : "text-slate-500 hover:text-slate-700";
  return (
    <button type="button" role="tab" aria-selected={active} onClick={onClick} className={`flex-1 rounded-md px-4 py-2 text-sm font-medium ${look}`}>
      {children}
    </button>
  );
}

function submitCaption(form: SignInForm): string {
  if (form.mode === "login") return form.submitting ? "登录中..." : "登录";
  return form.submitting ? "注册中..." : "注册并登录";
}

/** The log-in and registration card of a signed-out page. */
export function SignInCard({ form }: { form: SignInForm }) {
  const register = form.mode === "register";
  return (
    <form onSubmit={form.submit} className="auth-panel mx-auto w-full max-w-md space-y-4 rounded-xl border border-slate-200 bg-white p-6">
      <div role="tablist" className="flex gap-1 rounded-lg bg-slate-100 p-1">
        <Tab active={!register} onClick={() => form.setMode("login")}>
          登录
        </Tab>
        <Tab active={register} onClick={() => form.setMode("register")}>
          注册
        </Tab>
      </div>

      {register ? (
        <>
          <RegisterEmailField id="register-name" label="邮箱" name={form.registerName} domain={form.registerDomain} onChange={form.setRegisterEmail} />
          <Field id="verify-code" label="邮箱验证码">
            <div className="flex gap-2">
              <TextInput
                id="verify-code"
                required
                inputMode="numeric"
                autoComplete="one-time-code"
                value={form.verifyCode}
                onText={form.setVerifyCode}
                className="flex-1"
              />
              <button
                type="button"
                disabled={!form.canSendCode}
                onClick={() => void form.sendCode()}
                className="shrink-0 rounded-lg border border-slate-200 bg-white px-3 py-2 text-sm font-medium disabled:opacity-60"
              >
                {form.sendCaption}
              </button>
            </div>
            {form.hint && <p className="mt-1 text-sm text-emerald-600">{form.hint}</p>}
          </Field>
        </>
      ) : (
        <Field id="login-email" label="邮箱">
          <TextInput id="login-email" type="email" required autoComplete="username" value={form.loginEmail} onText={form.setLoginEmail} />
        </Field>
      )}

      <Field id="password" label="密码">
        <TextInput
          id="password"
          type="password"
          required
          autoComplete={register ? "new-password" : "current-password"}
          value={form.password}
          onText={form.setPassword}
        />
      </Field>

      {register && (
        <>
          <Field id="confirm-password" label="确认密码">
            <TextInput id="confirm-password" type="password" required autoComplete="new-password" value={form.confirmPassword} onText={form.setConfirmPassword} />
          </Field>
          <Field id="aff-code" label="邀请码" note="可不填写">
            <TextInput id="aff-code" placeholder="没有邀请码可留空" value={form.affCode} onText={form.setAffCode} />
          </Field>
        </>
      )}

      <button
        type="submit"
        disabled={form.submitting}
        className="w-full rounded-lg bg-slate-950 px-4 py-2.5 text-sm font-medium text-white disabled:opacity-60"
      >
        {submitCaption(form)}
      </button>
      {form.formError && (
        <p role="alert" className="text-sm text-red-600">
          {form.formError}
        </p>
      )}
    </form>
  );
}
