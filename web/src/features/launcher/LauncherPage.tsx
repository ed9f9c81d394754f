import { PagePlaceholder } from "../../components/PagePlaceholder";

export function LauncherPage() {
  return <PagePlaceholder title="启动器" />;
}
