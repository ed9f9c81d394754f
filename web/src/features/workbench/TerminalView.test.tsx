import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { deferred } from "../../test/deferred";
import type { TerminalBufferSnapshot } from "../../bridge";
import { FakeResizeObserver, FakeTerminal, FakeWebLinksAddon, resetFakeWidgets } from "./fakeWidget";
import { LEAVE_KEY, TerminalView, type TerminalViewProps } from "./TerminalView";
import { terminalThemes } from "./terminalLook";

vi.mock("@xterm/xterm", async () => ({ Terminal: (await import("./fakeWidget")).FakeTerminal }));
vi.mock("@xterm/addon-fit", async () => ({ FitAddon: (await import("./fakeWidget")).FakeFitAddon }));
vi.mock("@xterm/addon-web-links", async () => ({ WebLinksAddon: (await import("./fakeWidget")).FakeWebLinksAddon }));
vi.mock("@xterm/addon-unicode11", async () => ({ Unicode11Addon: (await import("./fakeWidget")).FakeUnicode11Addon }));

const ID = 7;
const chunk = (seq: number) => ({ seq, data: `c${seq}` });
const drawn = (...seqs: number[]) => seqs.map((seq) => `c${seq}`);

let bridge: FakeBridge;

/** Lets every pending answer and registration run. */
const flush = () =>
  act(async () => {
    for (let i = 0; i < 30; i++) await Promise.resolve();
  });

const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

function renderView(props: Partial<TerminalViewProps> = {}) {
  const onExit = vi.fn();
  const all: TerminalViewProps = { terminalId: ID, themeMode: "dark", isActive: true, onExit, ...props };
  const view = render(<TerminalView {...all} />);
  const rerender = (next: Partial<TerminalViewProps>) => view.rerender(<TerminalView {...all} {...next} />);
  return { ...view, onExit, rerender };
}

const widget = () => {
  const live = FakeTerminal.live();
  expect(live).toHaveLength(1);
  return live[0];
};

const registeredEvents = () => [...bridge.registrations.values()].map((registration) => registration.event).sort();

beforeEach(() => {
  vi.useFakeTimers();
  resetFakeWidgets();
  bridge = installFakeBridge();
  bridge
    .on("write_terminal", null)
    .on("resize_terminal", null)
    .on("attach_terminal_view", null)
    .on("detach_terminal_view", null)
    .on("ack_terminal_output", null);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("output", () => {
  const emit = (seq: number) => act(() => bridge.emit(`terminal-output-${ID}`, chunk(seq)));

  it.each<{
    name: string;
    steps: (answer: (seqs: number[], exited?: boolean) => Promise<void>) => Promise<void>;
    written: string[];
    exits: number;
  }>([
    {
      name: "replay, then live output; a repeated chunk is dropped",
      steps: async (answer) => {
        await answer([1, 2, 3, 4, 5]);
        await emit(5);
        await emit(6);
      },
      written: drawn(1, 2, 3, 4, 5, 6),
      exits: 0,
    },
    {
      name: "a live chunk before the replay's answer waits for the older output",
      steps: async (answer) => {
        await emit(4);
        await answer([1, 2, 3, 4]);
      },
      written: drawn(1, 2, 3, 4),
      exits: 0,
    },
    {
      name: "live chunks on both sides of the answer, some twice",
      steps: async (answer) => {
        await emit(3);
        await emit(4);
        await answer([1, 2, 3]);
        await emit(4);
        await emit(5);
      },
      written: drawn(1, 2, 3, 4, 5),
      exits: 0,
    },
    {
      name: "an ended session: the snapshot and the event each report the end",
      steps: async (answer) => {
        await answer([1], true);
        await act(() => bridge.emit(`terminal-exit-${ID}`, null));
      },
      written: drawn(1),
      exits: 2,
    },
  ])("$name", async ({ steps, written, exits }) => {
    const snapshot = deferred<TerminalBufferSnapshot>();
    bridge.on("read_terminal_buffer", () => snapshot.promise);
    const { onExit } = renderView();
    await flush();
    expect(bridge.callsOf("read_terminal_buffer")).toEqual([{ id: ID, afterSeq: 0 }]);
    await steps(async (seqs, exited = false) => {
      snapshot.resolve({ chunks: seqs.map(chunk), exited });
      await flush();
    });
    expect(widget().written).toEqual(written);
    expect(onExit).toHaveBeenCalledTimes(exits);
  });

  it("a refused replay still lets live output through", async () => {
    bridge.on("read_terminal_buffer", () => {
      throw "Terminal 7 does not exist";
    });
    renderView();
    await flush();
    await emit(1);
    await emit(2);
    expect(widget().written).toEqual(drawn(1, 2));
  });

  it("a view taken down while it registers removes both listeners and asks for nothing", async () => {
    const gate = deferred<void>();
    const listen = bridge.handlers.get("plugin:event|listen")!;
    bridge.on("plugin:event|listen", async (args: Record<string, unknown>) => {
      await gate.promise;
      return listen(args);
    });
    bridge.on("read_terminal_buffer", { chunks: [chunk(1)], exited: false });
    const { unmount } = renderView({ isActive: false });
    unmount();
    gate.resolve();
    await flush();
    expect(registeredEvents()).toEqual([]);
    expect(bridge.callsOf("read_terminal_buffer")).toEqual([]);
  });

  it("a remounted view draws the buffer again from its start", async () => {
    bridge.on("read_terminal_buffer", { chunks: [chunk(1), chunk(2)], exited: false });
    const { unmount } = renderView();
    await flush();
    unmount();
    expect(FakeTerminal.live()).toEqual([]);
    expect(registeredEvents()).toEqual([]);
    renderView();
    await flush();
    expect(bridge.callsOf("read_terminal_buffer")).toEqual([
      { id: ID, afterSeq: 0 },
      { id: ID, afterSeq: 0 },
    ]);
    expect(widget().written).toEqual(drawn(1, 2));
  });

  it("a double mount leaves one widget and one pair of listeners", async () => {
    bridge.on("read_terminal_buffer", { chunks: [chunk(1)], exited: false });
    render(
      <StrictMode>
        <TerminalView terminalId={ID} themeMode="dark" isActive={false} onExit={() => {}} />
      </StrictMode>,
    );
    await flush();
    await emit(2);
    await advance(50); // a hidden view writes in the frames that follow
    expect(registeredEvents()).toEqual([`terminal-exit-${ID}`, `terminal-output-${ID}`]);
    expect(widget().written.join("")).toEqual(drawn(1, 2).join(""));
    // The first mount was taken down before it followed the output: one view holds the session.
    expect(bridge.callsOf("attach_terminal_view")).toHaveLength(1);
    expect(bridge.callsOf("detach_terminal_view")).toEqual([]);
  });

  it("attaches before it listens, acknowledges what the widget parsed, and detaches when taken down", async () => {
    bridge.on("read_terminal_buffer", { chunks: [chunk(1), chunk(2)], exited: false });
    const { unmount } = renderView();
    await flush();
    const order = bridge.calls
      .map(({ cmd, args }) => (cmd === "plugin:event|listen" ? `listen ${args.event}` : cmd))
      .filter((step) => !step.startsWith("listen mireval://"));
    expect(order).toEqual([
      "resize_terminal",
      "attach_terminal_view",
      `listen terminal-output-${ID}`,
      `listen terminal-exit-${ID}`,
      "read_terminal_buffer",
      "ack_terminal_output",
      "ack_terminal_output",
    ]);
    const [{ view }] = bridge.callsOf("attach_terminal_view");
    await emit(3);
    // The fake widget parses each write at once.
    expect(bridge.callsOf("ack_terminal_output")).toEqual([1, 2, 3].map((seq) => ({ id: ID, view, seq })));
    unmount();
    expect(bridge.callsOf("detach_terminal_view")).toEqual([{ id: ID, view }]);
  });
});

describe("size", () => {
  const resizes = () => bridge.callsOf("resize_terminal");
  // Those after the one made when the view was created.
  const laterResizes = () => resizes().slice(1);

  it("fits at once and gives the console that size before asking for the replay, also when hidden", async () => {
    FakeTerminal.fitSize = { cols: 132, rows: 40 };
    const answered = deferred<null>();
    bridge.on("resize_terminal", () => answered.promise);
    bridge.on("read_terminal_buffer", { chunks: [chunk(1)], exited: false });
    renderView({ isActive: false });
    expect(widget().fitCount).toBe(1);
    expect(resizes()).toEqual([{ id: ID, cols: 132, rows: 40 }]);
    await flush();
    expect(bridge.callsOf("read_terminal_buffer")).toEqual([]);
    answered.resolve(null);
    await flush();
    expect(bridge.callsOf("read_terminal_buffer")).toEqual([{ id: ID, afterSeq: 0 }]);
    // Later size reports of a hidden view do nothing.
    FakeResizeObserver.reportAll();
    await advance(100);
    expect(resizes()).toHaveLength(1);
  });

  it("collapses size reports into one resize 50 ms after the last, even for an unchanged size", async () => {
    renderView();
    FakeTerminal.fitSize = { cols: 120, rows: 30 };
    for (let i = 0; i < 3; i++) {
      FakeResizeObserver.reportAll();
      await advance(30);
    }
    expect(laterResizes()).toEqual([]);
    await advance(20);
    expect(laterResizes()).toEqual([{ id: ID, cols: 120, rows: 30 }]);
    FakeResizeObserver.reportAll();
    await advance(50);
    expect(laterResizes()).toEqual([
      { id: ID, cols: 120, rows: 30 },
      { id: ID, cols: 120, rows: 30 },
    ]);
  });

  it("resizes 50 ms after activation, unless hidden again before", async () => {
    const { rerender } = renderView({ isActive: false });
    rerender({ isActive: true });
    await advance(30);
    rerender({ isActive: false });
    await advance(100);
    expect(laterResizes()).toEqual([]);
    rerender({ isActive: true });
    await advance(50);
    expect(laterResizes()).toEqual([{ id: ID, cols: 80, rows: 24 }]);
  });

  it("a refused resize is ignored", async () => {
    bridge.on("resize_terminal", () => {
      throw "Terminal 7 does not exist";
    });
    renderView();
    await advance(50);
    await flush();
    FakeResizeObserver.reportAll();
    await advance(50);
    expect(laterResizes()).toHaveLength(2);
  });

  it("a hidden view is fitted in the layout, then leaves it until it is shown again", async () => {
    const { rerender } = renderView({ isActive: false });
    const terminal = widget();
    const laidOut = () => terminal.opened!.style.display !== "none";
    expect(terminal.fitsLaidOut).toEqual([true]);
    expect(laidOut()).toBe(false);
    rerender({ isActive: true });
    expect(laidOut()).toBe(true);
    await advance(50);
    expect(terminal.fitsLaidOut).toEqual([true, true]);
    rerender({ isActive: false });
    expect(laidOut()).toBe(false);
  });

  it("takes the keyboard focus when created shown and each time it is shown again", async () => {
    const { rerender } = renderView({ isActive: false });
    expect(widget().focusCount).toBe(0);
    rerender({ isActive: true });
    expect(widget().focusCount).toBe(1);
    rerender({ isActive: false });
    rerender({ isActive: true });
    expect(widget().focusCount).toBe(2);
    cleanup();
    renderView();
    expect(widget().focusCount).toBe(1);
  });
});

describe("input", () => {
  it("sends nothing the widget produces while it draws the replay; answers live output after it", async () => {
    const snapshot = deferred<TerminalBufferSnapshot>();
    bridge.on("read_terminal_buffer", () => snapshot.promise);
    renderView();
    await flush();
    act(() => widget().type("\x1b[I"));
    // Live output during the replay is drawn after it, and answered.
    await act(() => bridge.emit(`terminal-output-${ID}`, { seq: 3, data: "?q live" }));
    snapshot.resolve({ chunks: [{ seq: 1, data: "?q old" }, chunk(2)], exited: false });
    await flush();
    expect(widget().written).toEqual(["?q old", "c2", "?q live"]);
    act(() => widget().type("typed"));
    await flush();
    expect(bridge.callsOf("write_terminal")).toEqual([
      { id: ID, data: "answer to ?q live" },
      { id: ID, data: "typed" },
    ]);
  });

  it("a hidden view's replay, drawn slice by slice, is not answered either", async () => {
    bridge.on("read_terminal_buffer", { chunks: [{ seq: 1, data: "?q old" }], exited: false });
    renderView({ isActive: false });
    await flush();
    await advance(50);
    expect(widget().written).toEqual(["?q old"]);
    await act(() => bridge.emit(`terminal-output-${ID}`, { seq: 2, data: "?q live" }));
    await advance(50);
    await flush();
    expect(bridge.callsOf("write_terminal")).toEqual([{ id: ID, data: "answer to ?q live" }]);
  });

  it(`${LEAVE_KEY} leaves the terminal and never reaches the program; Tab stays the program's`, async () => {
    const onLeave = vi.fn();
    renderView({ onLeave });
    const key = (key: string, type = "keydown") => widget().key(new KeyboardEvent(type, { key }));
    expect([key(LEAVE_KEY), key(LEAVE_KEY, "keyup"), key("Tab"), key("Escape")]).toEqual([false, false, true, true]);
    expect(onLeave).toHaveBeenCalledTimes(1);
    expect(widget().textarea!.getAttribute("aria-label")).toContain(LEAVE_KEY);
  });
  it("a keystroke during a long paste waits for the paste's pieces", async () => {
    const answers: (() => void)[] = [];
    bridge.on("write_terminal", () => new Promise<null>((resolve) => answers.push(() => resolve(null))));
    renderView();
    await flush();
    act(() => {
      widget().type("p".repeat(10000));
      widget().type("x");
    });
    for (let i = 0; i < 4; i++) {
      await flush();
      answers.shift()?.();
    }
    await flush();
    expect(bridge.callsOf("write_terminal").map((call) => (call.data as string).length)).toEqual([4096, 4096, 1808, 1]);
    expect(bridge.callsOf("write_terminal").at(-1)).toEqual({ id: ID, data: "x" });
  });

  it("a refused piece ends only its own input", async () => {
    let calls = 0;
    bridge.on("write_terminal", () => {
      if (calls++ === 0) throw "Terminal 7 does not exist";
      return null;
    });
    renderView();
    await flush();
    act(() => {
      widget().type("q".repeat(5000));
      widget().type("y");
    });
    await flush();
    expect(bridge.callsOf("write_terminal").map((call) => (call.data as string).length)).toEqual([4096, 1]);
  });

  it("dropped files are typed quoted, only into the active view, which then takes the focus", async () => {
    const { rerender } = renderView();
    await flush();
    const focusBefore = widget().focusCount;
    act(() => bridge.emit("mireval://drag-drop", { paths: ["C:\\a b\\x.txt", "C:\\y.txt"], position: { x: 1, y: 1 } }));
    await flush();
    expect(bridge.callsOf("write_terminal")).toEqual([{ id: ID, data: '"C:\\a b\\x.txt" "C:\\y.txt" ' }]);
    expect(widget().focusCount).toBe(focusBefore + 1);
    act(() => bridge.emit("mireval://drag-drop", { paths: [], position: { x: 1, y: 1 } }));
    rerender({ isActive: false });
    await flush();
    expect(registeredEvents().filter((name) => name.startsWith("mireval://"))).toEqual([]);
    expect(bridge.callsOf("write_terminal")).toHaveLength(1);
  });

  it("a printed link opens through the shell plug-in", () => {
    bridge.on("plugin:shell|open", null);
    renderView();
    const links = widget().addons.find((addon) => addon instanceof FakeWebLinksAddon) as FakeWebLinksAddon;
    links.handler(new MouseEvent("click"), "https://example.com/docs");
    expect(bridge.callsOf("plugin:shell|open")).toEqual([{ path: "https://example.com/docs" }]);
  });
});

describe("context menu", () => {
  function openMenu(selection = "", shiftKey = false) {
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue(
      DOMRect.fromRect({ x: 100, y: 50, width: 600, height: 400 }),
    );
    // The menu's box is the view's (no layout here to find it).
    vi.spyOn(HTMLElement.prototype, "offsetParent", "get").mockImplementation(function (this: HTMLElement) {
      return this.parentElement;
    });
    vi.spyOn(Element.prototype, "clientWidth", "get").mockReturnValue(600);
    vi.spyOn(Element.prototype, "clientHeight", "get").mockReturnValue(400);
    const view = renderView();
    widget().selection = selection;
    fireEvent.contextMenu(view.container.firstElementChild!, { clientX: 150, clientY: 80, shiftKey });
    return view;
  }

  it("opens at the pointer within the view with copy enabled only for a selection; Escape closes it", () => {
    openMenu();
    const menu = screen.getByRole("menu");
    expect(menu.style.left).toBe("50px");
    expect(menu.style.top).toBe("30px");
    expect(screen.getByRole("menuitem", { name: "复制" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("menuitem", { name: "粘贴" })).toHaveProperty("disabled", false);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("is Shift's while the program tracks the mouse: a plain right click is the program's alone", () => {
    const view = openMenu();
    fireEvent.keyDown(window, { key: "Escape" });
    widget().modes.mouseTrackingMode = "vt200";
    const box = view.container.firstElementChild!;
    expect(fireEvent.contextMenu(box, { clientX: 150, clientY: 80 })).toBe(false); // no menu of the engine's
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.contextMenu(box, { clientX: 150, clientY: 80, shiftKey: true });
    expect(screen.getByRole("menu")).toBeTruthy();
  });

  it("a press outside closes it, one on it does not", () => {
    openMenu();
    fireEvent.pointerDown(screen.getByRole("menuitem", { name: "粘贴" }));
    expect(screen.getByRole("menu")).toBeTruthy();
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("copies the selection and closes; a failing clipboard leaves it open", async () => {
    let fail = true;
    bridge.on("plugin:clipboard-manager|write_text", () => {
      if (fail) throw "clipboard busy";
      return null;
    });
    openMenu("selected text");
    fireEvent.click(screen.getByRole("menuitem", { name: "复制" }));
    await flush();
    expect(screen.getByRole("menu")).toBeTruthy();
    fail = false;
    fireEvent.click(screen.getByRole("menuitem", { name: "复制" }));
    await flush();
    expect(bridge.callsOf("plugin:clipboard-manager|write_text")).toEqual([
      { text: "selected text" },
      { text: "selected text" },
    ]);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it.each([
    ["a text is pasted through the widget", "ls -la\n", [{ id: ID, data: "[paste]ls -la\n" }]],
    ["an empty clipboard pastes nothing", "", []],
  ])("%s and the menu closes", async (_name, clipboardText, writes) => {
    bridge.on("plugin:clipboard-manager|read_text", clipboardText);
    openMenu();
    await flush(); // the replay has been drawn
    const focusBefore = widget().focusCount;
    fireEvent.click(screen.getByRole("menuitem", { name: "粘贴" }));
    await flush();
    expect(bridge.callsOf("write_terminal")).toEqual(writes);
    expect(widget().focusCount).toBe(focusBefore + 1);
    expect(screen.queryByRole("menu")).toBeNull();
  });
});

it("a theme swap recolours the same widget and keeps its content", async () => {
  bridge.on("read_terminal_buffer", { chunks: [chunk(1)], exited: false });
  const { rerender } = renderView();
  await flush();
  const before = widget();
  expect(before.options.theme).toEqual(terminalThemes.dark);
  rerender({ themeMode: "light" });
  expect(widget()).toBe(before);
  expect(before.options.theme).toEqual(terminalThemes.light);
  expect(before.written).toEqual(drawn(1));
});
