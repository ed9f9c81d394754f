import { PagePlaceholder } from "../../components/PagePlaceholder";

export function WorkbenchPage() {
  return <PagePlaceholder title="工作台" />;
}
