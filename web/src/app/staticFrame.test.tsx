import { afterEach, beforeEach, expect, it } from "vitest";
import { cleanup, render } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { AppRoutes } from "./App";
import { renderStaticFrame, STATIC_FRAME_MARK } from "./staticFrame";
import { installFakeBridge } from "../test/fakeBridge";

beforeEach(() => {
  installFakeBridge().on("check_environment", () => new Promise(() => {}));
});
afterEach(cleanup);

it("is the frame the page draws at / (both navigation regions, the active entry), with an empty outlet", () => {
  const frame = document.createElement("div");
  frame.innerHTML = renderStaticFrame();
  const { container } = render(
    <MemoryRouter initialEntries={["/"]}>
      <AppRoutes />
    </MemoryRouter>,
  );
  const navigation = (root: ParentNode) => [...root.querySelectorAll("nav")].map((nav) => nav.outerHTML);
  expect(navigation(frame)).toHaveLength(2);
  expect(navigation(frame)).toEqual(navigation(container));
  expect(frame.querySelector("main")?.innerHTML).toBe("");
  expect(frame.firstElementChild?.className).toBe(container.firstElementChild?.className);
  // Marked until the script has drawn the page; the page's own frame is not.
  expect(frame.firstElementChild?.hasAttribute(STATIC_FRAME_MARK)).toBe(true);
  expect(container.querySelector(`[${STATIC_FRAME_MARK}]`)).toBeNull();
});
