import { beforeEach, expect, it } from "vitest";
import { onFileDrop, type FileDropEvent } from "./dragDrop";
import { installFakeBridge, type FakeBridge } from "../test/fakeBridge";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});

it("hands one record per window drag event and removes all four registrations at once", async () => {
  const seen: FileDropEvent[] = [];
  const unlisten = await onFileDrop((event) => seen.push(event));
  const targets = bridge.callsOf("plugin:event|listen").map((args) => args.target);
  expect(targets).toEqual(Array(4).fill({ kind: "Window", label: "main" }));

  bridge.emit("mireval://drag-enter", { paths: ["C:\\a b"], position: { x: 1, y: 2 } });
  bridge.emit("mireval://drag-over", { position: { x: 3, y: 4 } });
  bridge.emit("mireval://drag-drop", { paths: ["C:\\a b", "D:\\x"], position: { x: 5, y: 6 } });
  bridge.emit("mireval://drag-leave", null);
  expect(seen).toEqual([
    { type: "enter", paths: ["C:\\a b"], position: { x: 1, y: 2 } },
    { type: "over", position: { x: 3, y: 4 } },
    { type: "drop", paths: ["C:\\a b", "D:\\x"], position: { x: 5, y: 6 } },
    { type: "leave" },
  ]);

  unlisten();
  expect(bridge.registrations.size).toBe(0);
  bridge.emit("mireval://drag-drop", { paths: ["E:\\"], position: { x: 0, y: 0 } });
  expect(seen).toHaveLength(4);
});

it("removes the registrations made before one that fails", async () => {
  let count = 0;
  const listen = bridge.handlers.get("plugin:event|listen")!;
  bridge.on("plugin:event|listen", (args: Record<string, unknown>) => {
    if (++count === 3) throw "registration refused";
    return listen(args);
  });
  await expect(onFileDrop(() => {})).rejects.toBe("registration refused");
  expect(bridge.registrations.size).toBe(0);
  expect(bridge.callbackCount).toBe(0);
});
