import { useEffect, useState } from "react";
import { errorText } from "../bridge";
import { registerNameUsable } from "./email";
import { showFailureAlert } from "./failureAlert";
import { RelayApiClient } from "./operations";

const DEFAULT_COUNTDOWN_S = 60;
const CODE_LENGTH = 6;

/** A typed or pasted verification code as the field keeps it. */
export const verifyCodeInput = (text: string) => text.trim().slice(0, CODE_LENGTH);

/**
 * The e-mail verification code of a registration form: the typed code, the request, the wait
 * before the next one (the relay's countdown, else 60 s; the timer stops with the form), the
 * green line after a sent code, and the send button's caption. A failure goes to `setError` after an alert.
 */
export function useVerifyCode(setError: (text: string | null) => void) {
  const [value, setTypedValue] = useState("");
  const [sending, setSending] = useState(false);
  const [countdown, setCountdown] = useState(0);
  const [sentNotice, setSentNotice] = useState<string | null>(null);

  useEffect(() => {
    if (countdown <= 0) return;
    const timer = setTimeout(() => setCountdown((left) => Math.max(0, left - 1)), 1000);
    return () => clearTimeout(timer);
  }, [countdown]);

  const send = async (email: string) => {
    setSending(true);
    setError(null);
    setSentNotice(null);
    try {
      const answer = await RelayApiClient.sendVerifyCode(email);
      const seconds = answer?.countdown;
      setCountdown(typeof seconds === "number" && seconds > 0 ? Math.ceil(seconds) : DEFAULT_COUNTDOWN_S);
      setSentNotice("验证码已发送，请查看邮箱");
    } catch (failure) {
      showFailureAlert("发送验证码失败", failure);
      setError(errorText(failure));
    }
    setSending(false);
  };

  const setValue = (text: string) => setTypedValue(verifyCodeInput(text));

  const caption = sending ? "发送中..." : countdown > 0 ? `${countdown}s 后重发` : "发送验证码";
  /** Whether a code may be asked for the local part `name`. */
  const canSend = (name: string) => registerNameUsable(name) && !sending && countdown === 0;
  return { value, setValue, sending, countdown, sentNotice, setSentNotice, send, caption, canSend };
}
