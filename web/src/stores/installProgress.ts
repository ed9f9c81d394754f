import type { InstallProgressEvent, InstallStage } from "../bridge";

/** The record behind the install page's progress bar. */
export interface InstallProgress {
  stage: "downloading" | "installing" | "done" | "error";
  percent: number;
  message: string;
}

interface StageInfo {
  weight: number;
  bar: InstallProgress["stage"];
  word: string;
}

const stages: Record<InstallStage, StageInfo> = {
  queued: { weight: 0, bar: "installing", word: "等待中" },
  downloading: { weight: 15, bar: "downloading", word: "下载中" },
  downloaded: { weight: 35, bar: "downloading", word: "下载完成" },
  installing: { weight: 70, bar: "installing", word: "安装中" },
  done: { weight: 100, bar: "installing", word: "完成" },
  failed: { weight: 100, bar: "error", word: "失败" },
  skipped: { weight: 100, bar: "installing", word: "跳过" },
};

/** Follows the batch's events: the latest stage per task decides the shared percentage. */
export function batchProgressTracker() {
  const latest = new Map<string, InstallStage>();
  return (event: InstallProgressEvent): InstallProgress | null => {
    const info = stages[event.stage];
    if (!info) return null; // the native side sends only the stages above
    latest.set(event.taskId, event.stage);
    let sum = 0;
    for (const stage of latest.values()) sum += stages[stage].weight;
    return { stage: info.bar, percent: Math.round(sum / latest.size), message: `${event.label}: ${info.word}` };
  };
}

export const SIMULATION_STEP_MS = 300;

/**
 * A progress that only looks like one: it climbs by 5 to 20 every 300 ms and then waits at
 * "安装中..." 90 %. Answers the function that stops it; no step writes after that.
 */
export function simulateProgress(show: (progress: InstallProgress) => void, random = Math.random): () => void {
  let total = 0;
  show({ stage: "downloading", percent: 0, message: "下载中..." });
  const timer = setInterval(() => {
    total += 5 + random() * 15;
    if (total >= 90) {
      clearInterval(timer);
      show({ stage: "installing", percent: 90, message: "安装中..." });
      return;
    }
    const percent = Math.round(total);
    show({ stage: "downloading", percent, message: `下载中 ${percent}%` });
  }, SIMULATION_STEP_MS);
  return () => clearInterval(timer);
}
