import { useEffect } from "react";
import { PagePlaceholder } from "../../components/PagePlaceholder";
import { useEnvStore } from "../../stores/envStore";

/** Until the install page is built: its title, the probe it starts and one line of what it found. */
export function InstallPage() {
  const { env, checked, loading, error, ensureChecked } = useEnvStore();
  useEffect(() => {
    void ensureChecked();
  }, [ensureChecked]);
  const installed = env ? Object.entries(env).filter(([, s]) => s.installed).map(([id]) => id) : [];
  return (
    <PagePlaceholder title="Agent一键安装">
      <p data-testid="env-debug" className="mt-2 font-mono text-xs text-slate-500">
        {JSON.stringify({ checked, loading, error, installed })}
      </p>
    </PagePlaceholder>
  );
}
