export { AgentConfigPage } from "./AgentConfigPage";
