import { renderToStaticMarkup } from "react-dom/server";
import { Route, Routes, StaticRouter } from "react-router";
import { AppShell } from "./AppShell";

/** Marks the frame's top element until the script has drawn the page in its place. */
export const STATIC_FRAME_MARK = "data-static-frame";

/**
 * The shell as it is drawn at "/" with an empty outlet, as markup. The build writes it into the
 * page document, so the window paints the frame before any script has loaded; the script then
 * draws the same frame in its place. It runs in Node at build time: the shell must not touch
 * the browser's objects while it is imported or drawn.
 */
export function renderStaticFrame(): string {
  const markup = renderToStaticMarkup(
    <StaticRouter location="/">
      <Routes>
        <Route element={<AppShell />}>
          <Route index element={null} />
        </Route>
      </Routes>
    </StaticRouter>,
  );
  return markup.replace(/^<([a-z][a-z0-9-]*)/, `<$1 ${STATIC_FRAME_MARK}=""`);
}
