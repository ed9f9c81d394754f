import { useRef, useState, type FormEvent } from "react";
import { Navigate, useNavigate } from "react-router";
import { errorText } from "../../bridge";
import { RelayApiClient, showFailureAlert, useAuthStore } from "../../relay";
import { AuthForm, ErrorLine, Field, TextInput, submitLook } from "./AuthForm";

export const ACCOUNT_PATH = "/sub2api/account";

/** Log-in with e-mail and password; signed in already, it hands over to the account page. */
export function RelayLoginPage() {
  const token = useAuthStore((state) => state.token);
  const navigate = useNavigate();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Set by its own log-in, which moves on by itself as a new history entry.
  const signedInHere = useRef(false);

  if (token && !signedInHere.current) return <Navigate to={ACCOUNT_PATH} replace />;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    setError(null);
    try {
      const answer = await RelayApiClient.login(email, password);
      signedInHere.current = true;
      useAuthStore.getState().setAuth(answer.access_token, answer.refresh_token, answer.user, answer.expires_in);
      navigate(ACCOUNT_PATH);
    } catch (failure) {
      showFailureAlert("登录失败", failure);
      setError(errorText(failure));
    }
    setBusy(false);
  };

  return (
    <AuthForm title="登录账户" line="使用邮箱和密码进入用户信息页面。" onSubmit={(event) => void submit(event)}>
      <Field id="relay-login-email" label="邮箱：">
        <TextInput id="relay-login-email" type="email" required autoComplete="username" value={email} onText={setEmail} />
      </Field>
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
      <button type="submit" disabled={busy} className={submitLook}>
        {busy ? "登录中..." : "登录"}
      </button>
      <ErrorLine text={error} />
    </AuthForm>
  );
}
