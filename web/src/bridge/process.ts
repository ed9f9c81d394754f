import { invoke } from "./core";

/** Restarts the application: this page ends and the new instance opens at "/". */
export const restart = () => invoke<null>("plugin:process|restart", {});
