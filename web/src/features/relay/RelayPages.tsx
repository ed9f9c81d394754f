import { Outlet } from "react-router";
import { PagePlaceholder } from "../../components/PagePlaceholder";

export function RelayLayout() {
  return <Outlet />;
}

export const RelayLoginPage = () => <PagePlaceholder title="登录账户" />;
export const RelayRegisterPage = () => <PagePlaceholder title="注册账户" />;
export const RelayAccountPage = () => <PagePlaceholder title="账户信息" />;
export const RelayKeysPage = () => <PagePlaceholder title="API Key" />;
export const RelayModelsPage = () => <PagePlaceholder title="可用模型" />;
