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

// The window embeds the build output folder as it is: the document (with the shell's static
// frame), the main script with the first page, one script chunk per further page (and the
// modules they share), one style sheet and the two icons of public/.
// `npm run build -- --outDir <dir>` writes it elsewhere.
export default defineConfig({
  plugins: [react(), tailwindcss(), staticFrame()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 2048,
  },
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
