// The terminal view's drawing path without the bridge: a session's output, as the native side
// cuts it (pieces of 4096 bytes, decoded), arrives at a set rate and is drawn either the way the
// view draws it or by plain writes of each piece into the widget. Both widgets carry the view's
// add-ons (character widths of Unicode 11, links). Reports through the title.
import { FitAddon } from "@xterm/addon-fit";
import { Unicode11Addon } from "@xterm/addon-unicode11";
import { WebLinksAddon } from "@xterm/addon-web-links";
import { Terminal } from "@xterm/xterm";
import "@xterm/xterm/css/xterm.css";
import { outputWriter } from "../../../web/src/features/workbench/outputWriter";
import { syncScrollBarOncePerFrame } from "../../../web/src/features/workbench/scrollBarSync";
import { skipRedrawsWithoutSelection } from "../../../web/src/features/workbench/selectionRedraw";
import { terminalOptions } from "../../../web/src/features/workbench/terminalLook";

const query = new URLSearchParams(location.search);
const side = query.get("side") ?? "view";
const lines = Number(query.get("lines") ?? 750000);
const bytesPerMs = Number(query.get("rate") ?? 60) * 1000;
const filler = "|终端输出测试|terminal-output-benchmark|0123456789abcdef";
const lineOf = (n: number) => String(n).padStart(7, "0") + filler;

function pieces(): { texts: string[]; bytes: number } {
  const encoded = new TextEncoder().encode(Array.from({ length: lines }, (_, i) => lineOf(i + 1) + "\n").join(""));
  const decoder = new TextDecoder();
  const texts: string[] = [];
  for (let at = 0; at < encoded.length; at += 4096) {
    const text = decoder.decode(encoded.subarray(at, at + 4096), { stream: true });
    if (text) texts.push(text);
  }
  return { texts, bytes: encoded.length };
}

const report = (text: string) => {
  document.title = "report " + text;
};

function run() {
  const { texts, bytes } = pieces();
  const box = document.getElementById("terminal")!;
  const terminal = new Terminal(terminalOptions("dark"));
  const fit = new FitAddon();
  terminal.loadAddon(fit);
  terminal.loadAddon(new WebLinksAddon());
  terminal.loadAddon(new Unicode11Addon());
  terminal.unicode.activeVersion = "11";
  terminal.open(box);
  fit.fit();
  let write: (data: string) => void;
  if (side === "view") {
    syncScrollBarOncePerFrame(terminal);
    skipRedrawsWithoutSelection(terminal);
    const writer = outputWriter({ write: (data, parsed) => terminal.write(data, parsed) });
    write = writer.push;
  } else {
    write = (data) => terminal.write(data);
  }
  const rows = box.querySelector(".xterm-rows")!;
  const last = lineOf(lines);
  // Give the widget its first layout before the output starts.
  setTimeout(() => {
    const begin = performance.now();
    const observer = new MutationObserver(() => {
      const drawn = [...rows.children].map((row) => (row.textContent ?? "").replace(/\s+$/, ""));
      const end = drawn.indexOf(last);
      if (end < 0) return;
      observer.disconnect();
      const seconds = (performance.now() - begin) / 1000;
      const tail = drawn.slice(0, end + 1).filter((row) => /^[0-9]{7}[|]/.test(row));
      const gap = tail.some((row, i) => row !== lineOf(lines - tail.length + 1 + i));
      report(gap ? "failed drawn tail: " + tail.join(" / ") : `ok ${seconds} ${bytes}`);
    });
    observer.observe(rows, { childList: true, subtree: true, characterData: true });
    // The arrival: as many pieces as the rate allows by now, in tasks of their own.
    const channel = new MessageChannel();
    let next = 0;
    let sent = 0;
    channel.port1.onmessage = () => {
      const due = (performance.now() - begin) * bytesPerMs;
      while (next < texts.length && sent < due) {
        sent += 4096;
        write(texts[next++]);
      }
      if (next < texts.length) channel.port2.postMessage(null);
    };
    channel.port2.postMessage(null);
  }, 300);
}

try {
  run();
} catch (error) {
  report("failed " + String(error));
}
