import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";
import { CircleAlert, CircleCheck, Download } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { formatUpdateSize, isForced, useUpdateStore, type UpdateState } from "./updateStore";

function progressText({ downloadedBytes, totalBytes }: Pick<UpdateState, "downloadedBytes" | "totalBytes">) {
  if (totalBytes !== 0) return `${formatUpdateSize(downloadedBytes)} / ${formatUpdateSize(totalBytes)}`;
  if (downloadedBytes > 0) return formatUpdateSize(downloadedBytes);
  return "正在准备更新";
}

const primaryButton = "rounded-lg bg-emerald-600 px-3 py-1.5 text-sm font-medium text-white hover:bg-emerald-700";
const plainButton = "rounded-lg border border-slate-200 bg-white px-3 py-1.5 text-sm text-slate-700 hover:bg-slate-50";

/** The custom property through which the page and its fixed dialogs keep room for the banner (their
 * classes name it too). */
const BANNER_ROOM_PROPERTY = "--update-banner-room";

/**
 * Keeps the room the shown banner takes at the bottom of the window (its height and the gaps
 * below and above it) in `BANNER_ROOM_PROPERTY` on the root element, so that no control of a
 * page or dialog ends up behind it; the room goes with the banner.
 */
function useBannerRoom(card: RefObject<HTMLElement | null>) {
  useLayoutEffect(() => {
    const element = card.current;
    if (!element) return;
    const root = document.documentElement.style;
    const measure = () => {
      const gap = parseFloat(getComputedStyle(element).bottom) || 0;
      root.setProperty(BANNER_ROOM_PROPERTY, `${Math.ceil(element.getBoundingClientRect().height + 2 * gap)}px`);
    };
    measure();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(element);
    return () => {
      observer?.disconnect();
      root.removeProperty(BANNER_ROOM_PROPERTY);
    };
  }, [card]);
}

/**
 * The update notice at the bottom of every page: it follows the background download and then
 * offers the user's three choices. Mounted once by the root; its first mount starts the check.
 */
export function UpdateBanner() {
  const state = useUpdateStore(
    useShallow(({ update, stage, downloadedBytes, totalBytes, errorMessage }) => ({
      update,
      stage,
      downloadedBytes,
      totalBytes,
      errorMessage,
    })),
  );
  const { checkOnStart } = useUpdateStore.getState();

  useEffect(() => {
    void checkOnStart();
  }, [checkOnStart]);

  const { update, stage } = state;
  if (!update || stage === "idle" || stage === "available") return null;
  return <BannerCard {...state} update={update} stage={stage} />;
}

type ShownUpdate = Pick<UpdateState, "downloadedBytes" | "totalBytes" | "errorMessage"> & {
  update: NonNullable<UpdateState["update"]>;
  stage: Exclude<UpdateState["stage"], "idle" | "available">;
};

function BannerCard({ update, stage, downloadedBytes, totalBytes, errorMessage }: ShownUpdate) {
  const { installNow, installLater, skipVersion, dismiss } = useUpdateStore.getState();
  const card = useRef<HTMLDivElement>(null);
  useBannerRoom(card);
  const version = update.version;
  const forced = isForced(update);
  const failed = stage === "error";

  const titles: Record<typeof stage, string> = {
    downloading: `正在后台下载 V${version}`,
    ready: `新版本 V${version} 已准备好`,
    installing: "正在安装更新",
    error: `自动更新失败，V${version} 仍可下载`,
  };
  const Icon = failed ? CircleAlert : stage === "ready" ? CircleCheck : Download;

  // Drawn outside the page shell, the banner carries the theme's root class itself.
  return (
    <div className="rada-app">
      <div
        ref={card}
        role={failed ? "alert" : "status"}
        data-testid="update-banner"
        className="fixed inset-x-4 bottom-4 z-50 mx-auto max-w-[36rem] rounded-xl border border-slate-200 bg-white p-4 shadow-lg"
      >
        <div className="flex items-start gap-3">
          <span
            className={`flex size-9 shrink-0 items-center justify-center rounded-full ${
              failed ? "bg-red-50 text-red-600" : "bg-emerald-50 text-emerald-600"
            }`}
          >
            <Icon className="size-5" aria-hidden="true" />
          </span>
          <div className="min-w-0 flex-1">
            <p className="text-sm font-semibold text-slate-900">{titles[stage]}</p>
            {stage === "downloading" && (
              <p className="mt-1 text-sm text-slate-600">{progressText({ downloadedBytes, totalBytes })}</p>
            )}
            {stage === "ready" && (
              <p className="mt-1 text-sm text-slate-600">
                {forced ? "这是必要更新。" : ""}立即更新会重启应用；稍后则在下次启动时继续提示。
              </p>
            )}
            {failed && errorMessage && <p className="mt-1 text-sm text-red-600">{errorMessage}</p>}
            {stage === "ready" && (
              <div className="mt-3 flex flex-wrap gap-2">
                <button type="button" className={primaryButton} onClick={() => void installNow()}>
                  立即重启更新
                </button>
                <button type="button" className={plainButton} onClick={installLater}>
                  稍后
                </button>
                {!forced && (
                  <button type="button" className={plainButton} onClick={skipVersion}>
                    跳过此版本
                  </button>
                )}
              </div>
            )}
            {failed && (
              <div className="mt-3 flex gap-2">
                <button type="button" className={plainButton} onClick={dismiss}>
                  关闭
                </button>
              </div>
            )}
          </div>
        </div>
      </div>
    </div>
  );
}
