// The relay account pages: a frame with its own navigation and five pages under "/sub2api".
export { RelayLayout } from "./RelayLayout";
export { RelayLoginPage } from "./RelayLoginPage";
export { RelayRegisterPage } from "./RelayRegisterPage";
export { RelayAccountPage } from "./RelayAccountPage";
export { RelayKeysPage } from "./RelayKeysPage";
export { RelayModelsPage } from "./RelayModelsPage";
