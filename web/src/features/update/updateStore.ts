import { create } from "zustand";
import { process, updater } from "../../bridge";
import type { DownloadEvent, UpdateRecord } from "../../bridge/updater";
import { formatBytes } from "../../lib/byteSize";
import {
  readPendingUpdate,
  readSkippedVersion,
  removePendingUpdate,
  writePendingUpdate,
  writeSkippedVersion,
} from "./updateStorage";

export type UpdateStage = "idle" | "available" | "downloading" | "ready" | "installing" | "error";

export interface UpdateState {
  /** The update on offer; null when there is none or the user has set it aside. */
  update: UpdateRecord | null;
  stage: UpdateStage;
  downloadedBytes: number;
  /** Size announced by the current or last download; 0 when none was announced. */
  totalBytes: number;
  errorMessage: string | null;
  /** True while a check runs, including the download that the check starts. */
  checking: boolean;
  checkForUpdate: () => Promise<void>;
  /** The page's one automatic check: the first call checks, later calls do nothing. */
  checkOnStart: () => Promise<void>;
  downloadUpdate: () => Promise<void>;
  installNow: () => Promise<void>;
  installLater: () => void;
  skipVersion: () => void;
  dismiss: () => void;
}

export const DOWNLOAD_FAILED = "下载更新失败";
export const INSTALL_FAILED = "安装更新失败";

/** "0 B" for nothing, else the size in B, KB, MB or GB. */
export const formatUpdateSize = (bytes: number) => (bytes > 0 ? formatBytes(bytes) : "0 B");

/** Forced only when the manifest's "force" is the JSON value true itself. */
export const isForced = (update: UpdateRecord | null) => update?.rawJson?.force === true;

// Native rejections are plain texts: only an error object of the page shows its own message.
const failureText = (error: unknown, fallback: string) => (error instanceof Error ? error.message : fallback);

export const createUpdateStore = () =>
  create<UpdateState>()((set, get) => {
    // The package id of each record whose download succeeded; valid in this run only.
    const packages = new WeakMap<UpdateRecord, number>();
    let runningCheck: Promise<void> | null = null;
    let runningDownload: Promise<void> | null = null;
    let startChecked = false;

    const setAside = () => set({ update: null, stage: "idle", errorMessage: null });

    // The download channel's messages: the announced size, then each piece received.
    const count = (message: DownloadEvent) => {
      if (message.event === "Started") {
        set({ totalBytes: message.data?.contentLength ?? 0, downloadedBytes: 0 });
      } else if (message.event === "Progress") {
        set({ downloadedBytes: get().downloadedBytes + message.data.chunkLength });
      }
    };

    const download = async (record: UpdateRecord) => {
      set({ stage: "downloading", downloadedBytes: 0, totalBytes: 0, errorMessage: null });
      try {
        const packageId = await updater.downloadUpdate(record.rid, count);
        packages.set(record, packageId);
        writePendingUpdate(record.version);
        set({ stage: "ready", errorMessage: null });
      } catch (error) {
        set({ stage: "error", errorMessage: failureText(error, DOWNLOAD_FAILED) });
      }
    };

    const downloadUpdate = () => {
      const record = get().update;
      if (!record) return Promise.resolve();
      runningDownload ??= download(record).finally(() => {
        runningDownload = null;
      });
      return runningDownload;
    };

    const check = async () => {
      set({ checking: true, errorMessage: null });
      let known = false;
      try {
        const marker = readPendingUpdate();
        const record = await updater.checkUpdate();
        if (!record) return setAside();
        // Any pending marker turns the skip rule off.
        if (!marker && readSkippedVersion() === record.version) return setAside();
        known = true;
        const alreadyDownloaded = marker?.version === record.version;
        set({ update: record, errorMessage: null, stage: alreadyDownloaded ? "ready" : "available" });
        if (!alreadyDownloaded) await downloadUpdate();
      } catch (error) {
        if (!known) return setAside();
        set({ stage: "error", errorMessage: failureText(error, DOWNLOAD_FAILED) });
      }
    };

    const checkForUpdate = () => {
      runningCheck ??= check().finally(() => {
        set({ checking: false });
        runningCheck = null;
      });
      return runningCheck;
    };

    return {
      update: null,
      stage: "idle",
      downloadedBytes: 0,
      totalBytes: 0,
      errorMessage: null,
      checking: false,
      checkForUpdate,
      checkOnStart: () => {
        if (startChecked) return Promise.resolve();
        startChecked = true;
        return checkForUpdate();
      },
      downloadUpdate,

      installNow: async () => {
        const record = get().update;
        if (!record) return;
        // A "ready" from an earlier run's marker, or a record of a later check, has no package.
        if (!packages.has(record)) {
          await downloadUpdate();
          if (get().stage === "error" || !packages.has(record)) return;
        }
        set({ stage: "installing", errorMessage: null });
        try {
          await updater.installUpdate(record.rid, packages.get(record)!);
          removePendingUpdate();
          await process.restart();
        } catch (error) {
          set({ stage: "error", errorMessage: failureText(error, INSTALL_FAILED) });
        }
      },

      installLater: () => {
        const record = get().update;
        if (record) writePendingUpdate(record.version);
        setAside();
      },

      skipVersion: () => {
        const record = get().update;
        if (record) {
          writeSkippedVersion(record.version);
          removePendingUpdate();
        }
        setAside();
      },

      dismiss: () => set({ stage: "available", errorMessage: null }),
    };
  });

export const useUpdateStore = createUpdateStore();
