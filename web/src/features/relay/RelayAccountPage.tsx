import { ChartColumn, Copy, CreditCard, Wallet } from "lucide-react";
import { useEffect } from "react";
import { shell } from "../../bridge";
import { Button } from "../../components/Button";
import { Card } from "../../components/Card";
import { NoticeLine } from "../../components/Notice";
import { Row, TilePairs } from "../../components/Row";
import { useCopyFeedback } from "../../components/useCopyFeedback";
import { SHOP_URL } from "../../config/buildSettings";
import { formatCount, formatMoney, useAuthStore, useRedeem, useRelayAccountStore } from "../../relay";

/** E-mail, balance and invitation code, today's usage, and redeem codes and the shop. */
export function RelayAccountPage() {
  const user = useAuthStore((state) => state.user);
  const affiliate = useRelayAccountStore((state) => state.affiliate);
  const stats = useRelayAccountStore((state) => state.stats);
  const { copy, caption } = useCopyFeedback();
  const redeem = useRedeem({ withUsage: false });

  useEffect(() => {
    const account = useRelayAccountStore.getState();
    void account.ensureProfile();
    void account.ensureAffiliate();
    void account.ensureStats();
  }, []);

  const affCode = affiliate?.aff_code;
  return (
    <div className="flex flex-col gap-4">
      <Card icon={Wallet} title="账户信息" className="sub2api-card">
        <p className="-mt-2 text-sm text-slate-500">登录后默认进入这里查看余额和用量。</p>
        <div>
          <Row label="邮箱">
            <span className="truncate" title={user?.email || undefined}>
              {user?.email || "-"}
            </span>
          </Row>
          <Row label="余额">{formatMoney(user?.balance)}</Row>
          <Row label="我的邀请码">
            <span className="font-mono">{affCode || "-"}</span>
            <Button disabled={!affCode} onClick={() => affCode && void copy("invite", affCode)}>
              <Copy className="size-3.5" aria-hidden="true" />
              {caption("invite")}
            </Button>
          </Row>
        </div>
      </Card>
      {stats && (
        <Card icon={ChartColumn} title="用量统计" className="sub2api-card">
          <TilePairs
            tiles={[
              { label: "今日请求", value: String(countOf(stats.today_requests)) },
              { label: "今日 Token", value: formatCount(stats.today_tokens) },
              { label: "今日费用", value: formatMoney(stats.today_actual_cost, 4) },
              { label: "总费用", value: formatMoney(stats.total_actual_cost, 4) },
            ]}
          />
        </Card>
      )}
      <Card icon={CreditCard} title="充值" className="sub2api-card">
        <div className="flex flex-wrap gap-2">
          <input
            aria-label="兑换码"
            placeholder="输入兑换码"
            value={redeem.code}
            onChange={(event) => redeem.setCode(event.target.value)}
            className="min-w-[12rem] flex-1 rounded-lg border border-slate-200 bg-white px-3 py-2 text-sm outline-none"
          />
          <Button
            look="primary"
            disabled={redeem.redeeming || !redeem.code.trim()}
            onClick={() => void redeem.redeem()}
          >
            {redeem.redeeming ? "兑换中..." : "兑换"}
          </Button>
          <Button onClick={() => void shell.openUrl(SHOP_URL).catch(() => {})}>购买</Button>
        </div>
        <NoticeLine notice={redeem.message} />
      </Card>
    </div>
  );
}

const countOf = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);
