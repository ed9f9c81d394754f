import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The window embeds the build output folder as it is: one document, one script, one style sheet
// and the two icons of public/. `npm run build -- --outDir <dir>` writes it elsewhere.
export default defineConfig({
  plugins: [react(), tailwindcss()],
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
