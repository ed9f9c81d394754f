"""Fake HTTP(S) services on 127.0.0.1 for the end-to-end tests, from Python's standard library.

A test makes a certificate authority of its own (`TestCA`, with openssl) and starts one or more
`FakeService`s with it: each listens on a free loopback port, answers its routes from a table
and logs every request. The application trusts the authority through MIREVAL_TEST_CA_BUNDLE
(`TestCA.env()`); the page is pointed at a service through the page settings of the test build
(MIREVAL_RELAY_BASE_URL, MIREVAL_AGENT_SERVICE_URL, ...), so tests running side by side never
share an address.

    ca = TestCA(root)
    with FakeService(ca) as relay:
        relay.route("POST", "/api/v1/auth/login", lambda request: Reply.json({"code": 0, "data": {...}}))
        env.update(ca.env(), MIREVAL_RELAY_BASE_URL=relay.url)
        ...
        assert relay.requests("POST", "/api/v1/auth/login")[0].json()["email"] == "a@b.c"
"""
import json
import os
import re
import ssl
import subprocess
import threading
import time
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit


class TestCA:
    """A certificate authority and a certificate for 127.0.0.1 and localhost, made in `root`."""

    def __init__(self, root):
        self.folder = os.path.join(root, "test-ca")
        os.makedirs(self.folder, exist_ok=True)
        self.ca_file = os.path.join(self.folder, "ca.pem")
        self.cert_file = os.path.join(self.folder, "server.pem")
        self.key_file = os.path.join(self.folder, "server.key")
        ca_key = os.path.join(self.folder, "ca.key")
        request = os.path.join(self.folder, "server.csr")
        extensions = os.path.join(self.folder, "server.ext")
        with open(extensions, "w") as out:
            out.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                      "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")
        steps = [
            ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", self.ca_file,
             "-days", "2", "-subj", "/CN=Mireval test CA"],
            ["req", "-newkey", "rsa:2048", "-nodes", "-keyout", self.key_file, "-out", request,
             "-subj", "/CN=127.0.0.1"],
            ["x509", "-req", "-in", request, "-CA", self.ca_file, "-CAkey", ca_key, "-CAcreateserial",
             "-out", self.cert_file, "-days", "2", "-extfile", extensions],
        ]
        for step in steps:
            subprocess.run(["openssl", *step], check=True, capture_output=True)

    def env(self):
        """The variables that make the test build's HTTP client trust this authority alone."""
        return {"MIREVAL_TEST_CA_BUNDLE": self.ca_file}

    def server_context(self):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.cert_file, self.key_file)
        return context


@dataclass
class Request:
    method: str
    path: str  # without the query
    query: dict  # name -> list of values
    headers: dict  # lower-case name -> value
    body: bytes
    time: float = field(default_factory=time.monotonic)

    def json(self):
        return json.loads(self.body.decode("utf-8"))

    def header(self, name):
        return self.headers.get(name.lower())


@dataclass
class Reply:
    status: int = 200
    body: bytes = b""
    headers: dict = field(default_factory=dict)
    delay: float = 0.0  # seconds before the answer starts
    drop: bool = False  # close the connection without an answer
    chunks: list = None  # the body in pieces, with `chunk_delay` between them, without Content-Length
    chunk_delay: float = 0.0

    @staticmethod
    def json(value, status=200, **options):
        body = json.dumps(value, ensure_ascii=False).encode("utf-8")
        return Reply(status, body, {"Content-Type": "application/json; charset=utf-8"}, **options)

    @staticmethod
    def text(text, status=200, content_type="text/plain; charset=utf-8", **options):
        return Reply(status, text.encode("utf-8"), {"Content-Type": content_type}, **options)


class FakeService:
    """A threaded HTTP server on 127.0.0.1 (HTTPS when given a `TestCA`) that answers from a table
    of routes. A route's handler takes a `Request` and answers a `Reply`; a path may be a regular
    expression (`route_pattern`). Unrouted requests get 404. `cors_origin` adds the CORS headers a
    page of that origin needs, preflights included."""

    def __init__(self, ca=None, cors_origin=None):
        self.ca = ca
        self.cors_origin = cors_origin
        self.log = []
        self._routes = []
        self._lock = threading.Lock()
        self._server = ThreadingHTTPServer(("127.0.0.1", 0), self._handler_class())
        self._server.daemon_threads = True
        if ca is not None:
            # The handshake happens on the first read, in the request's own thread.
            self._server.socket = ca.server_context().wrap_socket(
                self._server.socket, server_side=True, do_handshake_on_connect=False)
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    @property
    def url(self):
        scheme = "https" if self.ca is not None else "http"
        return f"{scheme}://127.0.0.1:{self._server.server_address[1]}"

    def route(self, method, path, handler):
        """Answers `method` `path` (exact) with handler(request); a later route of the same key wins."""
        self._add(method, lambda candidate: candidate == path, handler)

    def route_pattern(self, method, pattern, handler):
        """Answers paths that match `pattern` whole; handler(request, match)."""
        regex = re.compile(pattern)
        self._add(method, lambda candidate: regex.fullmatch(candidate),
                  lambda request: handler(request, regex.fullmatch(request.path)))

    def _add(self, method, matches, handler):
        with self._lock:
            self._routes.insert(0, (method.upper(), matches, handler))

    def requests(self, method=None, path=None):
        """The logged requests, optionally only those of one method and path, in arrival order."""
        with self._lock:
            return [r for r in self.log if (method is None or r.method == method) and (path is None or r.path == path)]

    def _answer(self, request):
        with self._lock:
            self.log.append(request)
            routes = list(self._routes)
        for method, matches, handler in routes:
            if method == request.method and matches(request.path):
                return handler(request)
        return Reply.text("not found", 404)

    def _handler_class(self):
        service = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _serve(self):
                split = urlsplit(self.path)
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                request = Request(self.command, split.path, parse_qs(split.query, keep_blank_values=True),
                                  {k.lower(): v for k, v in self.headers.items()}, body)
                if self.command == "OPTIONS" and service.cors_origin:
                    reply = Reply(204)
                    with service._lock:
                        service.log.append(request)
                else:
                    reply = service._answer(request)
                if reply.delay:
                    time.sleep(reply.delay)
                if reply.drop:
                    self.close_connection = True
                    self.connection.close()
                    return
                self.send_response(reply.status)
                headers = dict(reply.headers)
                if service.cors_origin:
                    headers.setdefault("Access-Control-Allow-Origin", service.cors_origin)
                    headers.setdefault("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS")
                    headers.setdefault("Access-Control-Allow-Headers", "*")
                for name, value in headers.items():
                    self.send_header(name, value)
                if reply.chunks is not None:
                    self.send_header("Connection", "close")
                    self.end_headers()
                    for piece in reply.chunks:
                        self.wfile.write(piece)
                        self.wfile.flush()
                        if reply.chunk_delay:
                            time.sleep(reply.chunk_delay)
                    self.close_connection = True
                    return
                self.send_header("Content-Length", str(len(reply.body)))
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(reply.body)

            do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = _serve

        return Handler

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()
