import { PagePlaceholder } from "../../components/PagePlaceholder";

export function SessionHistoryPage() {
  return <PagePlaceholder title="历史记录" />;
}
