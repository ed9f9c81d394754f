#!/usr/bin/python3
"""End-to-end tests of how the page reaches the fake services of the tests: the page settings
that a test build hands over for one run, and which TLS the page's two ways of fetching trust
(the HTTP plug-in trusts the test authority; the web view's own fetch does not, so services it
reaches serve plain http on loopback)."""
import sys

from fake_service import FakeService, Reply, TestCA
from page_support import ORIGIN, page_env, page_main, wait_for_shell
from window_support import Session

# Runs `fetch` of the page's HTTP plug-in client, or the web view's own, and answers the status
# or the rejection's text.
FETCH = """
const [url, own, done] = arguments;
const send = own ? fetch(url) : window.__mirevalHttpFetch(url);
send.then(async (response) => done({status: response.status, body: await response.text()}),
          (error) => done({error: String(error)}));
"""

# The page's client of the HTTP plug-in, reached the way the page's bundle calls it.
DEFINE_HTTP_FETCH = """
window.__mirevalHttpFetch = async (url) => {
  const invoke = (cmd, args) => window.__MIREVAL_INTERNALS__.invoke(cmd, args);
  const rid = await invoke("plugin:http|fetch", {clientConfig: {method: "GET", url, headers: [], data: null}});
  const answer = await invoke("plugin:http|fetch_send", {rid});
  let text = "";
  for (;;) {
    const piece = await invoke("plugin:http|fetch_read_body", {rid: answer.rid});
    text += atob(piece.data || "");
    if (piece.done) break;
  }
  return {status: answer.status, text: async () => text};
};
"""


def test_settings_and_tls_of_the_two_fetches(args, root):
    ca = TestCA(root)
    env = page_env(root, {})
    with FakeService(ca) as tls, FakeService(cors_origin=ORIGIN) as plain:
        for service in (tls, plain):
            service.route("GET", "/api/ping", lambda request: Reply.text("pong"))
        env.update(ca.env(), MIREVAL_AGENT_SERVICE_URL=tls.url, MIREVAL_SHOP_URL=plain.url)
        with Session(args.agent, env) as session:
            driver = session.driver
            wait_for_shell(session)
            settings = driver.execute_script("return globalThis.__MIREVAL_PAGE_SETTINGS__")
            assert settings == {"AGENT_SERVICE_URL": tls.url, "SHOP_URL": plain.url}, settings
            driver.execute_script(DEFINE_HTTP_FETCH)

            def fetch(url, own):
                return driver.execute_async_script(FETCH, url, own)

            # The HTTP plug-in trusts the authority the test handed over.
            assert fetch(tls.url + "/api/ping", False) == {"status": 200, "body": "pong"}
            # The web view's own fetch does not: the request never reaches the service.
            got = fetch(tls.url + "/api/ping", True)
            assert "error" in got, got
            assert len(tls.requests("GET", "/api/ping")) == 1
            # Plain http on loopback is reachable from the page's secure origin.
            assert fetch(plain.url + "/api/ping", True) == {"status": 200, "body": "pong"}


if __name__ == "__main__":
    sys.exit(page_main(globals(), "service end-to-end tests"))
