import { useEffect, useRef, type RefObject } from "react";

const FOCUSABLE = "button, input, select, textarea, a[href], [tabindex]";

/**
 * The places Tab stops at inside `box`, in document order: enabled controls, a group of radio
 * buttons once (at its chosen button, else its first), nothing taken out of the order.
 */
export function tabStops(box: HTMLElement): HTMLElement[] {
  const candidates = [...box.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => element.tabIndex >= 0 && !(element as HTMLButtonElement).disabled && !element.closest("[hidden]"),
  );
  return candidates.filter((element) => {
    if (!(element instanceof HTMLInputElement) || element.type !== "radio" || !element.name) return true;
    const group = candidates.filter(
      (other): other is HTMLInputElement =>
        other instanceof HTMLInputElement && other.type === "radio" && other.name === element.name,
    );
    const stop = group.find((radio) => radio.checked) ?? group[0];
    return stop === element;
  });
}

/**
 * The keyboard of a modal dialog: the focus moves into it when it opens (its first stop), Tab
 * and Shift+Tab go round its own stops only, Escape asks it to close, and when it goes the focus
 * returns to where it was before (the button that opened it).
 */
export function useModalFocus(dialogRef: RefObject<HTMLElement | null>, onEscape: () => void) {
  const escape = useRef(onEscape);
  useEffect(() => {
    escape.current = onEscape;
  });

  useEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    (tabStops(dialog)[0] ?? dialog).focus();

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        escape.current();
        return;
      }
      // With Shift held some engines name the key otherwise (GTK's left tab); its code stays.
      if (event.key !== "Tab" && event.code !== "Tab") return;
      event.preventDefault();
      const stops = tabStops(dialog);
      if (stops.length === 0) return;
      const at = stops.indexOf(document.activeElement as HTMLElement);
      const next = event.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) : (at + 1) % stops.length;
      stops[next].focus();
    };
    document.addEventListener("keydown", onKeyDown, true);
    return () => {
      document.removeEventListener("keydown", onKeyDown, true);
      if (opener?.isConnected) opener.focus();
    };
  }, [dialogRef]);
}
