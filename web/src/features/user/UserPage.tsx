import { PagePlaceholder } from "../../components/PagePlaceholder";

export function UserPage() {
  return <PagePlaceholder title="用户信息" />;
}
