import { useRef, useState } from "react";
import { errorText } from "../bridge";
import { useAuthStore } from "./authStore";
import { UNLISTED_DOMAIN_HINT, registerNameUsable, userNameFromEmail } from "./email";
import { showFailureAlert } from "./failureAlert";
import { RelayApiClient } from "./operations";
import type { RelaySignIn } from "./types";
import type { RegisterEmail } from "./useRegisterEmail";

export interface RegistrationFields {
  email: RegisterEmail;
  password: string;
  confirmation: string;
  verifyCode: string;
  affCode: string;
}

type SignedIn = () => Promise<unknown> | void;

/** Why a registration cannot be sent as typed, or null when it can. */
function registrationProblem(name: string, password: string, confirmation: string): string | null {
  if (!registerNameUsable(name)) return UNLISTED_DOMAIN_HINT;
  if (password !== confirmation) return "两次输入的密码不一致";
  return null;
}

/**
 * The log-in and the registration of a sign-in form: the request, the busy flag, the alert and
 * the error line of a failure, and the answer stored as the sign-in. `signedIn` runs after the
 * answer is stored; the form stays busy until the promise it may answer has settled.
 */
export function useSignIn() {
  const token = useAuthStore((state) => state.token);
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Set just before this form's own answer is stored. A ref, since the render that the stored
  // token causes must already see it; a state set at the same time could land a render later.
  const storedHere = useRef(false);

  const run = async (failureTitle: string, request: () => Promise<RelaySignIn>, signedIn: SignedIn) => {
    setSubmitting(true);
    setError(null);
    try {
      const answer = await request();
      storedHere.current = true;
      useAuthStore.getState().setAuth(answer.access_token, answer.refresh_token, answer.user, answer.expires_in);
      // Only a promise is waited for: a page that moves on ends the form's work in the same turn.
      const after = signedIn();
      if (after) await after;
    } catch (failure) {
      showFailureAlert(failureTitle, failure);
      setError(errorText(failure));
    }
    setSubmitting(false);
  };

  const login = (email: string, password: string, signedIn: SignedIn) =>
    run("登录失败", () => RelayApiClient.login(email, password), signedIn);

  const register = async (fields: RegistrationFields, signedIn: SignedIn) => {
    const problem = registrationProblem(fields.email.name, fields.password, fields.confirmation);
    if (problem) {
      setError(problem);
      return;
    }
    const email = fields.email.address();
    const registration = {
      email,
      password: fields.password,
      username: userNameFromEmail(email),
      verifyCode: fields.verifyCode,
      affCode: fields.affCode,
    };
    await run("注册失败", () => RelayApiClient.register(registration), signedIn);
  };

  /* eslint-disable react-hooks/refs -- `storedHere` is read in render on purpose: see there */
  const signedInElsewhere = Boolean(token) && !storedHere.current;
  return { submitting, error, setError, login, register, signedInElsewhere };
  /* eslint-enable react-hooks/refs */
}
