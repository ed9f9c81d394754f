import { useState, type FormEvent } from "react";
import { submitButtonLook } from "../../components/Button";
import { EmailField } from "../../components/EmailField";
import { Field, TextInput } from "../../components/FormField";
import { ErrorLine } from "../../components/Notice";
import { RegisterEmailField } from "../../components/RegisterEmailField";
import { VerifyCodeField } from "../../components/VerifyCodeField";
import { useRegisterEmail, useRelayAccountStore, useSignIn, useVerifyCode } from "../../relay";

export type FormMode = "login" | "register";

/** Every load of the account page, started together after its own sign-in. */
const reloadAccount = () => {
  const account = useRelayAccountStore.getState();
  return Promise.all([
    account.refreshProfile(),
    account.refreshAffiliate(),
    account.refreshStats(),
    account.refreshKeys(),
    account.refreshModelsByKey(),
  ]);
};

/**
 * The sign-in form's state. It lives in the page rather than in the card, so the e-mail fields
 * survive a sign-in and a sign-out while the page is shown.
 */
export function useSignInForm() {
  const [mode, setModeValue] = useState<FormMode>("login");
  const [loginEmail, setLoginEmail] = useState("");
  const registerEmail = useRegisterEmail();
  const [password, setPassword] = useState("");
  const [confirmPassword, setConfirmPassword] = useState("");
  const [affCode, setAffCode] = useState("");
  const signIn = useSignIn();
  const code = useVerifyCode(signIn.setError);

  const setMode = (next: FormMode) => {
    setModeValue(next);
    signIn.setError(null);
    code.setSentNotice(null);
  };

  // The page stays: the password, codes and invitation are emptied, the e-mail kept, and the
  // account read afresh.
  const signedIn = () => {
    setPassword("");
    setConfirmPassword("");
    code.setValue("");
    setAffCode("");
    code.setSentNotice(null);
    return reloadAccount();
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (mode === "login") return signIn.login(loginEmail, password, signedIn);
    const fields = { email: registerEmail, password, confirmation: confirmPassword, verifyCode: code.value, affCode };
    return signIn.register(fields, signedIn);
  };

  return {
    mode,
    setMode,
    loginEmail,
    setLoginEmail,
    registerEmail,
    password,
    setPassword,
    confirmPassword,
    setConfirmPassword,
    code,
    affCode,
    setAffCode,
    submitting: signIn.submitting,
    formError: signIn.error,
    submit,
  };
}

export type SignInForm = ReturnType<typeof useSignInForm>;

function Tab({ active, onClick, children }: { active: boolean; onClick: () => void; children: string }) {
  const look = active ? "bg-white text-emerald-700 shadow-sm" : "text-slate-500 hover:text-slate-700";
  return (
    <button
      type="button"
      role="tab"
      aria-selected={active}
      onClick={onClick}
      className={`flex-1 rounded-md px-4 py-2 text-sm font-medium ${look}`}
    >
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
    <form
      onSubmit={(event) => void form.submit(event)}
      className="auth-panel mx-auto w-full max-w-md space-y-4 rounded-xl border border-slate-200 bg-white p-6"
    >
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
          <RegisterEmailField
            id="register-name"
            label="邮箱"
            name={form.registerEmail.name}
            domain={form.registerEmail.domain}
            onChange={form.registerEmail.change}
          />
          <VerifyCodeField
            id="verify-code"
            value={form.code.value}
            onText={form.code.setValue}
            sendCaption={form.code.caption}
            canSend={form.code.canSend(form.registerEmail.name)}
            onSend={() => void form.code.send(form.registerEmail.address())}
            sentNotice={form.code.sentNotice}
          />
        </>
      ) : (
        <EmailField id="login-email" label="邮箱" value={form.loginEmail} onText={form.setLoginEmail} />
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
            <TextInput
              id="confirm-password"
              type="password"
              required
              autoComplete="new-password"
              value={form.confirmPassword}
              onText={form.setConfirmPassword}
            />
          </Field>
          <Field id="aff-code" label="邀请码" note="可不填写">
            <TextInput id="aff-code" placeholder="没有邀请码可留空" value={form.affCode} onText={form.setAffCode} />
          </Field>
        </>
      )}

      <button type="submit" disabled={form.submitting} className={submitButtonLook}>
        {submitCaption(form)}
      </button>
      <ErrorLine text={form.formError} />
    </form>
  );
}
