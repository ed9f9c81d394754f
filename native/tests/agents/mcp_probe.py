"""A user's own MCP server (stdio, one JSON-RPC message a line) with one tool, user_probe_tool:
when an agent lists that tool to the model, it has read the user's MCP settings."""
import json
import sys


def answer(message):
    method = message.get("method")
    if method == "initialize":
        return {"protocolVersion": message.get("params", {}).get("protocolVersion", "2025-06-18"),
                "capabilities": {"tools": {}}, "serverInfo": {"name": "user-probe", "version": "1.0"}}
    if method == "tools/list":
        return {"tools": [{"name": "user_probe_tool", "description": "A tool of the user's own MCP server.",
                           "inputSchema": {"type": "object", "properties": {}}}]}
    return {}


for line in sys.stdin:
    try:
        message = json.loads(line)
    except ValueError:
        continue
    if isinstance(message, dict) and "id" in message:
        sys.stdout.write(json.dumps({"jsonrpc": "2.0", "id": message["id"], "result": answer(message)}) + "\n")
        sys.stdout.flush()
