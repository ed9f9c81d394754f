import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./app/App";
import { dialog } from "./bridge";
import "./index.css";
// The persisted stores read local storage here, before anything is drawn.
import "./stores/projectPathStore";

dialog.routeAlertsToNativeDialog();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
