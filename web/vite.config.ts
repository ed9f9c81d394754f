import { createServer, type Plugin } from "vite";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

const ROOT_ELEMENT = '<div id="root"></div>';

/**
 * Writes the shell's static frame (src/app/staticFrame.tsx) into the page document's root
 * element, so that the first paint needs no script.
 */
function staticFrame(): Plugin {
  return {
    name: "mireval-static-frame",
    apply: "build",
    async transformIndexHtml(html) {
      if (!html.includes(ROOT_ELEMENT)) throw new Error(`index.html has no ${ROOT_ELEMENT}`);
      const server = await createServer({
        configFile: false,
        plugins: [react()],
        logLevel: "silent",
        appType: "custom",
        server: { middlewareMode: true, hmr: false, ws: false },
      });
      try {
        const { renderStaticFrame } = await server.ssrLoadModule("/src/app/staticFrame.tsx");
        return html.replace(ROOT_ELEMENT, `<div id="root">${renderStaticFrame()}</div>`);
      } finally {
        await server.close();
      }
    },
  };
}

const ENTRY_SCRIPT = /<script type="module" crossorigin src="(\/assets\/[^"]+\.js)"><\/script>\s*/;
const ENTRY_STYLE = /<link rel="stylesheet" crossorigin href="\/(assets\/[^"]+\.css)">/;

/**
 * Lets the document paint its static frame before the main script runs: the style sheet is
 * written into the document (no fetch stands between the document and its first paint), and
 * the main script is added once the first frame has been drawn (or after 100 ms, whichever
 * comes first) instead of running while the frame waits for it.
 */
function paintBeforeScript(): Plugin {
  return {
    name: "mireval-paint-before-script",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(html, context) {
        const script = ENTRY_SCRIPT.exec(html);
        const style = ENTRY_STYLE.exec(html);
        const sheet = style && context.bundle?.[style[1]];
        if (!script || !style || sheet?.type !== "asset") {
          throw new Error("index.html has no entry script and style sheet of the expected form");
        }
        delete context.bundle![style[1]];
        // A window that is not shown draws no frame: the timer starts the script all the same.
        const loader =
          "<script>{ let started = false; const start = () => { if (started) return; started = true; " +
          `const main = document.createElement("script"); main.type = "module"; main.src = "${script[1]}"; ` +
          "document.head.append(main); }; requestAnimationFrame(() => setTimeout(start)); setTimeout(start, 100); }</script>";
        return html
          .replace(script[0], "")
          .replace(style[0], () => `<style>${String(sheet.source)}</style>`)
          .replace("</body>", () => `${loader}\n  </body>`);
      },
    },
  };
}

// The window embeds the build output folder as it is: the document (with the shell's static
// frame and the style sheet), the main script with the first page, one script chunk per further
// page (and the modules they share) and the two icons of public/.
// `npm run build -- --outDir <dir>` writes it elsewhere.
export default defineConfig({
  plugins: [react(), tailwindcss(), staticFrame(), paintBeforeScript()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 2048,
  },
  // The tests of the window's injected script read its files from the native sources, and the
  // test of the build settings the native build's defaults.
  server: { fs: { allow: [".", "../native/src/webview", "../cmake"] } },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test/setup.ts"],
    restoreMocks: true,
    // Rendering the whole shell in jsdom takes seconds on a loaded machine; a test that
    // really hangs still fails, just later.
    testTimeout: 30000,
  },
});
