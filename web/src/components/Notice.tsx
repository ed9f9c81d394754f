import { useTransient } from "../lib/useTransient";

export type NoticeKind = "success" | "error";

export interface Notice {
  kind: NoticeKind;
  text: string;
}

export const NOTICE_MS = 4000;

/** A page's one notice: each shown notice replaces the last and starts its own 4,000 ms timer. */
export function useNotice() {
  const [notice, show, hideNotice] = useTransient<Notice>(NOTICE_MS);
  return {
    notice,
    hideNotice,
    showSuccess: (text: string) => show({ kind: "success", text }),
    showError: (text: string) => show({ kind: "error", text }),
  };
}

/** The notice as a bordered panel, green for success and red for error. */
export function NoticePanel({ notice }: { notice: Notice | null }) {
  if (!notice) return null;
  const look =
    notice.kind === "success"
      ? "border-emerald-200 bg-emerald-50 text-emerald-700"
      : "border-red-200 bg-red-50 text-red-700";
  return (
    <div
      role={notice.kind === "error" ? "alert" : "status"}
      className={`whitespace-pre-line break-words rounded-lg border px-4 py-3 text-sm ${look}`}
    >
      {notice.text}
    </div>
  );
}

/** The notice as a line of coloured text. */
export function NoticeLine({ notice }: { notice: Notice | null }) {
  if (!notice) return null;
  const look = notice.kind === "success" ? "text-emerald-600" : "text-red-600";
  return (
    <p role={notice.kind === "error" ? "alert" : "status"} className={`text-sm [overflow-wrap:anywhere] ${look}`}>
      {notice.text}
    </p>
  );
}

/** A failure text as a red line; nothing without one. */
export function ErrorLine({ text }: { text: string | null }) {
  return <NoticeLine notice={text ? { kind: "error", text } : null} />;
}
