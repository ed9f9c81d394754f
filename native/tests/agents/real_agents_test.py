"""The product's agent and mirror commands against the real programs they configure: Claude Code,
Codex and OpenCode (pinned in package-lock.json beside this file), npm and Debian's pip. The
agents talk to a stand-in of the relay on 127.0.0.1 (relay_standin.py); each case runs in a
sandbox of its own, and the product's side is driven through mireval-invoke.

    real_agents_test.py --invoke build/bin/mireval-invoke --scratch build/agent-runs CLASS[.TEST]
    real_agents_test.py --list    # the classes with cases, one a line (ctest has an entry for each)
"""
import argparse
import dataclasses
import glob
import json
import os
import re
import shlex
import subprocess
import sys
import typing
import unittest

import agent_support as support
from relay_standin import ANSWER, RelayStandIn

WEB = os.path.normpath(os.path.join(support.HERE, "..", "..", "..", "web"))
KEY = "sk-relay-test-key"
OPTIONS = argparse.Namespace(invoke=None, scratch=None)


def codex_exec(*args):
    """`codex exec` with its banner (model, provider, approval, sandbox) on standard error."""
    return [support.CODEX, "exec", *support.CODEX_QUIET, "--skip-git-repo-check", *args]


def claude_session_id(run):
    return json.loads(run.stdout)["session_id"]


def codex_session_id(run):
    for line in run.stdout.splitlines():
        if line.startswith("{") and json.loads(line).get("type") == "thread.started":
            return json.loads(line)["thread_id"]
    raise AssertionError(f"codex exec --json named no thread:\n{run.stdout}")


@dataclasses.dataclass
class Agent:
    name: str
    model: str  # what apply_agent_config is given, and the agent then asks the relay for
    run: typing.Callable[[str], list]
    resume: typing.Optional[typing.Callable[[str, str], list]] = None
    session_id: typing.Optional[typing.Callable] = None
    # The product's interactive resume line, as argv, turned into a run that shows whether the
    # agent takes its arguments (the interactive program itself stops at first-run dialogs).
    check_resume_line: typing.Optional[typing.Callable[[list], list]] = None


AGENTS = {
    "claude": Agent(
        name="claude", model="relay-claude-test-1",
        run=lambda prompt: [support.CLAUDE, "-p", "--output-format", "json", prompt],
        resume=lambda session, prompt: [support.CLAUDE, "-p", "--resume", session, prompt],
        session_id=claude_session_id,
        # The same arguments in print mode: the conversation is resumed without the dialogs.
        check_resume_line=lambda argv: [support.CLAUDE, *argv[1:], "-p", "resumed by the product's line"],
    ),
    "codex": Agent(
        name="codex", model="relay-codex-test-1",
        run=lambda prompt: codex_exec("--json", prompt),
        resume=lambda session, prompt: codex_exec("resume", session, prompt),
        session_id=codex_session_id,
        # Codex checks every argument before it answers --help.
        check_resume_line=lambda argv: [support.CODEX, *support.CODEX_QUIET, *argv[1:], "--help"],
    ),
    # A model outside OpenCode's own list: it is usable only when the configuration declares it.
    "opencode": Agent(
        name="opencode", model="relay-only-test-1",
        run=lambda prompt: [support.OPENCODE, "run", prompt],
    ),
}


def product_resume_lines(provider, session_id):
    """The resume command lines, without and with the auto mode, that the product's page builds
    (web/src/lib/agentCommands.ts, its types stripped by the page's own esbuild)."""
    script = """
const [source, provider, id] = process.argv.slice(1);
const esbuild = require(process.env.WEB + "/node_modules/esbuild");
const js = esbuild.transformSync(require("fs").readFileSync(source, "utf8"), { loader: "ts", format: "cjs" }).code;
const module = { exports: {} };
new Function("module", "exports", js)(module, module.exports);
const line = (auto) => module.exports.buildResumeCommand(provider, id, auto);
process.stdout.write(JSON.stringify([line(false), line(true)]));
"""
    source = os.path.join(WEB, "src", "lib", "agentCommands.ts")
    done = subprocess.run(["node", "-e", script, source, provider, session_id], env=dict(os.environ, WEB=WEB),
                          capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


class SandboxCase(unittest.TestCase):
    """A case whose sandboxes are removed when it passes and kept, for a look, when it fails."""

    relay_url = "http://127.0.0.1:9"

    def sandbox(self, name):
        box = support.Sandbox(OPTIONS.scratch, name, OPTIONS.invoke, self.relay_url)
        self.addCleanup(lambda: box.remove() if self._passed() else print(f"kept {box.root}"))
        return box

    def _passed(self):
        outcome = getattr(self, "_outcome", None)
        result = getattr(outcome, "result", None)
        # A failed sub-test is recorded under a test of its own that names this one.
        failed = [getattr(test, "test_case", test) for test, _ in result.failures + result.errors] if result else []
        return self not in failed


class RelayCase(SandboxCase):
    """A case with its own stand-in of the relay, which the product's commands point the agents at."""

    subagent_once = False  # the stand-in answers Claude Code's first offer of its subagent tool with a call

    def setUp(self):
        self.relay = RelayStandIn(subagent_once=self.subagent_once)
        self.relay_url = self.relay.url
        self.addCleanup(self.relay.close)

    def ask(self, box, argv, model, key=KEY, env=None):
        """Runs an agent that should answer through the relay: it answers the stand-in's text,
        every request carries `key` and one names `model`. Gives the run and its requests."""
        run = box.run(argv, env=env)
        self.assertEqual(run.returncode, 0, f"{run.args}\n{run.stdout}\n{run.stderr}")
        self.assertIn(ANSWER, run.stdout)
        requests = self.relay.taken()
        self.assertTrue(requests, f"nothing reached the stand-in:\n{run.stdout}\n{run.stderr}")
        self.assertEqual({request["key"] for request in requests}, {key}, requests)
        self.assertIn(model, [request["model"] for request in requests])
        return run, requests

    def assert_starts_silent(self, box, argv):
        """Runs an agent that should start with no configuration error and send the relay nothing."""
        run = box.run(argv)
        output = run.stdout + run.stderr
        self.assertNotIn("Error loading config", output)
        self.assertEqual(self.relay.taken(), [], output)


def body_naming(requests, model):
    return next(request["body"] for request in requests if request["model"] == model)


class Conversation:
    """Per agent (mixed into a RelayCase with its `agent`): apply, a conversation that reaches the
    relay, listed, resumed and deleted, then clear, after which the agent starts and sends the
    relay nothing."""

    agent: Agent

    def test_apply_resume_delete_clear(self):
        agent = self.agent
        box = self.sandbox(agent.name)
        box.invoke("apply_agent_config", agent=agent.name, apiKey=KEY, model=agent.model)

        first, requests = self.ask(box, agent.run("first-question"), agent.model)
        print(f"{agent.name} asked the relay at {sorted({request['path'] for request in requests})}")

        if agent.resume:
            self.resume_and_delete(box, agent, agent.session_id(first))

        box.invoke("clear_agent_config", agent=agent.name)
        self.assert_starts_silent(box, agent.run("after-clear"))

    def resume_and_delete(self, box, agent, session):
        listed = box.invoke("list_session_history", provider=agent.name)
        self.assertEqual([item["session_id"] for item in listed], [session])
        item = listed[0]
        self.assertEqual(os.path.realpath(item["project_path"]), os.path.realpath(box.project))
        self.assertTrue(os.path.isfile(item["jsonl_path"]), item)

        _, requests = self.ask(box, agent.resume(session, "second-question"), agent.model)
        self.assertIn("first-question", json.dumps([request["body"] for request in requests]))

        for line in product_resume_lines(agent.name, session):
            argv = shlex.split(line)
            self.assertIn(session, argv)
            checked = box.run(agent.check_resume_line(argv))
            self.assertEqual(checked.returncode, 0, f"{line}\n{checked.stdout}\n{checked.stderr}")
            self.relay.taken()

        box.invoke("delete_session_history", provider=agent.name, sessionId=session, jsonlPath=item["jsonl_path"])
        self.assertEqual(box.invoke("list_session_history", provider=agent.name), [])
        refused = box.run(agent.resume(session, "third-question"))
        self.assertNotEqual(refused.returncode, 0, refused.stdout)
        self.assertIn(session, refused.stdout + refused.stderr)
        self.assertEqual(self.relay.taken(), [])


class ClaudeConversation(Conversation, RelayCase):
    agent = AGENTS["claude"]


class CodexConversation(Conversation, RelayCase):
    agent = AGENTS["codex"]


class OpenCodeConversation(Conversation, RelayCase):
    agent = AGENTS["opencode"]


class ClaudeUserFiles(RelayCase):
    """A settings.json with the user's permissions, hooks and variables: after apply Claude Code
    still denies the tool, runs the hook and takes the variable."""

    def test_user_settings_still_apply(self):
        box = self.sandbox("claude-user")
        box.write(".claude/settings.json", json.dumps({
            "model": "opus",
            "permissions": {"allow": ["Bash(git status)"], "deny": ["Write"]},
            "hooks": {"UserPromptSubmit": [{"hooks": [{"type": "command", "command": "echo user-hook-marker"}]}]},
            "env": {"CLAUDE_CODE_MAX_OUTPUT_TOKENS": "1234"},
            "includeCoAuthoredBy": False,
        }, indent=2))
        box.invoke("apply_agent_config", agent="claude", apiKey=KEY, model="relay-claude-test-1")

        _, requests = self.ask(box, AGENTS["claude"].run("hello"), "relay-claude-test-1")
        main = body_naming(requests, "relay-claude-test-1")
        tools = [tool.get("name") for tool in main.get("tools", [])]
        self.assertIn("Read", tools)
        self.assertNotIn("Write", tools)
        self.assertIn("user-hook-marker", json.dumps(main["messages"]))
        self.assertEqual(main["max_tokens"], 1234)


class CodexUserFiles(RelayCase):
    """A config.toml with the user's approval setting, another provider, an old profile table, an
    MCP server, a trusted project and writable roots, and a profile file of its own: after apply
    Codex still uses each of them."""

    def test_user_settings_still_apply(self):
        box = self.sandbox("codex-user")
        shared = box.path("shared-cache")
        box.write(".codex/config.toml", f"""# My Codex settings
approval_policy = "never"
model = "gpt-5"
model_reasoning_effort = "high"

[model_providers.other]
name = "Other relay"
base_url = "{self.relay.url}/other/v1"
wire_api = "responses"
env_key = "OTHER_RELAY_KEY"

[profiles.legacy]
model = "o3"

[mcp_servers.user_probe]
command = "/usr/bin/python3"
args = ["{support.MCP_PROBE}"]

[projects."{box.project}"]
trust_level = "trusted"

[sandbox_workspace_write]
writable_roots = ["{shared}"]
""")
        box.write(".codex/work.config.toml", 'model_provider = "other"\nmodel = "work-profile-model"\n')
        box.invoke("apply_agent_config", agent="codex", apiKey=KEY, model="relay-codex-test-1")

        run, requests = self.ask(box, codex_exec("hello"), "relay-codex-test-1")
        self.assertEqual({request["path"] for request in requests}, {"/v1/responses"})
        self.assertIn("user_probe_tool", json.dumps(requests[-1]["body"]))
        self.assertIn("approval: never", run.stderr)
        self.assertIn(shared, run.stderr)
        self.assertIn("network access enabled", run.stderr)

        _, requests = self.ask(box, codex_exec("--profile", "work", "hello"), "work-profile-model",
                               key="sk-other-user-key", env={"OTHER_RELAY_KEY": "sk-other-user-key"})
        self.assertEqual({request["path"] for request in requests}, {"/other/v1/responses"})


class OpenCodeUserFiles(RelayCase):
    """An opencode.json with the user's instructions, MCP server, another provider and a model of
    their own: after apply OpenCode still reads them all."""

    def test_user_settings_still_apply(self):
        box = self.sandbox("opencode-user")
        rules = box.write("team-rules.md", "Answer as user-rules-marker would.\n")
        box.write(".config/opencode/opencode.json", json.dumps({
            "$schema": "https://opencode.ai/config.json",
            "instructions": [rules],
            "mcp": {"user_probe": {"type": "local", "command": ["/usr/bin/python3", support.MCP_PROBE]}},
            "provider": {
                "anthropic": {"options": {"apiKey": "sk-user-own-anthropic"}},
                "openai": {"models": {"user-own-model": {"name": "The user's own model"}}},
            },
        }, indent=2))
        box.invoke("apply_agent_config", agent="opencode", apiKey=KEY, model="relay-only-test-1")

        _, requests = self.ask(box, AGENTS["opencode"].run("hello"), "relay-only-test-1")
        main = body_naming(requests, "relay-only-test-1")
        self.assertIn("user-rules-marker", json.dumps(main))
        self.assertIn("user_probe_tool", json.dumps(main))

        self.ask(box, [support.OPENCODE, "run", "-m", "openai/user-own-model", "hello"], "user-own-model")


class ClaudeSubagents(RelayCase):
    """A conversation in which the model calls Claude Code's subagent tool once, so Claude Code
    writes the subagent's log below the conversation's own folder: the history lists the one
    conversation, and deleting it takes that folder too."""

    subagent_once = True

    def test_one_entry_per_conversation(self):
        box = self.sandbox("claude-subagents")
        box.invoke("apply_agent_config", agent="claude", apiKey=KEY, model="relay-claude-test-1")
        run, _ = self.ask(box, AGENTS["claude"].run("look around"), "relay-claude-test-1")
        session = claude_session_id(run)
        projects = box.path(".claude", "projects")
        subagent_logs = glob.glob(os.path.join(projects, "*", session, "subagents", "*.jsonl"))
        self.assertTrue(subagent_logs, f"no subagent log below {projects}:\n{run.stdout}\n{run.stderr}")

        listed = box.invoke("list_session_history", provider="claude")
        self.assertEqual([item["session_id"] for item in listed], [session])
        folder = os.path.join(os.path.dirname(listed[0]["jsonl_path"]), session)
        self.assertTrue(os.path.isdir(folder))
        box.invoke("delete_session_history", provider="claude", sessionId=session, jsonlPath=listed[0]["jsonl_path"])
        self.assertFalse(os.path.exists(folder))
        self.assertEqual(box.invoke("list_session_history", provider="claude"), [])


class ClaudeFilesAsFound(RelayCase):
    """Claude Code's settings as users have them: their own Anthropic key beside the relay's,
    a file with a byte-order mark, the folder moved by CLAUDE_CONFIG_DIR."""

    def test_only_the_relay_key_reaches_the_relay(self):
        box = self.sandbox("claude-own-key")
        helper = box.write("bin/print-key", "#!/bin/sh\necho sk-ant-helper-own\n")
        os.chmod(helper, 0o755)
        box.write(".claude/settings.json", json.dumps({
            "apiKeyHelper": helper,
            "env": {"ANTHROPIC_API_KEY": "sk-ant-user-own"},
        }, indent=2))
        box.invoke("apply_agent_config", agent="claude", apiKey=KEY, model="relay-claude-test-1")
        _, requests = self.ask(box, AGENTS["claude"].run("hello"), "relay-claude-test-1")
        self.assertEqual({request["x_api_key"] for request in requests}, {None}, requests)
        self.assertEqual({request["authorization"] for request in requests}, {f"Bearer {KEY}"})

    def test_a_byte_order_mark_is_read_and_kept(self):
        box = self.sandbox("claude-bom")
        box.write(".claude/settings.json", "\ufeff" + json.dumps({"env": {"CLAUDE_CODE_MAX_OUTPUT_TOKENS": "1234"}}))
        box.invoke("apply_agent_config", agent="claude", apiKey=KEY, model="relay-claude-test-1")
        self.assertTrue(box.read(".claude/settings.json").startswith("\ufeff{"))
        _, requests = self.ask(box, AGENTS["claude"].run("hello"), "relay-claude-test-1")
        self.assertEqual(body_naming(requests, "relay-claude-test-1")["max_tokens"], 1234)

    def test_claude_config_dir(self):
        box = self.sandbox("claude-config-dir")
        folder = box.path("elsewhere", "claude")
        box.env["CLAUDE_CONFIG_DIR"] = folder
        box.invoke("apply_agent_config", agent="claude", apiKey=KEY, model="relay-claude-test-1")
        self.assertTrue(os.path.isfile(os.path.join(folder, "settings.json")))
        self.assertEqual(box.invoke("get_agent_configs")["claude"]["api_key"], KEY)
        first, _ = self.ask(box, AGENTS["claude"].run("first-question"), "relay-claude-test-1")
        session = claude_session_id(first)
        listed = box.invoke("list_session_history", provider="claude")
        self.assertEqual([item["session_id"] for item in listed], [session])
        self.assertTrue(listed[0]["jsonl_path"].startswith(folder + os.sep), listed)
        box.invoke("delete_session_history", provider="claude", sessionId=session, jsonlPath=listed[0]["jsonl_path"])
        self.assertEqual(box.invoke("list_session_history", provider="claude"), [])
        box.invoke("clear_agent_config", agent="claude")
        self.assertEqual(box.invoke("get_agent_configs")["claude"]["api_key"], None)
        self.assert_starts_silent(box, AGENTS["claude"].run("after-clear"))


class CodexHome(RelayCase):
    """Codex with its folder moved by CODEX_HOME: apply, reading back, the history and clear all
    look there, as Codex does."""

    def test_codex_home(self):
        box = self.sandbox("codex-home")
        folder = box.path("elsewhere", "codex")
        os.makedirs(folder)  # Codex refuses a CODEX_HOME that does not exist
        box.env["CODEX_HOME"] = folder
        box.invoke("apply_agent_config", agent="codex", apiKey=KEY, model="relay-codex-test-1")
        self.assertEqual(box.invoke("get_agent_configs")["codex"]["model"], "relay-codex-test-1")
        run, _ = self.ask(box, codex_exec("--json", "hello"), "relay-codex-test-1")
        listed = box.invoke("list_session_history", provider="codex")
        self.assertEqual([item["session_id"] for item in listed], [codex_session_id(run)])
        self.assertTrue(listed[0]["jsonl_path"].startswith(folder + os.sep), listed)
        self.assertFalse(os.path.exists(box.path(".codex")))
        box.invoke("clear_agent_config", agent="codex")
        self.assertEqual(box.invoke("get_agent_configs")["codex"]["model"], None)
        self.assert_starts_silent(box, codex_exec("after-clear"))


class OpenCodeFilesAsFound(RelayCase):
    """OpenCode's files as users have them: an opencode.jsonc (read over opencode.json), a relay
    model whose name holds a slash, a file with a byte-order mark."""

    def refusal(self, box, name, **args):
        with self.assertRaises(AssertionError) as refused:
            box.invoke(name, **args)
        return str(refused.exception)

    def test_the_jsonc_file_is_edited_or_refused(self):
        box = self.sandbox("opencode-jsonc")
        box.write(".config/opencode/opencode.json", json.dumps({"model": "anthropic/claude-from-json"}))
        jsonc = box.write(".config/opencode/opencode.jsonc", json.dumps({
            "model": "anthropic/claude-user-own",
            "provider": {"anthropic": {"options": {"apiKey": "sk-user-own-anthropic"}}},
        }, indent=2))
        box.invoke("apply_agent_config", agent="opencode", apiKey=KEY, model="relay-only-test-1")
        self.ask(box, AGENTS["opencode"].run("hello"), "relay-only-test-1")

        with_comments = "// the user's own notes\n" + box.read(".config/opencode/opencode.jsonc")
        box.write(".config/opencode/opencode.jsonc", with_comments)
        for name, args in (("apply_agent_config", {"agent": "opencode", "apiKey": KEY, "model": "relay-only-test-2"}),
                           ("clear_agent_config", {"agent": "opencode"})):
            error = self.refusal(box, name, **args)
            self.assertIn(jsonc, error)
            self.assertIn("注释或尾随逗号", error)
            self.assertEqual(box.read(".config/opencode/opencode.jsonc"), with_comments)
        # OpenCode itself still reads the file, with the relay's settings of the first apply.
        self.ask(box, AGENTS["opencode"].run("hello"), "relay-only-test-1")

    def test_a_model_with_a_slash_reaches_the_relay(self):
        box = self.sandbox("opencode-slash")
        box.invoke("apply_agent_config", agent="opencode", apiKey=KEY, model="deepseek/deepseek-v3")
        self.ask(box, AGENTS["opencode"].run("hello"), "deepseek/deepseek-v3")

    def test_a_byte_order_mark_is_read_and_kept(self):
        box = self.sandbox("opencode-bom")
        rules = box.write("team-rules.md", "Answer as user-rules-marker would.\n")
        box.write(".config/opencode/opencode.json", "\ufeff" + json.dumps({"instructions": [rules]}))
        box.invoke("apply_agent_config", agent="opencode", apiKey=KEY, model="relay-only-test-1")
        self.assertTrue(box.read(".config/opencode/opencode.json").startswith("\ufeff{"))
        _, requests = self.ask(box, AGENTS["opencode"].run("hello"), "relay-only-test-1")
        self.assertIn("user-rules-marker", json.dumps(body_naming(requests, "relay-only-test-1")))


def toml_value(value, multi_line):
    """A string, or an array of strings on one line or one element a line with comments."""
    if isinstance(value, str):
        return f'"{value}"'
    if not multi_line:
        return "[" + ", ".join(f'"{item}"' for item in value) + "]"
    return "[\n" + "".join(f'  "{item}",  # entry {n}\n' for n, item in enumerate(value)) + "]"


def table_forms(table, members):
    """The user's table `table` ("a" or "a.b") holding `members` [(key, value)], in each form
    TOML has, each with a comment of the user's."""
    def inline(multi_line):
        body = "{ " + ", ".join(f"{key} = {toml_value(value, multi_line)}" for key, value in members) + " }"
        outer, *inner = table.split(".")
        for part in reversed(inner):
            body = f"{{ {part} = {body} }}"
        return f"{outer} = {body}"

    return {
        "header": f"[{table}]\n# mine\n"
                  + "".join(f"{key} = {toml_value(value, False)}  # {key}\n" for key, value in members),
        "dotted keys": "".join(f"{table}.{key} = {toml_value(value, False)}  # mine\n" for key, value in members),
        "inline table": inline(False) + "  # mine\n",
        "multi-line inline table": "# mine\n" + inline(True) + "\n",
    }


# Long enough that a formatter wrapping at 120 columns puts them one element a line.
ROOTS = [f"/var/tmp/mireval-user/workspaces/a-rather-long-project-folder-name-{n:02d}/build-output" for n in range(6)]
MODELS = [f"user-model-{n:02d}" for n in range(40)]
TABLES = {
    "sandbox_workspace_write": [("writable_roots", ROOTS)],
    "model_providers.kovrin": [("name", "mine"), ("models", MODELS)],
}


class TableForms:
    """Codex's config.toml with one of the tables that apply writes into (mixed into a RelayCase
    with its `table`), in every form a user may have written it: apply, apply again with another
    model, and clear each leave a file that Codex reads, with the user's values kept."""

    table: str

    def test_apply_twice_and_clear_in_every_form(self):
        for form, text in table_forms(self.table, TABLES[self.table]).items():
            with self.subTest(form=form):
                self.check_form(self.table, form, text)

    def check_form(self, table, form, text):
        box = self.sandbox("codex-" + re.sub(r"[^a-z]+", "-", f"{table}-{form}"))
        box.write(".codex/config.toml", 'approval_policy = "never"\n\n' + text)
        box.invoke("apply_agent_config", agent="codex", apiKey=KEY, model="relay-codex-first")
        box.invoke("apply_agent_config", agent="codex", apiKey=KEY, model="relay-codex-second")
        seen = box.invoke("get_agent_configs")["codex"]
        self.assertEqual(seen["base_url"], self.relay.url + "/v1")
        self.assertEqual(seen["model"], "relay-codex-second")
        # Under a header, the comment beside a key stays with it, also where apply replaced the key.
        applied = box.read(".codex/config.toml")
        for key, _ in TABLES[table] if form == "header" else []:
            self.assertRegex(applied, rf"\n{key} = [^\n]*# {key}\n")

        run, _ = self.ask(box, codex_exec("hello"), "relay-codex-second")
        if table == "sandbox_workspace_write":
            for root in ROOTS:
                self.assertIn(root, run.stderr)
            self.assertIn("network access enabled", run.stderr)

        box.invoke("clear_agent_config", agent="codex")
        self.assert_starts_silent(box, codex_exec("after-clear"))
        self.assertEqual(box.invoke("get_agent_configs")["codex"]["base_url"], None)
        kept = box.read(".codex/config.toml")
        for value in ROOTS if table == "sandbox_workspace_write" else []:
            self.assertIn(value, kept)


class CodexSandboxTableForms(TableForms, RelayCase):
    table = "sandbox_workspace_write"


class CodexProviderTableForms(TableForms, RelayCase):
    table = "model_providers.kovrin"


class Mirrors(SandboxCase):
    """The mirrors that set_mirror and set_all_mirrors write, as npm and pip themselves read them."""

    def npm_config(self, box, name):
        done = box.run(["npm", "config", "get", name])
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.strip()

    def pip_config(self, box):
        """`pip config list` of the pip.ini that the product wrote, as (exit code, lines)."""
        written = glob.glob(os.path.join(box.home, "**", "pip.ini"), recursive=True, include_hidden=True)
        self.assertEqual(len(written), 1, written)
        done = box.run([*support.PIP, "config", "list"], env={"PIP_CONFIG_FILE": written[0]})
        return done.returncode, done.stdout.splitlines() + done.stderr.splitlines()

    def test_npm_reads_the_registry_and_keeps_the_users_lines(self):
        box = self.sandbox("npm")
        box.write(".npmrc", "save-exact=true\nregistry=https://old.test/\n//old.test/:_authToken=user-token\n")
        box.invoke("set_mirror", tool="npm", url="https://mirror-one.test/npm/")
        self.assertEqual(self.npm_config(box, "registry"), "https://mirror-one.test/npm/")
        self.assertEqual(self.npm_config(box, "save-exact"), "true")

    def test_pip_reads_exactly_the_new_index(self):
        new = "https://mirror-one.test/pypi/simple"
        users = {
            "no file": None,
            "both spellings": "[global]\nindex-url = https://a.test/simple\nindex_url = https://b.test/simple\n"
                              "timeout = 60\n",
            "another case and a colon": "[global]\nIndex_URL: https://a.test/simple\ntimeout = 60\n",
            "continuation lines": "[global]\nindex-url = https://old.test/simple\n    https://extra.test/simple\n\n"
                                  "    https://more.test/simple\ntimeout = 60\n",
        }
        for name, text in users.items():
            with self.subTest(name):
                box = self.sandbox("pip")
                if text is not None:
                    box.write(".config/pip/pip.ini", text)
                box.invoke("set_mirror", tool="pip", url=new)
                status, lines = self.pip_config(box)
                self.assertEqual(status, 0, lines)
                self.assertEqual([line for line in lines if "index" in line.lower()], [f"global.index-url='{new}'"])
                if text is not None:
                    self.assertIn("global.timeout='60'", lines)
                self.assertEqual(box.invoke("get_current_mirrors")["pip"], new)

    def test_all_mirrors_reach_npm_and_pip(self):
        box = self.sandbox("all-mirrors")
        box.write(".config/pip/pip.ini", "[global]\nindex-url = https://a.test/simple\nindex_url = https://b.test/\n")
        url = "https://mirror-two.test/all/"
        box.invoke("set_all_mirrors", url=url)
        self.assertEqual(self.npm_config(box, "registry"), url)
        status, lines = self.pip_config(box)
        self.assertEqual(status, 0, lines)
        self.assertEqual([line for line in lines if "index" in line.lower()], [f"global.index-url='{url}'"])


def case_classes():
    """The names of this file's classes that hold cases, in the order they are defined."""
    loader = unittest.TestLoader()
    return [name for name, value in globals().items()
            if isinstance(value, type) and issubclass(value, unittest.TestCase)
            and value.__module__ == __name__ and loader.getTestCaseNames(value)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--invoke")
    parser.add_argument("--scratch")
    parser.add_argument("tests", nargs="*")
    parser.parse_args(namespace=OPTIONS)
    if OPTIONS.list:
        print("\n".join(case_classes()))
        return
    if not OPTIONS.invoke or not OPTIONS.scratch:
        parser.error("--invoke and --scratch are needed to run the cases")
    OPTIONS.scratch = os.path.abspath(OPTIONS.scratch)
    OPTIONS.invoke = os.path.abspath(OPTIONS.invoke)
    support.require_agents()
    support.process_cleanup.become_subreaper()
    try:
        program = unittest.main(argv=[sys.argv[0], "-v", *OPTIONS.tests], exit=False)
    finally:
        support.process_cleanup.end_descendants()
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
