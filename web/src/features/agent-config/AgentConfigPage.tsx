import { PagePlaceholder } from "../../components/PagePlaceholder";

export function AgentConfigPage() {
  return <PagePlaceholder title="Agent 配置" />;
}
