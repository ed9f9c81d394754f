import { lazy, type ComponentType } from "react";
import { BrowserRouter, Route, Routes } from "react-router";
import { AppShell } from "./AppShell";
import { FieldMenu } from "../components/FieldMenu";
import { InstallPage } from "../features/install";
import { UpdateBanner } from "../features/update";
import { useRelayReload } from "../relay";

/**
 * A page whose script loads the first time its route is drawn: the main script holds only the
 * shell and the page of "/", where the window opens.
 */
function onDemand<M>(load: () => Promise<M>, page: (module: M) => ComponentType) {
  return lazy(async () => ({ default: page(await load()) }));
}

const UserPage = onDemand(
  () => import("../features/user"),
  (m) => m.UserPage,
);
const LauncherPage = onDemand(
  () => import("../features/launcher"),
  (m) => m.LauncherPage,
);
const SkillsPage = onDemand(
  () => import("../features/skills"),
  (m) => m.SkillsPage,
);
const SessionHistoryPage = onDemand(
  () => import("../features/session-history"),
  (m) => m.SessionHistoryPage,
);
const WorkbenchPage = onDemand(
  () => import("../features/workbench"),
  (m) => m.WorkbenchPage,
);
const AgentConfigPage = onDemand(
  () => import("../features/agent-config"),
  (m) => m.AgentConfigPage,
);
const relay = () => import("../features/relay");
const RelayLayout = onDemand(relay, (m) => m.RelayLayout);
const RelayLoginPage = onDemand(relay, (m) => m.RelayLoginPage);
const RelayRegisterPage = onDemand(relay, (m) => m.RelayRegisterPage);
const RelayAccountPage = onDemand(relay, (m) => m.RelayAccountPage);
const RelayKeysPage = onDemand(relay, (m) => m.RelayKeysPage);
const RelayModelsPage = onDemand(relay, (m) => m.RelayModelsPage);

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
      <FieldMenu />
    </BrowserRouter>
  );
}
