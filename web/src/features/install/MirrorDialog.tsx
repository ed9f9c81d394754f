import { useEffect, useId, useRef, useState } from "react";
import type { MirrorTool } from "../../bridge";
import { NoticePanel, type Notice } from "../../components/Notice";
import { useModalFocus } from "../../components/useModalFocus";
import { PYTHON_MIRROR_PRESETS, type MirrorPreset } from "./mirrorChoices";

export type MirrorChoice = { mode: "preset"; url: string | null } | { mode: "custom"; text: string };

/**
 * The dialog's first choice: the preset whose address equals the current one exactly; else the
 * current address as custom text; else nothing chosen.
 */
export function initialChoice(currentUrl: string | null, presets: readonly MirrorPreset[]): MirrorChoice {
  const preset = presets.find((candidate) => candidate.url === currentUrl);
  if (preset) return { mode: "preset", url: preset.url };
  if (currentUrl) return { mode: "custom", text: currentUrl };
  return { mode: "preset", url: null };
}

/** The address a confirm sends, or null while the choice is incomplete. */
export function chosenAddress(choice: MirrorChoice): string | null {
  if (choice.mode === "preset") return choice.url;
  const text = choice.text.trim();
  return text ? text : null;
}

export interface MirrorDialogProps {
  tool: MirrorTool;
  currentUrl: string | null;
  onClose: () => void;
  /** Sets the mirror; the dialog waits for it. */
  onConfirm: (url: string) => Promise<void>;
  /** The page's notice, shown in the dialog too: the dimmed page behind it is hard to read. */
  notice?: Notice | null;
}

const radioLine = (chosen: boolean) =>
  `flex cursor-pointer items-start gap-3 rounded-lg border px-3 py-2 text-sm focus-within:ring-2 focus-within:ring-emerald-200 ${
    chosen ? "border-emerald-300 bg-emerald-50" : "border-slate-200 hover:bg-slate-50"
  }`;

/**
 * A modal panel for one tool's mirror; "取消" (or Escape) and a successful confirm close it. It
 * holds the keyboard while open and gives it back to the button that opened it.
 */
export function MirrorDialog({ tool, currentUrl, onClose, onConfirm, notice = null }: MirrorDialogProps) {
  const presets = PYTHON_MIRROR_PRESETS;
  const [choice, setChoice] = useState<MirrorChoice>(() => initialChoice(currentUrl, presets));
  // The custom text outlives a detour through the presets, so coming back to "自定义" finds it.
  const [customText, setCustomText] = useState(() => (choice.mode === "custom" ? choice.text : ""));
  // A notice the page showed before the dialog opened belongs to an earlier action.
  const [noticeBefore] = useState(notice);
  const shownNotice = notice === noticeBefore ? null : notice;
  const [confirming, setConfirming] = useState(false);
  const mounted = useRef(true);
  const titleId = useId();
  const radioName = useId();
  const dialogRef = useRef<HTMLDivElement>(null);
  useModalFocus(dialogRef, onClose);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const address = chosenAddress(choice);
  const confirm = async () => {
    if (address === null) return;
    setConfirming(true);
    try {
      await onConfirm(address);
    } finally {
      if (mounted.current) setConfirming(false);
    }
  };

  return (
    // The panel stays above the update banner's room, while the dimming reaches under the banner.
    <div className="fixed inset-0 z-40 flex items-center justify-center bg-slate-900/40 p-4 pb-[calc(1rem+var(--update-banner-room,0px))]">
      <div
        ref={dialogRef}
        tabIndex={-1}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className="max-h-full w-full max-w-lg overflow-y-auto rounded-xl bg-white p-6 shadow-xl"
      >
        <h2 id={titleId} className="text-lg font-semibold text-slate-900">
          配置 {tool} 镜像
        </h2>
        <div className="mt-4 text-sm">
          <div className="text-slate-500">当前镜像</div>
          <div className="mt-1 break-all font-mono text-slate-800">{currentUrl ?? "未配置"}</div>
        </div>
        <fieldset className="mt-4">
          <legend className="text-sm text-slate-500">选择镜像源</legend>
          <div className="mt-2 flex flex-col gap-2">
            {presets.map((preset) => {
              const chosen = choice.mode === "preset" && choice.url === preset.url;
              return (
                <label key={preset.label} className={radioLine(chosen)}>
                  <input
                    type="radio"
                    name={radioName}
                    className="mt-0.5 accent-emerald-600"
                    checked={chosen}
                    onChange={() => setChoice({ mode: "preset", url: preset.url })}
                  />
                  <span className="min-w-0">
                    <span className="block font-medium text-slate-800">{preset.label}</span>
                    <span className="block break-all font-mono text-xs text-slate-500">{preset.url}</span>
                  </span>
                </label>
              );
            })}
            <label className={radioLine(choice.mode === "custom")}>
              <input
                type="radio"
                name={radioName}
                className="mt-0.5 accent-emerald-600"
                checked={choice.mode === "custom"}
                onChange={() => setChoice({ mode: "custom", text: customText })}
              />
              <span className="font-medium text-slate-800">自定义</span>
            </label>
          </div>
          {choice.mode === "custom" && (
            <input
              type="text"
              aria-label="自定义镜像地址"
              placeholder="https://..."
              value={choice.text}
              onChange={(event) => {
                setCustomText(event.target.value);
                setChoice({ mode: "custom", text: event.target.value });
              }}
              className="mt-2 w-full rounded-lg border border-slate-200 px-3 py-2 font-mono text-sm"
            />
          )}
        </fieldset>
        {shownNotice && (
          <div className="mt-4">
            <NoticePanel notice={shownNotice} />
          </div>
        )}
        <div className="mt-6 flex justify-end gap-2">
          <button
            type="button"
            onClick={onClose}
            className="rounded-lg border border-slate-200 bg-white px-4 py-2 text-sm text-slate-700 hover:bg-slate-50"
          >
            取消
          </button>
          <button
            type="button"
            disabled={confirming || address === null}
            onClick={() => void confirm()}
            className="rounded-lg bg-emerald-600 px-4 py-2 text-sm font-medium text-white hover:bg-emerald-700 disabled:cursor-not-allowed disabled:bg-slate-300"
          >
            {confirming ? "配置中..." : "确认配置"}
          </button>
        </div>
      </div>
    </div>
  );
}
