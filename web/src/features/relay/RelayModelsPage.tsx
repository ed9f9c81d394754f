import { Boxes } from "lucide-react";
import { useEffect } from "react";
import { Badge } from "../../components/Badge";
import { Card } from "../../components/Card";
import { SIGNED_OUT_TEXT, keyPrefix, useAuthStore, useRelayAccountStore } from "../../relay";

/** The models that each active key may use. */
export function RelayModelsPage() {
  const apiKeys = useRelayAccountStore((state) => state.apiKeys);
  const modelsByKey = useRelayAccountStore((state) => state.modelsByKey);
  const signedIn = useAuthStore((state) => Boolean(state.token));

  useEffect(() => {
    const account = useRelayAccountStore.getState();
    void account.ensureKeys();
    void account.ensureModelsByKey();
  }, []);

  const active = (apiKeys ?? []).filter((key) => key.status === "active");
  const modelCount = active.reduce((sum, key) => sum + (modelsByKey[String(key.id)]?.length ?? 0), 0);
  let body;
  if (!signedIn) body = <p className="text-sm text-slate-500">{SIGNED_OUT_TEXT}</p>;
  else if (apiKeys === null) body = <p className="text-sm text-slate-500">加载中...</p>;
  else if (active.length === 0) body = <p className="text-sm text-slate-500">暂无可用 API Key，请先创建 Key</p>;
  else
    body = (
      <div className="flex flex-col gap-3">
        {active.map((key) => {
          const models = modelsByKey[String(key.id)];
          return (
            <section
              key={key.id}
              aria-label={key.name}
              className="rounded-lg border border-slate-100 bg-slate-50/60 p-4"
            >
              <div className="flex flex-wrap items-center gap-2">
                <span className="font-medium">{key.name}</span>
                <code className="text-sm text-slate-500">{keyPrefix(key.key)}</code>
                <Badge tone={models ? "green" : "amber"}>{models ? `${models.length} 个模型` : "缓存中"}</Badge>
              </div>
              <div className="mt-3 flex flex-wrap gap-2">
                {!models ? (
                  <p className="text-sm text-slate-500">正在缓存该 Key 的模型...</p>
                ) : models.length === 0 ? (
                  <p className="text-sm text-slate-500">该 Key 暂无可用模型</p>
                ) : (
                  models.map((model) => (
                    <span key={model.name} className="rounded-full border border-slate-200 bg-white px-3 py-1 text-xs">
                      {model.display_name || model.name}
                    </span>
                  ))
                )}
              </div>
            </section>
          );
        })}
      </div>
    );

  return (
    <Card
      icon={Boxes}
      title="可用模型"
      aside={<Badge tone="green">{`${active.length} 个 Key / ${modelCount} 个模型`}</Badge>}
      className="sub2api-card"
    >
      {body}
    </Card>
  );
}
