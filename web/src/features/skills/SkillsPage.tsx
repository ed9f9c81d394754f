import { PagePlaceholder } from "../../components/PagePlaceholder";

export function SkillsPage() {
  return <PagePlaceholder title="技能仓库" />;
}
