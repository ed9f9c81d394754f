import { useState, type FormEvent } from "react";
import { Navigate, useNavigate } from "react-router";
import { submitButtonLook } from "../../components/Button";
import { Field, TextInput } from "../../components/FormField";
import { ErrorLine } from "../../components/Notice";
import { RegisterEmailField } from "../../components/RegisterEmailField";
import { VerifyCodeField } from "../../components/VerifyCodeField";
import { useRegisterEmail, useSignIn, useVerifyCode } from "../../relay";
import { AuthForm } from "./AuthForm";
import { ACCOUNT_PATH } from "./RelayLoginPage";

/** Registration with an e-mail verification code; signed in already, it hands over to the account page. */
export function RelayRegisterPage() {
  const navigate = useNavigate();
  const email = useRegisterEmail();
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [affCode, setAffCode] = useState("");
  const signIn = useSignIn();
  const code = useVerifyCode(signIn.setError);

  // Its own registration moves on by itself, as a new history entry.
  if (signIn.signedInElsewhere) return <Navigate to={ACCOUNT_PATH} replace />;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const fields = { email, password, confirmation, verifyCode: code.value, affCode };
    void signIn.register(fields, () => void navigate(ACCOUNT_PATH));
  };

  return (
    <AuthForm title="注册账户" line="邮箱会自动生成账户名称，密码需要确认一次。" onSubmit={submit}>
      <RegisterEmailField
        id="relay-register-name"
        label="邮箱："
        name={email.name}
        domain={email.domain}
        onChange={email.change}
      />
      <VerifyCodeField
        id="relay-register-code"
        value={code.value}
        onText={code.setValue}
        sendCaption={code.caption}
        canSend={code.canSend(email.name)}
        onSend={() => void code.send(email.address())}
        sentNotice={code.sentNotice}
      />
      <Field id="relay-register-password" label="密码：">
        <TextInput
          id="relay-register-password"
          type="password"
          required
          autoComplete="new-password"
          value={password}
          onText={setPassword}
        />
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
      <button type="submit" disabled={signIn.submitting} className={submitButtonLook}>
        {signIn.submitting ? "注册中..." : "注册"}
      </button>
      <ErrorLine text={signIn.error} />
    </AuthForm>
  );
}
