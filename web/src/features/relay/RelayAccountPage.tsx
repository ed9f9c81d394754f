import { ChartColumn, Copy, CreditCard, Wallet } from "lucide-react";
import { useEffect, useState } from "react";
import { errorText, shell } from "../../bridge";
import { useCopyFeedback } from "../../components/useCopyFeedback";
import { SHOP_URL } from "../../config/buildSettings";
import { RelayApiClient, formatCount, formatMoney, useAuthStore, useRelayAccountStore } from "../../relay";
import { Card, Row, Tile, buttonLook, primaryButtonLook } from "../user/Card";

interface RedeemResult {
  ok: boolean;
  text: string;
}

/** E-mail, balance and invitation code, today's usage, and redeem codes and the shop. */
export function RelayAccountPage() {
  const user = useAuthStore((state) => state.user);
  const profile = useRelayAccountStore((state) => state.profile);
  const affiliate = useRelayAccountStore((state) => state.affiliate);
  const stats = useRelayAccountStore((state) => state.stats);
  const { copy, caption } = useCopyFeedback();
  const [code, setCode] = useState("");
  const [redeeming, setRedeeming] = useState(false);
  const [result, setResult] = useState<RedeemResult | null>(null);

  useEffect(() => {
    const account = useRelayAccountStore.getState();
    void account.ensureProfile();
    void account.ensureAffiliate();
    void account.ensureStats();
  }, []);

  const redeem = async () => {
    const trimmed = code.trim();
    if (!trimmed) return;
    setRedeeming(true);
    setResult(null);
    try {
      const answer = await RelayApiClient.redeem(trimmed);
      setResult({ ok: true, text: typeof answer?.message === "string" && answer.message ? answer.message : "兑换成功" });
      setCode("");
      const account = useRelayAccountStore.getState();
      await account.refreshProfile();
      await account.refreshAffiliate();
      // The stored user follows the new balance; the tokens and their lifetime stay.
      const loaded = useRelayAccountStore.getState().profile;
      const auth = useAuthStore.getState();
      if (loaded && auth.token) auth.setAuth(auth.token, auth.refreshToken, loaded);
    } catch (failure) {
      setResult({ ok: false, text: errorText(failure) });
    }
    setRedeeming(false);
  };

  const shown = profile ?? user;
  const affCode = affiliate?.aff_code;
  return (
    <div className="flex flex-col gap-4">
      <Card icon={Wallet} title="账户信息" className="sub2api-card">
        <p className="-mt-2 text-sm text-slate-500">登录后默认进入这里查看余额和用量。</p>
        <div>
          <Row label="邮箱">
            <span className="truncate">{shown?.email || "-"}</span>
          </Row>
          <Row label="余额">{formatMoney(shown?.balance)}</Row>
          <Row label="我的邀请码">
            <span className="font-mono">{affCode || "-"}</span>
            <button type="button" disabled={!affCode} onClick={() => affCode && void copy("invite", affCode)} className={buttonLook}>
              <Copy className="size-3.5" aria-hidden="true" />
              {caption("invite")}
            </button>
          </Row>
        </div>
      </Card>
      {stats && (
        <Card icon={ChartColumn} title="用量统计" className="sub2api-card">
          <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
            <Tile label="今日请求" value={String(countOf(stats.today_requests))} />
            <Tile label="今日 Token" value={formatCount(stats.today_tokens)} />
            <Tile label="今日费用" value={formatMoney(stats.today_actual_cost, 4)} />
            <Tile label="总费用" value={formatMoney(stats.total_actual_cost, 4)} />
          </div>
        </Card>
      )}
      <Card icon={CreditCard} title="充值" className="sub2api-card">
        <div className="flex flex-wrap gap-2">
          <input
            aria-label="兑换码"
            placeholder="输入兑换码"
            value={code}
            onChange={(event) => setCode(event.target.value)}
            className="min-w-[12rem] flex-1 rounded-lg border border-slate-200 bg-white px-3 py-2 text-sm outline-none"
          />
          <button type="button" disabled={redeeming || !code.trim()} onClick={() => void redeem()} className={primaryButtonLook}>
            {redeeming ? "兑换中..." : "兑换"}
          </button>
          <button type="button" onClick={() => void shell.openUrl(SHOP_URL).catch(() => {})} className={buttonLook}>
            购买
          </button>
        </div>
        {result && (
          <p role={result.ok ? "status" : "alert"} className={`text-sm ${result.ok ? "text-emerald-600" : "text-red-600"}`}>
            {result.text}
          </p>
        )}
      </Card>
    </div>
  );
}

const countOf = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);
