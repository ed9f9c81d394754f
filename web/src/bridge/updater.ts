import { Channel, invoke } from "./core";

/** An offered update. `rid` names it on the native side while the application runs. */
export interface UpdateRecord {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: Record<string, unknown>;
}

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

/** Looks for an update: null when there is none. */
export const checkUpdate = () => invoke<UpdateRecord | null>("plugin:updater|check", {});

/** Downloads the update; answers the resource id of the downloaded package. */
export async function downloadUpdate(rid: number, onEvent: (event: DownloadEvent) => void): Promise<number> {
  const channel = new Channel<DownloadEvent>();
  channel.onmessage = onEvent;
  try {
    return await invoke<number>("plugin:updater|download", { onEvent: channel, rid });
  } finally {
    channel.close();
  }
}

/** Hands the downloaded package to the installer. */
export const installUpdate = (updateRid: number, bytesRid: number) =>
  invoke<null>("plugin:updater|install", { updateRid, bytesRid });
