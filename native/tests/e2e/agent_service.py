"""The maker's agent service as the end-to-end tests see it, on two loopback listeners of its own.

- Over TLS, with the test's certificate authority: what the native side fetches through its HTTP
  client, which trusts that authority (MIREVAL_TEST_CA_BUNDLE): the update manifest and the
  update packages, signed at test time with Debian's minisign (the public key goes to the
  application as MIREVAL_UPDATE_PUBKEY), the skill packages, the Codex desktop package
  ("/latest/win") and the vendor installers.
- Over plain http: what the page fetches by itself. The web view's own fetch does not trust the
  test authority, so the skill catalogue ("/api/skills") is served here, and "/api/config" beside
  it, since the page reaches both through AGENT_SERVICE_URL.

    ca = TestCA(root)
    with AgentService(root, ca) as service:
        service.catalogue([...])
        service.offer_update("0.5.0")
        env.update(service.env())
        ...
        assert service.package_requests() == 1
"""
import base64
import hashlib
import io
import os
import subprocess
import threading
import zipfile

from fake_service import FakeService, Reply
from page_support import ORIGIN

UPDATE_ROUTE = "/updates/{{target}}/{{arch}}/{{current_version}}"
# What the test build asks on this machine: the running system, its processor and version 0.4.0.
UPDATE_PATH = "/updates/linux/x86_64/0.4.0"
PLATFORM_KEY = "linux-x86_64"
PACKAGE_PATH = "/packages/update.msi"


class UpdateSigner:
    """A minisign key pair made in `root`, and signatures of packages with it."""

    def __init__(self, root):
        self.folder = os.path.join(root, "minisign")
        os.makedirs(self.folder, exist_ok=True)
        self.public_file = os.path.join(self.folder, "update.pub")
        self.secret_file = os.path.join(self.folder, "update.key")
        subprocess.run(["minisign", "-G", "-W", "-p", self.public_file, "-s", self.secret_file],
                       check=True, capture_output=True)

    def public_key(self):
        """The public-key file as base64 text, the form of UPDATE_PUBKEY."""
        with open(self.public_file, "rb") as key:
            return base64.b64encode(key.read()).decode("ascii")

    def signature(self, data):
        """The signature file of `data` as base64 text, the form of the manifest's "signature"."""
        package = os.path.join(self.folder, "package.bin")
        with open(package, "wb") as out:
            out.write(data)
        subprocess.run(["minisign", "-S", "-s", self.secret_file, "-m", package, "-x", package + ".minisig"],
                       check=True, capture_output=True, stdin=subprocess.DEVNULL)
        with open(package + ".minisig", "rb") as signature:
            return base64.b64encode(signature.read()).decode("ascii")


def skill_zip(files):
    """A ZIP archive of `files` (name -> text), names written as given ("../x" included)."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text in files.items():
            archive.writestr(name, text)
    return buffer.getvalue()


def sha256_hex(data):
    return hashlib.sha256(data).hexdigest()


class AgentService:
    def __init__(self, root, ca):
        self.native = FakeService(ca)
        self.page = FakeService(cors_origin=ORIGIN)
        self.signer = UpdateSigner(root)
        self._lock = threading.Lock()
        self._holds = []
        self.page.route("GET", "/api/config", lambda request: Reply.json({"default_models": {}}))
        self.no_update()

    def env(self):
        """The variables that point the application at this service, and at nothing else."""
        native = self.native.url
        return {
            **self.native.ca.env(),
            "MIREVAL_AGENT_SERVICE_URL": self.page.url,
            "MIREVAL_UPDATE_ENDPOINT": native + UPDATE_ROUTE,
            "MIREVAL_UPDATE_PUBKEY": self.signer.public_key(),
            "MIREVAL_CODEX_DESKTOP_PACKAGE_URL": native,
            "MIREVAL_INSTALLER_MIRROR_URL": native,
            "MIREVAL_GIT_OFFICIAL_URL": native,
            "MIREVAL_NODE_OFFICIAL_URL": native,
            "MIREVAL_PYTHON_OFFICIAL_URL": native,
        }

    # --- the skill catalogue and its packages ---

    def catalogue(self, skills=None, reply=None):
        """Answers "/api/skills" with {"skills": skills}, or with `reply` as it is."""
        answer = reply if reply is not None else Reply.json({"skills": skills})
        self.page.route("GET", "/api/skills", lambda request: answer)

    def skill_package(self, name, data=None, gate=None):
        """Serves `data` as the skill package `name` (a 404 when None), once `gate` (a
        threading.Event) is set when one is given, and answers its address."""
        path = f"/skills/{name}.zip"
        reply = (Reply(200, data, {"Content-Type": "application/zip"}) if data is not None
                 else Reply.text("no such package", 404))

        def answer(request):
            if gate is not None:
                gate.wait(60)
            return reply

        self.native.route("GET", path, answer)
        return self.native.url + path

    # --- updates ---

    def no_update(self):
        self.native.route("GET", UPDATE_PATH, lambda request: Reply(204))

    def offer_update(self, version, package=b"update package " * 4096, manifest=None, sized=True,
                     package_status=200):
        """Offers `version` with a package signed for it. `manifest` adds members (such as
        "force"); `sized` false sends the package without Content-Length; a `package_status`
        other than 200 fails the download."""
        document = {"version": version, "notes": "", "pub_date": "2025-06-01T00:00:00Z",
                    "platforms": {PLATFORM_KEY: {"url": self.native.url + PACKAGE_PATH,
                                                 "signature": self.signer.signature(package)}}}
        document.update(manifest or {})
        self.native.route("GET", UPDATE_PATH, lambda request: Reply.json(document))
        if package_status != 200:
            self.native.route("GET", PACKAGE_PATH, lambda request: Reply.text("package unavailable", package_status))
            return
        headers = {"Content-Type": "application/octet-stream"}
        if sized:
            headers["Content-Length"] = str(len(package))
        self.native.route("GET", PACKAGE_PATH,
                          lambda request: Reply(200, b"", dict(headers), chunks=self._pieces(package)))

    def hold_next_download(self):
        """The next package download stops halfway until the answered event is set."""
        gate = threading.Event()
        with self._lock:
            self._holds.append(gate)
        return gate

    def _pieces(self, package, count=8):
        with self._lock:
            gate = self._holds.pop(0) if self._holds else None
        size = -(-len(package) // count)
        for number, at in enumerate(range(0, len(package), size)):
            if gate is not None and number == count // 2:
                gate.wait(60)
            yield package[at:at + size]

    def update_checks(self):
        return len(self.native.requests("GET", UPDATE_PATH))

    def package_requests(self):
        return len(self.native.requests("GET", PACKAGE_PATH))

    def __enter__(self):
        self.native.__enter__()
        self.page.__enter__()
        return self

    def __exit__(self, *exc):
        self.page.__exit__(*exc)
        self.native.__exit__(*exc)
