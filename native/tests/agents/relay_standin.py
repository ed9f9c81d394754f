"""A stand-in of the relay's model endpoints on 127.0.0.1: the Messages API (/v1/messages) and
the Responses API (/v1/responses and /responses; any path ending in /messages or /responses,
so a user's second provider can be served under a prefix of its own), streamed as server-sent
events when the request asks for it. Every answer is the same short text; only a stand-in made
with `subagent_once` answers the first Messages request that offers Claude Code's subagent tool
with one call of it (the subagent's own requests, and everything after, get the text). Each
request is logged with its path, its key headers, the model it names and its body."""
import http.server
import itertools
import json
import threading
import time

ANSWER = "stand-in answer"


def key_of(headers):
    """The key a request carries: the x-api-key header, else the Authorization bearer."""
    if headers.get("x-api-key"):
        return headers["x-api-key"]
    authorization = headers.get("Authorization", "")
    return authorization[len("Bearer "):] if authorization.startswith("Bearer ") else authorization or None


def sse(event, data):
    return f"event: {event}\ndata: {json.dumps(data)}\n\n".encode()


def message_events(model, ids, tool=None):
    """A streamed message: the stand-in's text, or with `tool` one call of that subagent tool."""
    message_id = f"msg_standin_{next(ids)}"
    usage = {"input_tokens": 10, "output_tokens": 3}
    message = {"id": message_id, "type": "message", "role": "assistant", "model": model, "content": [],
               "stop_reason": None, "stop_sequence": None, "usage": usage}
    if tool:
        block = {"type": "tool_use", "id": f"toolu_standin_{next(ids)}", "name": tool, "input": {}}
        delta = {"type": "input_json_delta", "partial_json": json.dumps(SUBAGENT_INPUT)}
    else:
        block = {"type": "text", "text": ""}
        delta = {"type": "text_delta", "text": ANSWER}
    yield sse("message_start", {"type": "message_start", "message": message})
    yield sse("content_block_start", {"type": "content_block_start", "index": 0, "content_block": block})
    yield sse("content_block_delta", {"type": "content_block_delta", "index": 0, "delta": delta})
    yield sse("content_block_stop", {"type": "content_block_stop", "index": 0})
    yield sse("message_delta", {"type": "message_delta",
                                "delta": {"stop_reason": "tool_use" if tool else "end_turn", "stop_sequence": None},
                                "usage": {"output_tokens": 3}})
    yield sse("message_stop", {"type": "message_stop"})


def subagent_tool(body):
    """The name of the tool that starts a subagent (the one taking a `subagent_type`) among the
    tools the request offers, or None."""
    for tool in body.get("tools") or []:
        if "subagent_type" in (tool.get("input_schema") or {}).get("properties", {}):
            return tool.get("name")
    return None


SUBAGENT_INPUT = {"description": "Look around", "prompt": "Say hello.", "subagent_type": "general-purpose"}


def message_body(model, ids):
    return {"id": f"msg_standin_{next(ids)}", "type": "message", "role": "assistant", "model": model,
            "content": [{"type": "text", "text": ANSWER}], "stop_reason": "end_turn", "stop_sequence": None,
            "usage": {"input_tokens": 10, "output_tokens": 3}}


def response_parts(model, ids):
    number = next(ids)
    item = {"id": f"msg_standin_{number}", "type": "message", "status": "completed", "role": "assistant",
            "content": [{"type": "output_text", "text": ANSWER, "annotations": []}]}
    response = {"id": f"resp_standin_{number}", "object": "response", "created_at": int(time.time()),
                "status": "completed", "model": model, "output": [item],
                "usage": {"input_tokens": 10, "input_tokens_details": {"cached_tokens": 0}, "output_tokens": 3,
                          "output_tokens_details": {"reasoning_tokens": 0}, "total_tokens": 13}}
    return response, item


def response_events(model, ids):
    response, item = response_parts(model, ids)
    started = dict(response, status="in_progress", output=[], usage=None)
    empty_item = dict(item, status="in_progress", content=[])
    part = {"type": "output_text", "text": "", "annotations": []}
    events = [
        ("response.created", {"response": started}),
        ("response.in_progress", {"response": started}),
        ("response.output_item.added", {"output_index": 0, "item": empty_item}),
        ("response.content_part.added", {"item_id": item["id"], "output_index": 0, "content_index": 0, "part": part}),
        ("response.output_text.delta", {"item_id": item["id"], "output_index": 0, "content_index": 0,
                                        "delta": ANSWER}),
        ("response.output_text.done", {"item_id": item["id"], "output_index": 0, "content_index": 0,
                                       "text": ANSWER}),
        ("response.content_part.done", {"item_id": item["id"], "output_index": 0, "content_index": 0,
                                        "part": item["content"][0]}),
        ("response.output_item.done", {"output_index": 0, "item": item}),
        ("response.completed", {"response": response}),
    ]
    for number, (event, data) in enumerate(events):
        yield sse(event, dict(data, type=event, sequence_number=number))


class RelayStandIn:
    """The stand-in, serving on a free port of 127.0.0.1 in a thread of its own."""

    def __init__(self, subagent_once=False):
        self.requests = []
        self._subagent_pending = subagent_once
        self._lock = threading.Lock()
        self._ids = itertools.count(1)
        standin = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                standin._log(self, None)
                self._answer(404, {"error": {"type": "not_found_error", "message": "not served"}})

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                raw = self.rfile.read(length) if length else b""
                try:
                    body = json.loads(raw or b"{}")
                except ValueError:
                    body = {}
                standin._log(self, body)
                path = self.path.split("?", 1)[0]
                model = body.get("model", "")
                if path.endswith("/messages"):
                    if body.get("stream"):
                        tool = standin._take_subagent_call(body)
                        return self._stream(message_events(model, standin._ids, tool))
                    return self._answer(200, message_body(model, standin._ids))
                if path.endswith("/responses"):
                    if body.get("stream", False):
                        return self._stream(response_events(model, standin._ids))
                    return self._answer(200, response_parts(model, standin._ids)[0])
                self._answer(404, {"error": {"type": "not_found_error", "message": "not served"}})

            def _answer(self, status, value):
                data = json.dumps(value).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def _stream(self, events):
                self.send_response(200)
                self.send_header("Content-Type", "text/event-stream")
                self.send_header("Cache-Control", "no-cache")
                self.send_header("Connection", "close")
                self.end_headers()
                for event in events:
                    self.wfile.write(event)
                    self.wfile.flush()
                self.close_connection = True

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self.port = self._server.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def _take_subagent_call(self, body):
        """The subagent tool to call in answer to this request, once."""
        tool = subagent_tool(body) if isinstance(body, dict) else None
        with self._lock:
            if not (tool and self._subagent_pending):
                return None
            self._subagent_pending = False
        return tool

    def _log(self, handler, body):
        entry = {
            "method": handler.command,
            "path": handler.path.split("?", 1)[0],
            "key": key_of(handler.headers),
            "x_api_key": handler.headers.get("x-api-key"),
            "authorization": handler.headers.get("Authorization"),
            "model": body.get("model") if isinstance(body, dict) else None,
            "body": body,
        }
        with self._lock:
            self.requests.append(entry)
        print(f"relay stand-in: {entry['method']} {entry['path']} key={entry['key']} model={entry['model']}", flush=True)

    def taken(self):
        """The requests logged so far, and a fresh log from here on."""
        with self._lock:
            taken, self.requests = self.requests, []
        return taken

    def close(self):
        self._server.shutdown()
        self._server.server_close()
