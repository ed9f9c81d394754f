import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { Terminal } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";
import { Unicode11Addon } from "@xterm/addon-unicode11";
import { WebLinksAddon } from "@xterm/addon-web-links";
import { clipboard, resizeTerminal, shell, terminalViews, type dragDrop } from "../../bridge";
import { PopupMenu } from "../../components/PopupMenu";
import { quoteDroppedPaths } from "../../lib/terminalInput";
import { useFileDrop } from "../../lib/useFileDrop";
import { terminalInputQueue } from "./inputQueue";
import { terminalOptions, terminalThemes, type ThemeMode } from "./terminalLook";
import { outputWriter, type OutputWriter } from "./outputWriter";
import { syncScrollBarOncePerFrame } from "./scrollBarSync";
import { skipRedrawsWithoutSelection } from "./selectionRedraw";
import { registerClosingStop } from "./closingViews";
import { followTerminalOutput } from "./terminalOutput";

/** Delay of a resize after a size report or an activation. */
export const FIT_DELAY_MS = 50;

/** The key that takes the keyboard focus out of the terminal; the program never gets it. */
export const LEAVE_KEY = "F6";

/** The terminal's accessible name, with the way out by keyboard. */
export const TERMINAL_LABEL = `终端（按 ${LEAVE_KEY} 将焦点移出终端）`;

// Tells this page's views apart in their hold on a session (a new view of the same session,
// after the workbench was left and entered again, is another view).
let nextViewNumber = 1;

export interface TerminalViewProps {
  terminalId: number | null;
  themeMode: ThemeMode;
  isActive?: boolean;
  onExit: () => void;
  /** The way-out key was pressed in the terminal: the focus goes elsewhere. */
  onLeave?: () => void;
}

interface Widget {
  terminal: Terminal;
  fit: FitAddon;
  send: (text: string) => void;
  output: OutputWriter;
}

interface OpenMenu {
  x: number;
  y: number;
  canCopy: boolean;
}

// A printed link opens in the system browser, never in a window of the web view.
const openLink = (_event: MouseEvent, uri: string) => {
  shell.openUrl(uri).catch(() => {});
};

/**
 * One native terminal session in the page: its output drawn once (replay and live), typed,
 * pasted and dropped input sent in order, the console kept at the widget's size while the view
 * is the active one, and copy and paste on a context menu.
 */
export function TerminalView({ terminalId, themeMode, isActive = true, onExit, onLeave }: TerminalViewProps) {
  const boxRef = useRef<HTMLDivElement>(null);
  const containerRef = useRef<HTMLDivElement>(null);
  const widgetRef = useRef<Widget | null>(null);
  const resizeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  /* eslint-disable react-hooks/refs -- the latest value for callbacks that outlive this drawing, in place as soon as it is drawn */
  const activeRef = useRef(isActive);
  activeRef.current = isActive;
  const onExitRef = useRef(onExit);
  onExitRef.current = onExit;
  const onLeaveRef = useRef(onLeave);
  onLeaveRef.current = onLeave;
  const themeRef = useRef(themeMode);
  themeRef.current = themeMode;
  /* eslint-enable react-hooks/refs */
  const [menu, setMenu] = useState<OpenMenu | null>(null);

  const cancelResize = () => {
    if (resizeTimer.current !== null) clearTimeout(resizeTimer.current);
    resizeTimer.current = null;
  };

  // Fits the widget and sets the console to its size, if this is still the shown view.
  const scheduleResize = () => {
    cancelResize();
    resizeTimer.current = setTimeout(() => {
      resizeTimer.current = null;
      const widget = widgetRef.current;
      if (!activeRef.current || !widget || terminalId === null) return;
      widget.fit.fit();
      resizeTerminal(terminalId, widget.terminal.cols, widget.terminal.rows).catch(() => {});
    }, FIT_DELAY_MS);
  };

  // The widget, its input, the container's size reports and the output. The widget is fitted
  // and the console given its size before the replay is written, so what a full-screen program
  // drew is drawn again at the width it was drawn for.
  useEffect(() => {
    const container = containerRef.current;
    if (terminalId === null || !container) return;
    const view = nextViewNumber++;
    // Laid out while the widget is opened and fitted, also in a hidden view (see below).
    container.style.display = "";
    const terminal = new Terminal(terminalOptions(themeRef.current));
    const fit = new FitAddon();
    terminal.loadAddon(fit);
    terminal.loadAddon(new WebLinksAddon(openLink));
    // Character widths as the agents' runtimes count them: an emoji takes two columns.
    terminal.loadAddon(new Unicode11Addon());
    terminal.unicode.activeVersion = "11";
    terminal.open(container);
    terminal.textarea?.setAttribute("aria-label", TERMINAL_LABEL);
    terminal.attachCustomKeyEventHandler((event) => {
      if (event.key !== LEAVE_KEY) return true;
      if (event.type === "keydown") {
        event.preventDefault();
        if (onLeaveRef.current) onLeaveRef.current();
        else terminal.blur();
      }
      return false;
    });
    const undoScrollBarSync = syncScrollBarOncePerFrame(terminal);
    const undoSelectionRedraws = skipRedrawsWithoutSelection(terminal);
    const send = terminalInputQueue(terminalId);
    const output = outputWriter({
      write: (data, parsed) => terminal.write(data, parsed),
      acknowledge: (seq) => {
        terminalViews.ackTerminalOutput(terminalId, view, seq).catch(() => {});
      },
    });
    output.setHidden(!activeRef.current);
    output.awaitReplay();
    widgetRef.current = { terminal, fit, send, output };
    // What the widget produces while it draws the replay (its answers to the queries of old
    // output, focus and mouse reports) would reach whatever reads the console now, often the
    // shell, as typed text: only what it produces afterwards is sent.
    let replaying = true;
    const input = terminal.onData((data) => {
      if (!replaying) send(data);
    });
    const observer = new ResizeObserver(() => scheduleResize());
    observer.observe(container);

    let live = true;
    let stopOutput: (() => void) | null = null;
    // Nothing more is written, and the session is let go: when the tab is being closed (at the
    // click, before the kill is answered) and when the view goes.
    const stopDrawing = () => {
      live = false;
      stopOutput?.();
      stopOutput = null;
      output.dispose();
    };
    const unregisterStop = registerClosingStop(terminalId, stopDrawing);
    fit.fit();
    resizeTerminal(terminalId, terminal.cols, terminal.rows)
      .catch(() => {})
      .then(() => {
        if (!live) return;
        stopOutput = followTerminalOutput(terminalId, view, {
          write: (data, seq) => output.push(data, seq),
          exited: () => onExitRef.current(),
          replayed: () => {
            output.replayed();
            output.afterParsed(() => {
              replaying = false;
            });
          },
        });
      });
    return () => {
      unregisterStop();
      stopDrawing();
      cancelResize();
      observer.disconnect();
      input.dispose();
      undoScrollBarSync();
      undoSelectionRedraws();
      terminal.dispose();
      widgetRef.current = null;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one widget per terminal: the resize it schedules reads the refs
  }, [terminalId]);

  // A hidden view writes its output in slices, one per frame, after the shown one. Once fitted,
  // its widget leaves the layout: it keeps parsing, but the page no longer styles and lays out
  // its rows on every frame (a hidden flood otherwise took most of the page's time).
  useEffect(() => {
    widgetRef.current?.output.setHidden(!isActive);
    const container = containerRef.current;
    if (container && widgetRef.current) container.style.display = isActive ? "" : "none";
  }, [isActive, terminalId]);

  // Becoming the shown view takes the keyboard focus, and fits and resizes shortly after;
  // hiding it again cancels that.
  useEffect(() => {
    if (!isActive || terminalId === null) return;
    widgetRef.current?.terminal.focus();
    scheduleResize();
    return cancelResize;
    // eslint-disable-next-line react-hooks/exhaustive-deps -- runs on a change of view, not on each drawing
  }, [isActive, terminalId]);

  useEffect(() => {
    const widget = widgetRef.current;
    if (widget) widget.terminal.options.theme = terminalThemes[themeMode];
  }, [themeMode]);

  const onDrop = (event: dragDrop.FileDropEvent) => {
    const widget = widgetRef.current;
    if (event.type !== "drop" || event.paths.length === 0 || !widget) return;
    widget.send(quoteDroppedPaths(event.paths));
    widget.terminal.focus();
  };
  useFileDrop(onDrop, isActive && terminalId !== null);

  const openMenu = (event: ReactMouseEvent<HTMLDivElement>) => {
    event.preventDefault();
    const widget = widgetRef.current;
    // A program that tracks the mouse has had the right click reported to it, and may act on it
    // itself (paste, say): the menu is then Shift's, whose clicks the widget keeps to itself.
    if (widget && widget.terminal.modes.mouseTrackingMode !== "none" && !event.shiftKey) return;
    widget?.terminal.focus();
    const box = boxRef.current!.getBoundingClientRect();
    setMenu({
      x: event.clientX - box.left,
      y: event.clientY - box.top,
      canCopy: widget?.terminal.hasSelection() ?? false,
    });
  };

  const dismissMenu = useCallback(() => setMenu(null), []);

  const closeMenu = () => {
    widgetRef.current?.terminal.focus();
    setMenu(null);
  };

  const copy = async () => {
    const selection = widgetRef.current?.terminal.getSelection() ?? "";
    if (!selection) return;
    try {
      await clipboard.writeText(selection);
      closeMenu();
    } catch {
      // A failed copy leaves the menu open.
    }
  };

  const paste = async () => {
    try {
      const text = await clipboard.readText();
      if (text) widgetRef.current?.terminal.paste(text);
      closeMenu();
    } catch {
      // A failed read leaves the menu open.
    }
  };

  return (
    <div ref={boxRef} className="relative h-full w-full" onContextMenu={openMenu}>
      <div ref={containerRef} className="h-full w-full" />
      {menu && (
        <PopupMenu
          x={menu.x}
          y={menu.y}
          placement="absolute"
          items={[
            { label: "复制", enabled: menu.canCopy, onChoose: () => void copy() },
            { label: "粘贴", enabled: terminalId !== null, onChoose: () => void paste() },
          ]}
          onClose={dismissMenu}
        />
      )}
    </div>
  );
}
