import { BrowserRouter, Route, Routes } from "react-router";
import { AppShell } from "./AppShell";
import { AgentConfigPage } from "../features/agent-config";
import { InstallPage } from "../features/install";
import { LauncherPage } from "../features/launcher";
import {
  RelayAccountPage,
  RelayKeysPage,
  RelayLayout,
  RelayLoginPage,
  RelayModelsPage,
  RelayRegisterPage,
} from "../features/relay";
import { SessionHistoryPage } from "../features/session-history";
import { SkillsPage } from "../features/skills";
import { UpdateBanner } from "../features/update";
import { UserPage } from "../features/user";
import { WorkbenchPage } from "../features/workbench";
import { useRelayReload } from "../relay";

/**
 * Every page is a child of one path-less layout route that draws the shell; there is no catch-all,
 * so a location that matches no page draws no shell either.
 */
export function AppRoutes() {
  return (
    <Routes>
      <Route element={<AppShell />}>
        <Route index element={<InstallPage />} />
        <Route path="user" element={<UserPage />} />
        <Route path="launcher" element={<LauncherPage />} />
        <Route path="skills" element={<SkillsPage />} />
        <Route path="session-history" element={<SessionHistoryPage />} />
        <Route path="terminal" element={<WorkbenchPage />} />
        <Route path="agent-config" element={<AgentConfigPage />} />
        <Route path="sub2api" element={<RelayLayout />}>
          <Route index element={<RelayLoginPage />} />
          <Route path="register" element={<RelayRegisterPage />} />
          <Route path="account" element={<RelayAccountPage />} />
          <Route path="keys" element={<RelayKeysPage />} />
          <Route path="models" element={<RelayModelsPage />} />
        </Route>
      </Route>
    </Routes>
  );
}

export function App() {
  useRelayReload();
  return (
    <BrowserRouter>
      <AppRoutes />
      <UpdateBanner />
    </BrowserRouter>
  );
}
