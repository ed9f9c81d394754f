import { useCallback, useEffect, useState } from "react";
import { clipboard } from "../bridge";
import { PopupMenu, type PopupMenuItem } from "./PopupMenu";

// The input types whose text the user edits; buttons, boxes and pickers get no menu.
const TEXT_TYPES = new Set(["text", "email", "password", "search", "url", "tel", "number"]);

export type TextField = HTMLInputElement | HTMLTextAreaElement;

export function textFieldOf(target: EventTarget | null): TextField | null {
  if (target instanceof HTMLTextAreaElement) return target;
  if (target instanceof HTMLInputElement && TEXT_TYPES.has(target.type)) return target;
  return null;
}

/**
 * The field's selected text. The selection API does not serve every input type (e-mail fields
 * have none), while the document's selection of the focused field does.
 */
export function selectedText(field: TextField): string {
  const { selectionStart: start, selectionEnd: end } = safeSelection(field);
  if (start !== null && end !== null) return field.value.slice(start, end);
  return document.activeElement === field ? String(window.getSelection() ?? "") : "";
}

function safeSelection(field: TextField): { selectionStart: number | null; selectionEnd: number | null } {
  try {
    return { selectionStart: field.selectionStart, selectionEnd: field.selectionEnd };
  } catch {
    return { selectionStart: null, selectionEnd: null };
  }
}

// Edits go through the engine's own editing commands: they act on the field's selection
// whatever its type, keep its undo history, and send the input events that the page's
// controlled fields listen to.
const edit = (command: "delete" | "insertText", text?: string) => document.execCommand(command, false, text);

interface OpenFieldMenu {
  field: TextField;
  x: number;
  y: number;
  selection: string;
}

/** What the menu offers for the field as it stood when the menu opened. */
export function fieldMenuItems(
  menu: OpenFieldMenu,
  act: (action: () => Promise<void> | void) => void,
): PopupMenuItem[] {
  const { field, selection } = menu;
  const editable = !field.readOnly && !field.disabled;
  // A password leaves its field only by being typed again.
  const copyable = selection !== "" && !(field instanceof HTMLInputElement && field.type === "password");
  return [
    {
      label: "剪切",
      enabled: copyable && editable,
      onChoose: () =>
        act(async () => {
          await clipboard.writeText(selection);
          field.focus();
          edit("delete");
        }),
    },
    { label: "复制", enabled: copyable, onChoose: () => act(() => clipboard.writeText(selection).then(() => {})) },
    {
      label: "粘贴",
      enabled: editable,
      onChoose: () =>
        act(async () => {
          const text = await clipboard.readText();
          field.focus();
          if (text) edit("insertText", text);
        }),
    },
    { label: "全选", enabled: field.value !== "", onChoose: () => act(() => field.select()) },
  ];
}

/**
 * The page's own menu for its text fields (剪切, 复制, 粘贴, 全选), through the clipboard
 * plug-in. The web view's menu is off everywhere; a view that draws a menu of its own (the
 * terminal) takes the right click first.
 */
export function FieldMenu() {
  const [menu, setMenu] = useState<OpenFieldMenu | null>(null);
  const close = useCallback(() => setMenu(null), []);

  useEffect(() => {
    const onContextMenu = (event: MouseEvent) => {
      const field = textFieldOf(event.target);
      if (event.defaultPrevented || !field) return;
      event.preventDefault();
      field.focus();
      setMenu({ field, x: event.clientX, y: event.clientY, selection: selectedText(field) });
    };
    document.addEventListener("contextmenu", onContextMenu);
    return () => document.removeEventListener("contextmenu", onContextMenu);
  }, []);

  if (!menu) return null;
  // A failing clipboard call leaves the menu open, as the terminal's does.
  const act = (action: () => Promise<void> | void) => {
    Promise.resolve()
      .then(action)
      .then(close, () => {});
  };
  return <PopupMenu x={menu.x} y={menu.y} placement="fixed" items={fieldMenuItems(menu, act)} onClose={close} />;
}
