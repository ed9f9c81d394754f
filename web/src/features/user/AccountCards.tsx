import { Copy, Download, ServerCog, UserRound } from "lucide-react";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Card } from "../../components/Card";
import { NoticeLine, type Notice } from "../../components/Notice";
import { Row, TilePairs } from "../../components/Row";
import { formatCount, formatMoney, type RelayAffiliate, type RelayUsage, type RelayUser } from "../../relay";

/** An address that, when the line is too short, breaks before its "@" first. */
function BreakableEmail({ email }: { email: string }) {
  const at = email.indexOf("@");
  if (at <= 0) return <>{email}</>;
  return (
    <span>
      {email.slice(0, at)}
      <wbr />
      {email.slice(at)}
    </span>
  );
}

export function AccountCard({
  account,
  affiliate,
  copyCaption,
  onCopyInvite,
  onLogout,
}: {
  account: RelayUser | null;
  affiliate: RelayAffiliate | null;
  copyCaption: string;
  onCopyInvite: () => void;
  onLogout: () => void;
}) {
  const concurrency = typeof account?.concurrency === "number" ? account.concurrency : 0;
  return (
    <Card
      icon={UserRound}
      title="账户信息"
      aside={
        <div className="flex items-center gap-2">
          <Badge tone="green">{account?.status || "active"}</Badge>
          <Button onClick={onLogout}>退出登录</Button>
        </div>
      }
    >
      <div>
        <Row label="邮箱">
          <BreakableEmail email={account?.email || "-"} />
        </Row>
        <Row label="余额">{formatMoney(account?.balance)}</Row>
        <Row label="并发">{concurrency}</Row>
        <Row label="累计充值">{formatMoney(account?.total_recharged)}</Row>
        <Row label="我的邀请码">
          <span className="font-mono">{affiliate?.aff_code || "-"}</span>
          <Button disabled={!affiliate?.aff_code} onClick={onCopyInvite}>
            <Copy className="size-3.5" aria-hidden="true" />
            {copyCaption}
          </Button>
        </Row>
      </div>
    </Card>
  );
}

export function UsageCard({
  stats,
  refreshing,
  onRefresh,
}: {
  stats: RelayUsage | null;
  refreshing: boolean;
  onRefresh: () => void;
}) {
  return (
    <Card
      icon={ServerCog}
      title="今日用量"
      aside={
        <Button disabled={refreshing} onClick={onRefresh}>
          {refreshing ? "刷新中" : "刷新"}
        </Button>
      }
    >
      <TilePairs
        tiles={[
          { label: "请求", value: formatCount(stats?.today_requests) },
          { label: "Token", value: formatCount(stats?.today_tokens) },
          { label: "今日费用", value: formatMoney(stats?.today_actual_cost, 4) },
          { label: "总费用", value: formatMoney(stats?.total_actual_cost, 4) },
        ]}
      />
    </Card>
  );
}

export function RedeemCard({
  balance,
  code,
  onCodeChange,
  redeeming,
  message,
  onRedeem,
  onBuy,
  className,
}: {
  balance: unknown;
  code: string;
  onCodeChange: (code: string) => void;
  redeeming: boolean;
  message: Notice | null;
  onRedeem: () => void;
  onBuy: () => void;
  className?: string;
}) {
  return (
    <Card
      icon={Download}
      title="充值"
      aside={<span className="text-sm text-slate-500 [overflow-wrap:anywhere]">余额 {formatMoney(balance)}</span>}
      className={className}
    >
      <input
        aria-label="兑换码"
        placeholder="输入兑换码"
        value={code}
        onChange={(event) => onCodeChange(event.target.value)}
        className="w-full rounded-lg border border-slate-200 bg-white px-3 py-2 text-sm outline-none"
      />
      <div className="flex gap-2">
        <Button look="primary" disabled={!code.trim() || redeeming} onClick={onRedeem} className="flex-1">
          {redeeming ? "兑换中..." : "兑换"}
        </Button>
        <Button onClick={onBuy} className="flex-1">
          购买
        </Button>
      </div>
      <NoticeLine notice={message} />
    </Card>
  );
}
