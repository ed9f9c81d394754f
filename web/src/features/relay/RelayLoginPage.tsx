import { useState, type FormEvent } from "react";
import { Navigate, useNavigate } from "react-router";
import { submitButtonLook } from "../../components/Button";
import { EmailField } from "../../components/EmailField";
import { Field, TextInput } from "../../components/FormField";
import { ErrorLine } from "../../components/Notice";
import { useSignIn } from "../../relay";
import { AuthForm } from "./AuthForm";

export const ACCOUNT_PATH = "/sub2api/account";

/** Log-in with e-mail and password; signed in already, it hands over to the account page. */
export function RelayLoginPage() {
  const navigate = useNavigate();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const signIn = useSignIn();

  // Its own log-in moves on by itself, as a new history entry.
  if (signIn.signedInElsewhere) return <Navigate to={ACCOUNT_PATH} replace />;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void signIn.login(email, password, () => void navigate(ACCOUNT_PATH));
  };

  return (
    <AuthForm title="登录账户" line="使用邮箱和密码进入用户信息页面。" onSubmit={submit}>
      <EmailField id="relay-login-email" label="邮箱：" value={email} onText={setEmail} />
      <Field id="relay-login-password" label="密码：">
        <TextInput
          id="relay-login-password"
          type="password"
          required
          autoComplete="current-password"
          value={password}
          onText={setPassword}
        />
      </Field>
      <button type="submit" disabled={signIn.submitting} className={submitButtonLook}>
        {signIn.submitting ? "登录中..." : "登录"}
      </button>
      <ErrorLine text={signIn.error} />
    </AuthForm>
  );
}
