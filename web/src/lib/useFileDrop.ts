import { useEffect, useRef } from "react";
import { dragDrop } from "../bridge";

/**
 * Subscribes the handler to the window's file-drop events while `enabled` (and the component)
 * lasts. A subscription that resolves after the component has gone is removed at once; one that
 * fails is left to the page, which then receives no drops.
 */
export function useFileDrop(handler: (event: dragDrop.FileDropEvent) => void, enabled = true): void {
  const latest = useRef(handler);
  // eslint-disable-next-line react-hooks/refs -- the latest value for callbacks that outlive this drawing, in place as soon as it is drawn
  latest.current = handler;

  useEffect(() => {
    if (!enabled) return;
    let gone = false;
    let unlisten: (() => void) | null = null;
    dragDrop
      .onFileDrop((event) => latest.current(event))
      .then((remove) => {
        if (gone) remove();
        else unlisten = remove;
      })
      .catch(() => {});
    return () => {
      gone = true;
      unlisten?.();
    };
  }, [enabled]);
}
