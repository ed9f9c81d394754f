// Stand-ins for the terminal widget, its two add-ons and the size observer, for the tests of
// the view and the workbench: they record what the view asks of them.
import type { ITerminalOptions } from "@xterm/xterm";

export class FakeTerminal {
  static all: FakeTerminal[] = [];
  /** The size that the next fit gives every widget. */
  static fitSize = { cols: 80, rows: 24 };

  options: ITerminalOptions;
  written: string[] = [];
  cols = 80;
  rows = 24;
  disposed = false;
  opened: HTMLElement | null = null;
  selection = "";
  focusCount = 0;
  fitCount = 0;
  /** Whether the widget's container was in the layout at each fit. */
  fitsLaidOut: boolean[] = [];
  addons: unknown[] = [];
  /** The widget's width tables: its own default until the add-on's are chosen. */
  unicode = { activeVersion: "6" };
  /** Whether the program has switched mouse reports on. */
  modes = { mouseTrackingMode: "none" as "none" | "vt200" };
  textarea: HTMLTextAreaElement | undefined;
  keyHandler: ((event: KeyboardEvent) => boolean) | null = null;
  blurCount = 0;
  private dataHandlers = new Set<(data: string) => void>();

  constructor(options: ITerminalOptions) {
    this.options = { ...options };
    FakeTerminal.all.push(this);
  }

  static live(): FakeTerminal[] {
    return FakeTerminal.all.filter((terminal) => !terminal.disposed);
  }

  loadAddon(addon: { activate?: (terminal: FakeTerminal) => void }) {
    this.addons.push(addon);
    addon.activate?.(this);
  }
  open(element: HTMLElement) {
    this.opened = element;
    // Kept out of the document: the page's own fields are what the tests look up there.
    this.textarea = document.createElement("textarea");
  }
  /** Takes the data as parsed at once; a query ("?q...") is answered while it is parsed. */
  write(data: string, parsed?: () => void) {
    this.written.push(data);
    if (data.startsWith("?q")) this.type(`answer to ${data}`);
    parsed?.();
  }
  attachCustomKeyEventHandler(handler: (event: KeyboardEvent) => boolean) {
    this.keyHandler = handler;
  }
  /** A key as the widget meets it: answers whether the widget goes on to handle it. */
  key(event: KeyboardEvent) {
    return this.keyHandler ? this.keyHandler(event) : true;
  }
  blur() {
    this.blurCount++;
  }
  onData(handler: (data: string) => void) {
    this.dataHandlers.add(handler);
    return { dispose: () => this.dataHandlers.delete(handler) };
  }
  /** Input as the widget would produce it (typed keys, its own answers). */
  type(data: string) {
    this.dataHandlers.forEach((handler) => handler(data));
  }
  paste(text: string) {
    this.type(`[paste]${text}`);
  }
  hasSelection() {
    return this.selection !== "";
  }
  getSelection() {
    return this.selection;
  }
  focus() {
    this.focusCount++;
  }
  dispose() {
    this.disposed = true;
  }
}

export class FakeFitAddon {
  private terminal: FakeTerminal | null = null;
  activate(terminal: FakeTerminal) {
    this.terminal = terminal;
  }
  fit() {
    const terminal = this.terminal!;
    terminal.fitCount++;
    terminal.fitsLaidOut.push(terminal.opened?.style.display !== "none");
    terminal.cols = FakeTerminal.fitSize.cols;
    terminal.rows = FakeTerminal.fitSize.rows;
  }
}

export class FakeWebLinksAddon {
  constructor(readonly handler: (event: MouseEvent, uri: string) => void) {}
  activate() {}
}

export class FakeUnicode11Addon {
  activate() {}
}

export class FakeResizeObserver {
  static all: FakeResizeObserver[] = [];
  observed: Element[] = [];
  connected = true;
  constructor(private readonly callback: () => void) {
    FakeResizeObserver.all.push(this);
  }
  observe(element: Element) {
    this.observed.push(element);
  }
  disconnect() {
    this.connected = false;
  }
  /** A size report of the observed container. */
  report() {
    if (this.connected) this.callback();
  }
  static reportAll() {
    FakeResizeObserver.all.forEach((observer) => observer.report());
  }
}

/** Starts every test with no widget and no observer. */
export function resetFakeWidgets() {
  FakeTerminal.all = [];
  FakeTerminal.fitSize = { cols: 80, rows: 24 };
  FakeResizeObserver.all = [];
  globalThis.ResizeObserver = FakeResizeObserver as unknown as typeof ResizeObserver;
}
