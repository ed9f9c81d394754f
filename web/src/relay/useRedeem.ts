import { useCallback, useState } from "react";
import { errorText } from "../bridge";
import { RelayApiClient } from "./operations";
import { useRelayAccountStore } from "./relayAccountStore";

export interface RedeemMessage {
  kind: "success" | "error";
  text: string;
}

/**
 * A redeem code field and its request: the code, the busy flag, the result line, and the reads
 * that show the new balance (the profile, the invitation and, when `withUsage`, the usage).
 */
export function useRedeem({ withUsage }: { withUsage: boolean }) {
  const [code, setCode] = useState("");
  const [redeeming, setRedeeming] = useState(false);
  const [message, setMessage] = useState<RedeemMessage | null>(null);

  const redeem = async () => {
    const trimmed = code.trim();
    if (!trimmed) return;
    setRedeeming(true);
    setMessage(null);
    try {
      const answer = await RelayApiClient.redeem(trimmed);
      const text = typeof answer?.message === "string" && answer.message ? answer.message : "兑换成功";
      setMessage({ kind: "success", text });
      setCode("");
      const account = useRelayAccountStore.getState();
      await account.refreshProfile();
      await account.refreshAffiliate();
      if (withUsage) await account.refreshStats();
    } catch (failure) {
      setMessage({ kind: "error", text: errorText(failure) });
    }
    setRedeeming(false);
  };

  /** Empties the code and the result line. */
  const clear = useCallback(() => {
    setCode("");
    setMessage(null);
  }, []);

  return { code, setCode, redeeming, message, redeem, clear };
}
