import { UserRound } from "lucide-react";
import { useEffect, useState } from "react";
import { errorText, shell } from "../../bridge";
import { NOTICE_MS, type Notice } from "../../components/Notice";
import { PageHeading } from "../../components/PageHeading";
import { useCopyFeedback } from "../../components/useCopyFeedback";
import { SHOP_URL } from "../../config/buildSettings";
import { useAgentConfigs } from "../../lib/useAgentConfigs";
import { useTransient } from "../../lib/useTransient";
import { fetchDefaultModels, onSignOut, useAppStore, useAuthStore, useRedeem, useRelayAccountStore } from "../../relay";
import { AccountCard, RedeemCard, UsageCard } from "./AccountCards";
import { KeysCard } from "./KeysCard";
import { SignInCard, useSignInForm } from "./SignInCard";
import { useKeyActions } from "./useKeyActions";

const success = (text: string): Notice => ({ kind: "success", text });
const failure = (text: string): Notice => ({ kind: "error", text });

export function UserPage() {
  const token = useAuthStore((state) => state.token);
  const user = useAuthStore((state) => state.user);
  const signedIn = Boolean(token && user);
  const account = useRelayAccountStore();
  const setAgentModels = useAppStore((state) => state.setAgentModels);
  const agentConfigs = useAgentConfigs();
  const form = useSignInForm();
  const { copy, caption } = useCopyFeedback();

  const [keysMessage, showKeysMessage, hideKeysMessage, putKeysMessage] = useTransient<Notice>(NOTICE_MS);
  const [refreshing, setRefreshing] = useState(false);
  const redeem = useRedeem({ withUsage: true });

  const keyActions = useKeyActions(
    (ok, text) => showKeysMessage(ok ? success(text) : failure(text)),
    hideKeysMessage,
    agentConfigs.read,
  );

  const readConfigs = agentConfigs.read;
  useEffect(() => {
    void readConfigs();
    void fetchDefaultModels().then((models) => models && setAgentModels(models));
  }, [readConfigs, setAgentModels]);

  useEffect(() => {
    if (!signedIn) return;
    const store = useRelayAccountStore.getState();
    void store.ensureProfile();
    void store.ensureAffiliate();
    void store.ensureStats();
    void store.ensureKeys();
    void store.ensureGroups();
  }, [signedIn]);

  // Every sign-out, also one forced by a refused renewal, takes the account's messages and
  // redeem code with it, so the next account finds none of them.
  const clearRedeem = redeem.clear;
  useEffect(
    () =>
      onSignOut(() => {
        hideKeysMessage();
        clearRedeem();
      }),
    [hideKeysMessage, clearRedeem],
  );

  const logout = () => useAuthStore.getState().logout();

  const refresh = async () => {
    if (!signedIn || refreshing) return;
    setRefreshing(true);
    hideKeysMessage();
    try {
      const store = useRelayAccountStore.getState();
      await store.refreshKeys();
      await Promise.all([
        store.refreshProfile(),
        store.refreshAffiliate(),
        store.refreshStats(),
        store.refreshModelsByKey(),
      ]);
    } catch (error) {
      putKeysMessage(failure(errorText(error)));
    }
    setRefreshing(false);
  };

  return (
    <div className="flex flex-col gap-6">
      <PageHeading icon={UserRound} title="用户信息" />
      {!signedIn ? (
        <SignInCard form={form} />
      ) : (
        <>
          {account.error && (
            <div
              role="alert"
              className="wrap-anywhere rounded-lg border border-amber-200 bg-amber-50 px-4 py-3 text-sm text-amber-800"
            >
              {account.error}
            </div>
          )}
          {/* The first row by the room the page has (the window less the side bar): three cards
              side by side, else two over the redeem card, else one below the other. */}
          <div className="@container">
            <div className="grid gap-4 @xl:grid-cols-2 @4xl:grid-cols-[4fr_4fr_5fr]">
              <AccountCard
                account={user}
                affiliate={account.affiliate}
                copyCaption={caption("invite")}
                onCopyInvite={() => account.affiliate?.aff_code && void copy("invite", account.affiliate.aff_code)}
                onLogout={logout}
              />
              <UsageCard stats={account.stats} refreshing={refreshing} onRefresh={() => void refresh()} />
              <RedeemCard
                balance={user?.balance}
                code={redeem.code}
                onCodeChange={redeem.setCode}
                redeeming={redeem.redeeming}
                message={redeem.message}
                onRedeem={() => void redeem.redeem()}
                onBuy={() => void shell.openUrl(SHOP_URL).catch(() => {})}
                className="@xl:col-span-2 @4xl:col-span-1"
              />
            </div>
          </div>
          <KeysCard
            message={keysMessage}
            actions={keyActions}
            configs={agentConfigs.configs}
            reading={agentConfigs.reading}
            copyCaption={caption}
            onCopy={(id, text) => void copy(id, text)}
          />
        </>
      )}
    </div>
  );
}
