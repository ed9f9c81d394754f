export { SessionHistoryPage } from "./SessionHistoryPage";
