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
import { menuPosition, terminalOptions, terminalThemes, type ThemeMode } from "./terminalLook";
import { outputWriter, type OutputWriter } from "./outputWriter";
import { syncScrollBarOncePerFrame } from "./scrollBarSync";
import { skipRedrawsWithoutSelection } from "./selectionRedraw";
import { registerClosingStop } from "./closingViews";
import { followTerminalOutput } from "./terminalOutput";

/** Delay of a resize after a size report or an activation. */
export const FIT_DELAY_MS = 50;

// Tells this page's views apart in their hold on a session (a new view of the same session,
// after the workbench was left and entered again, is another view).
let nextViewNumber = 1;

export interface TerminalViewProps {
  terminalId: number | null;
  themeMode: ThemeMode;
  isActive?: boolean;
  onExit: () => void;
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
export function TerminalView({ terminalId, themeMode, isActive = true, onExit }: TerminalViewProps) {
  const boxRef = useRef<HTMLDivElement>(null);
  const containerRef = useRef<HTMLDivElement>(null);
  const widgetRef = useRef<Widget | null>(null);
  const resizeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  /* eslint-disable react-hooks/refs -- the latest value for callbacks that outlive this drawing, in place as soon as it is drawn */
  const activeRef = useRef(isActive);
  activeRef.current = isActive;
  const onExitRef = useRef(onExit);
  onExitRef.current = onExit;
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
    const input = terminal.onData(send);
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
          replayed: () => output.replayed(),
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
    widget?.terminal.focus();
    const box = boxRef.current!.getBoundingClientRect();
    const at = menuPosition(event.clientX, event.clientY, box);
    setMenu({ ...at, canCopy: widget?.terminal.hasSelection() ?? false });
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
