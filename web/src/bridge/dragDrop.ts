import { listenTo, type NativeEvent, type Unlisten } from "./core";

export interface DropPosition {
  x: number;
  y: number;
}

export type FileDropEvent =
  | { type: "enter"; paths: string[]; position: DropPosition }
  | { type: "over"; position: DropPosition }
  | { type: "drop"; paths: string[]; position: DropPosition }
  | { type: "leave" };

interface DragPayload {
  paths?: string[];
  position?: DropPosition;
}

const mainWindow = { kind: "Window", label: "main" } as const;
const noPosition: DropPosition = { x: 0, y: 0 };

const toRecord: Record<string, (payload: DragPayload | null) => FileDropEvent> = {
  "mireval://drag-enter": (p) => ({ type: "enter", paths: p?.paths ?? [], position: p?.position ?? noPosition }),
  "mireval://drag-over": (p) => ({ type: "over", position: p?.position ?? noPosition }),
  "mireval://drag-drop": (p) => ({ type: "drop", paths: p?.paths ?? [], position: p?.position ?? noPosition }),
  "mireval://drag-leave": () => ({ type: "leave" }),
};

/**
 * Subscribes to the file-drop events of the window "main". Resolves to one function that removes
 * all four registrations; when one registration fails, those made before it are removed again.
 */
export async function onFileDrop(handler: (event: FileDropEvent) => void): Promise<Unlisten> {
  const registered: Unlisten[] = [];
  const removeAll = () => registered.forEach((unlisten) => unlisten());
  try {
    for (const [name, convert] of Object.entries(toRecord)) {
      registered.push(
        await listenTo<DragPayload | null>(name, mainWindow, (event: NativeEvent<DragPayload | null>) =>
          handler(convert(event.payload)),
        ),
      );
    }
  } catch (error) {
    removeAll();
    throw error;
  }
  return removeAll;
}
