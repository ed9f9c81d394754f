import { useTransient } from "../lib/useTransient";

export const COPIED_MS = 2000;

/**
 * Copy buttons that read "已复制" for 2,000 ms after a successful copy; only the button used last
 * shows it. Copies go through the web view's own clipboard; a failure changes nothing.
 */
export function useCopyFeedback() {
  const [copied, show] = useTransient<string>(COPIED_MS);
  const copy = async (key: string, text: string) => {
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      return;
    }
    show(key);
  };
  const caption = (key: string) => (copied === key ? "已复制" : "复制");
  return { copy, caption };
}
