#!/usr/bin/python3
"""Sign-in end to end: tavzip-cli against a local sign-in service on authlib
(tests/peers/oauth_server.py, HTTPS with a throwaway CA) and Debian's
aiosmtpd taking AUTH XOAUTH2 (tests/peers/smtp_aiosmtpd_server.py
--xoauth2), which checks each token with that service.

The program runs as a copy on a temporary C: drive with a sample
installation; TAVZip.ini next to it names a custom provider at the local
service. The browser is played by tests/peers/play_browser.py, put on PATH
as xdg-open, so the program's own shell open starts it.

The identity server is strict as real ones are (see its description):
redirects checked against a registration, real-sized tokens, ID tokens, a
revocation endpoint.

Cases: first sign-in in the browser; each preset's redirect and scope
against its registration; an ID token naming another account refused with
nothing kept; send with the kept sign-in over STARTTLS and on port 465 (the
attachment is the archive, no AUTH LOGIN crosses, the rotated refresh token
is saved); a refused first token gives one renewal and one retry; a 535
after the renewal names the mailbox (with the SMTP AUTH hint for
Microsoft's text) and the rotation is saved all the same; a server without
TLS is refused before any AUTH; a withdrawn sign-in (invalid_grant, or a
bare 400) is forgotten and the user told to sign in again; a plain-http
token address is refused before any byte goes out; a stray callback is
turned away and the right one taken; two sends at once after a rotation;
a FIFO at the token file and a linked store folder; a refused consent; the
code's slow_down, refusal and expiry; the token file is mode 0600 in a 0700
folder and holds the refresh token, no access token; sign-out withdrawing
where the service offers it; the Secret Service road under
dbus-run-session with gnome-keyring (rotation kept) and the file when the
bus has no keyring.

Usage: signin_end_to_end.py TAVZIP_CLI [TRANSCRIPT_OUT]
Exit status 0 when every case passed, 1 otherwise, 77 when a peer is missing.
"""
import json
import os
import re
import shutil
import socket
import ssl
import stat
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PEERS = os.path.join(ROOT, "tests", "peers")
PYTHON = "/usr/bin/python3"
SKIPPED = 77
MAILBOX = "office@school.example"
FROM = "library@school.example"
CLIENT_ID = "tavzip-test"
SENT = "Email has been sent!"
NO_TLS = "The mail server does not offer TLS, which sign-in requires."

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("  FAILED: " + message)
    return condition


# ------------------------------------------------------------- certificates

def make_certificates(folder):
    """ca.pem, and localhost.pem/.key for the servers (localhost, 127.0.0.1)."""
    # RSA: the Windows run checks these under Wine, whose chain check rejects
    # an ECDSA signature with a short r or s now and then.
    key = ["-newkey", "rsa:2048", "-nodes"]
    with open(os.path.join(folder, "local.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n")

    def openssl(*arguments):
        subprocess.run(["openssl", *arguments], cwd=folder, capture_output=True, check=True)

    openssl("req", "-x509", *key, "-keyout", "ca.key", "-out", "ca.pem", "-days", "30", "-subj", "/CN=Test Sign-in CA",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *key, "-keyout", "localhost.key", "-out", "localhost.csr", "-subj", "/CN=localhost")
    openssl("x509", "-req", "-in", "localhost.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial", "2",
            "-days", "30", "-extfile", "local.ext", "-out", "localhost.pem")


# ------------------------------------------------------------------ servers

class Peer:
    """A peer program that prints "PORT PID" first."""

    def __init__(self, command, out):
        self.out = out
        with open(os.path.join(out, "stderr"), "ab") as errors:
            self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=errors)
        first = self.process.stdout.readline().split()
        self.port = int(first[0]) if first else 0
        if not self.port:
            self.process.wait()
            with open(os.path.join(out, "stderr"), encoding="utf-8", errors="replace") as f:
                raise RuntimeError("a peer did not start: " + f.read()[-500:])

    def stop(self):
        self.process.terminate()
        self.process.wait()


class SignInService(Peer):
    def __init__(self, certificates, out):
        super().__init__([PYTHON, os.path.join(PEERS, "oauth_server.py"),
                          "--cert", os.path.join(certificates, "localhost.pem"),
                          "--key", os.path.join(certificates, "localhost.key"),
                          "--client-id", CLIENT_ID, "--mailbox", MAILBOX], out)
        self.base = f"https://localhost:{self.port}"
        self.context = ssl.create_default_context(cafile=os.path.join(certificates, "ca.pem"))

    def call(self, path, **fields):
        data = urllib.parse.urlencode(fields).encode() if path.startswith("/test/") and fields is not None else None
        if path in ("/test/stats", "/test/tokens", "/test/authorize"):
            data = None
        with urllib.request.urlopen(self.base + path, data=data, context=self.context, timeout=10) as answer:
            return json.loads(answer.read())


class MailSink(Peer):
    def __init__(self, certificates, service, out, tls="starttls", reject_first=False, port=0, reject=0,
                 reject_text=None):
        command = [PYTHON, os.path.join(PEERS, "smtp_aiosmtpd_server.py"), "--out", out, "--port", str(port),
                   "--xoauth2", service.base + "/introspect", "--ca", os.path.join(certificates, "ca.pem")]
        if tls != "none":
            command += ["--tls-cert", os.path.join(certificates, "localhost.pem"),
                        "--tls-key", os.path.join(certificates, "localhost.key")]
        if tls == "implicit":
            command.append("--implicit-tls")
        if reject_first:
            command.append("--reject-first-token")
        if reject:
            command += ["--reject-tokens", str(reject)]
        if reject_text:
            command += ["--reject-text", reject_text]
        super().__init__(command, out)

    def commands(self):
        path = os.path.join(self.out, "commands.log")
        return open(path).read().split("\n")[:-1] if os.path.exists(path) else []

    def transcript(self):
        path = os.path.join(self.out, "transcript.log")
        return open(path).read() if os.path.exists(path) else ""


# ------------------------------------------------------------ the program

class Program:
    def __init__(self, built, root, certificates):
        self.root = root
        self.drive = os.path.join(root, "c")
        os.makedirs(os.path.join(self.drive, "bin"))
        self.path = os.path.join(self.drive, "bin", "tavzip-cli")
        shutil.copy(built, self.path)
        subprocess.run([PYTHON, os.path.join(ROOT, "scripts", "make_sample_installation.py"),
                        os.path.join(self.drive, "Pelmark"), "--host", "localhost", "--from", FROM,
                        "--authenticate"], check=True, capture_output=True)
        self.fakebin = os.path.join(root, "fakebin")
        os.makedirs(self.fakebin)
        self.browser_log = os.path.join(root, "browser.log")
        with open(os.path.join(self.fakebin, "xdg-open"), "w") as f:
            f.write(f"#!/bin/sh\n{PYTHON} {os.path.join(PEERS, 'play_browser.py')} \"$1\" </dev/null >/dev/null 2>&1 &\n")
        os.chmod(os.path.join(self.fakebin, "xdg-open"), 0o755)
        self.config = os.path.join(root, "config")
        self.env = {"PATH": self.fakebin + ":/usr/bin:/bin", "HOME": root, "LC_ALL": "C",
                    "TAVZIP_DRIVES": "C=fixed:" + self.drive, "SSL_CERT_FILE": os.path.join(certificates, "ca.pem"),
                    "XDG_CONFIG_HOME": self.config, "BROWSER_LOG": self.browser_log}

    def settings(self, mail_port, service, provider="custom", extra=""):
        """A preset keeps its own scope; its addresses point at the local service."""
        with open(os.path.join(self.drive, "Pelmark", "PELEDIT.INI"), "w") as f:
            f.write(f"[MailSender]\r\nHost=localhost\r\nPort={mail_port}\r\nFrom={FROM}\r\nAuthenticate=1\r\n")
        scope = "Scope=mail.send offline_access\r\n" if provider == "custom" else ""
        with open(os.path.join(self.drive, "bin", "TAVZip.ini"), "w") as f:
            f.write(f"[SignIn]\r\nProvider={provider}\r\nClientId={CLIENT_ID}\r\nMailbox={MAILBOX} ; the office\r\n"
                    f"AuthorizeUrl={service.base}/authorize\r\nTokenUrl={service.base}/token\r\n"
                    f"DeviceUrl={service.base}/devicecode\r\n{scope}{extra}")

    def run(self, *arguments, env=None, timeout=120):
        result = subprocess.run([self.path, *arguments], capture_output=True, env=env or self.env, timeout=timeout,
                                stdin=subprocess.DEVNULL)
        return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")

    def token_file(self, provider="custom"):
        return os.path.join(self.config, "tavzip", f"signin-{provider}-" + MAILBOX)

    def kept(self):
        path = self.token_file()
        return open(path).read() if os.path.exists(path) else None

    def browser(self, pages=1):
        """What the browser saw (it may still be writing after the program ended)."""
        for _ in range(50):
            if os.path.exists(self.browser_log) and open(self.browser_log).read().count("\n") >= pages:
                break
            time.sleep(0.1)
        text = open(self.browser_log).read() if os.path.exists(self.browser_log) else ""
        os.remove(self.browser_log) if os.path.exists(self.browser_log) else None
        return text

    def newest_archive(self):
        names = sorted(n for n in os.listdir(os.path.join(self.drive, "bin")) if n.upper().endswith(".ZIP"))
        return os.path.join(self.drive, "bin", names[-1]) if names else ""


def sent_attachment(sink):
    path = os.path.join(sink.out, "1.attachment")
    return open(path, "rb").read() if os.path.exists(path) else None


# ---------------------------------------------------------------- the cases

def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    built = sys.argv[1]
    transcript_out = sys.argv[2] if len(sys.argv) > 2 else ""
    for tool in ("openssl",):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is missing")
            return SKIPPED
    try:
        import authlib  # noqa: F401
        import aiosmtpd  # noqa: F401
    except ImportError as e:
        print(f"skipped: {e}")
        return SKIPPED
    root = tempfile.mkdtemp(prefix="tavzip-signin-")
    peers = []
    try:
        certificates = os.path.join(root, "certs")
        os.makedirs(certificates)
        make_certificates(certificates)
        service_out = os.path.join(root, "service")
        os.makedirs(service_out)
        service = SignInService(certificates, service_out)
        peers.append(service)

        def sink(name, **options):
            out = os.path.join(root, name)
            os.makedirs(out)
            s = MailSink(certificates, service, out, **options)
            peers.append(s)
            return s

        program = Program(built, root, certificates)
        starttls = sink("starttls")
        program.settings(starttls.port, service)

        print("check and send before any sign-in")
        status, out, err = program.run("check")
        check(status == 0 and f"from {FROM}, sign-in as {MAILBOX} (custom), not signed in" in out,
              f"check before sign-in: {status} {out!r} {err!r}")
        status, out, err = program.run("zip", "--scis", "7")
        check(status == 0, f"zip: {status} {err!r}")
        status, out, err = program.run("send")
        check(status == 1 and "tavzip-cli signin" in err and not starttls.commands(),
              f"send without a sign-in: {status} {out!r} {err!r} {starttls.commands()}")

        print("sign-in in the browser")
        status, out, err = program.run("signin")
        page = program.browser()
        check(status == 0 and f"Signed in as {MAILBOX}." in out, f"signin: {status} {out!r} {err!r} {page!r}")
        check(f"Sign in to {MAILBOX} in your browser" in out, f"signin's first line: {out!r}")
        check("Sign-in is done" in page, f"the browser's page: {page!r}")
        tokens = service.call("/test/tokens")
        kept = program.kept()
        check(kept is not None and kept in tokens["refresh_active"], "the kept token is the refresh token in force")
        check(kept is not None and all(a not in kept for a in tokens["access"]), "no access token in the file")
        if kept is not None:
            mode = stat.S_IMODE(os.stat(program.token_file()).st_mode)
            folder = stat.S_IMODE(os.stat(os.path.dirname(program.token_file())).st_mode)
            check(mode == 0o600 and folder == 0o700, f"token file mode {mode:o}, folder {folder:o}")
        check(not any(t in out + err for t in tokens["access"] + tokens["refresh_active"]),
              "no token on the console")
        status, out, err = program.run("check")
        check(status == 0 and f"sign-in as {MAILBOX} (custom), signed in" in out, f"check after sign-in: {out!r}")

        print("each provider's redirect, as its registration is checked")
        # provider, registration (mode, uri), more keys, the redirect sent (port left out), the scope sent
        presets = [
            ("microsoft", ("microsoft", "http://localhost"), "", r"http://localhost:\d+",
             "openid email profile https://outlook.office.com/SMTP.Send offline_access"),
            ("google", ("loopback", "http://127.0.0.1"), "ClientSecret=test-secret\r\n", r"http://127.0.0.1:\d+",
             "openid email https://mail.google.com/"),
            ("custom", ("loopback", "http://127.0.0.1"), "", r"http://127.0.0.1:\d+", "mail.send offline_access"),
            ("custom", ("loopback", "http://127.0.0.1/tavzip"), "RedirectUri=http://127.0.0.1:8400/tavzip\r\n",
             r"http://127.0.0.1:\d+/tavzip", "mail.send offline_access"),
        ]
        for provider, (mode, registered), extra, redirect, scope in presets:
            service.call("/test/register", mode=mode, uri=registered)
            program.settings(starttls.port, service, provider, extra)
            status, out, err = program.run("signin")
            page = program.browser()
            asked = service.call("/test/authorize")
            row = f"{provider} {registered}"
            check(status == 0 and "Sign-in is done" in page, f"{row}: {status} {out!r} {err!r} {page!r}")
            check(re.fullmatch(redirect, asked.get("redirect_uri", "")) is not None and asked.get("scope") == scope,
                  f"{row}: redirect and scope sent: {asked}")
            check(program.kept() if provider == "custom" else os.path.exists(program.token_file(provider)),
                  f"{row}: the sign-in is kept")
            if provider != "custom":
                program.run("signout")
        service.call("/test/register", mode="loopback", uri="http://127.0.0.1")

        print("the account that signed in")
        # provider, more keys, the ID token's names, the sentence (empty: accepted), the grant withdrawn
        other = "colleague@school.example"
        wrong = (f"You signed in as {other}, but TAVZip.ini names {MAILBOX} as the mailbox. "
                 f"Sign in as {MAILBOX}, or, if {other} is the mailbox, write Mailbox={other}.")
        accounts = [
            ("microsoft", "", {"email": other}, wrong, 0),
            ("microsoft", "", {"email": other, "preferred_username": MAILBOX.upper()}, "", 0),
            ("google", f"ClientSecret=test-secret\r\nRevokeUrl={service.base}/revoke\r\n", {"email": other}, wrong, 1),
        ]
        for provider, extra, names, sentence, withdrawn in accounts:
            service.call("/test/register", mode="microsoft" if provider == "microsoft" else "loopback",
                         uri="http://localhost" if provider == "microsoft" else "http://127.0.0.1")
            program.settings(starttls.port, service, provider, extra)
            program.run("signout")
            service.call("/test/account", **names)
            revokes = service.call("/test/stats")["revoke"]
            status, out, err = program.run("signin")
            page = program.browser()
            kept_now = os.path.exists(program.token_file(provider))
            if sentence:
                check(status == 1 and sentence in err and not kept_now and "did not succeed" in page,
                      f"{names}: {status} {out!r} {err!r} {page!r}")
            else:
                check(status == 0 and kept_now, f"{names}: {status} {err!r}")
            check(service.call("/test/stats")["revoke"] == revokes + withdrawn, f"{provider} {names}: withdrawn")
            program.run("signout")
        service.call("/test/account", email="")
        service.call("/test/register", mode="loopback", uri="http://127.0.0.1")
        program.settings(starttls.port, service)
        kept = program.kept()

        print("send over STARTTLS with the kept sign-in")
        before = service.call("/test/stats")["refresh_token"]
        status, out, err = program.run("send")
        check(status == 0 and SENT in out, f"send: {status} {out!r} {err!r}")
        attachment = sent_attachment(starttls)
        check(attachment is not None and attachment == open(program.newest_archive(), "rb").read(),
              "the attachment equals the archive")
        commands = starttls.commands()
        check("AUTH tls" in commands and all(not c.startswith("AUTH") or c == "AUTH tls" for c in commands),
              f"AUTH only over TLS: {commands}")
        transcript = starttls.transcript()
        check("AUTH XOAUTH2" in transcript and "AUTH LOGIN" not in transcript, "XOAUTH2, no AUTH LOGIN")
        tokens = service.call("/test/tokens")
        check(not any(t in transcript for t in tokens["access"]), "the transcript holds no token")
        check(service.call("/test/stats")["refresh_token"] == before + 1, "one renewal for one send")
        check(program.kept() != kept and program.kept() in tokens["refresh_active"] and kept in tokens["refresh_void"],
              "the rotated refresh token was saved")
        if transcript_out:
            with open(transcript_out, "w") as f:
                f.write(transcript)

        print("send on port 465, TLS from the first byte")
        try:
            implicit = sink("implicit", tls="implicit", port=465)
        except RuntimeError as e:
            implicit = None
            print("  not tested: port 465 cannot be bound here (" + str(e).strip().splitlines()[-1] + ")")
        if implicit is not None:
            program.settings(465, service)
            status, out, err = program.run("send")
            check(status == 0 and SENT in out and sent_attachment(implicit) is not None,
                  f"send on 465: {status} {out!r} {err!r}")

        print("a refused first token: one renewal, one retry")
        rejecting = sink("rejecting", reject_first=True)
        program.settings(rejecting.port, service)
        before = service.call("/test/stats")["refresh_token"]
        status, out, err = program.run("send")
        check(status == 0 and SENT in out, f"send after 535: {status} {out!r} {err!r}")
        check(service.call("/test/stats")["refresh_token"] == before + 2, "two renewals: the first and the retry's")
        transcript = rejecting.transcript()
        check(transcript.count("C: AUTH XOAUTH2") == 2 and "C: (empty line)" in transcript and "S: 535" in transcript,
              f"two logins, the challenge answered with an empty line: {transcript}")

        print("a server without TLS")
        clear = sink("clear", tls="none")
        program.settings(clear.port, service)
        status, out, err = program.run("send")
        check(status == 1 and NO_TLS in err, f"no TLS: {status} {out!r} {err!r}")
        check(not any(c.startswith(("AUTH", "MAIL")) for c in clear.commands()), f"no AUTH: {clear.commands()}")

        print("the mail server refuses the renewed token too")
        # the 535 text, what the message adds below the server's text
        hint = "SMTP AUTH must be allowed for the mailbox " + MAILBOX
        refusals = [
            ("5.7.8 Username and Password not accepted", ""),
            ("5.7.139 Authentication unsuccessful, SmtpClientAuthentication is disabled for the Mailbox.", hint),
        ]
        for text, more in refusals:
            refusing = sink("refusing-" + text[:5], reject=2, reject_text=text)
            program.settings(refusing.port, service)
            before = program.kept()
            status, out, err = program.run("send")
            check(status == 1 and f"The mail server refused the sign-in of {MAILBOX}." in err and text in err
                  and (more in err) and (more or hint not in err), f"535 twice: {status} {out!r} {err!r}")
            check(refusing.transcript().count("C: AUTH XOAUTH2") == 2, "exactly two logins")
            check(program.kept() != before and program.kept() in service.call("/test/tokens")["refresh_active"],
                  "the token rotated by the renewal is saved though the send failed")

        print("a sign-in that is no longer valid")
        # how the token endpoint refuses a withdrawn refresh token
        for form in ("invalid_grant", "bare 400"):
            program.settings(starttls.port, service)
            if program.kept() is None:
                program.run("signin")
                program.browser()
            if form == "bare 400":
                service.call("/test/bare", x="1")
            service.call("/test/revoke", x="1")
            status, out, err = program.run("send")
            check(status == 1 and "is no longer valid" in out + err and "sign in again with: tavzip-cli signin" in err,
                  f"{form}: {status} {out!r} {err!r}")
            check(program.kept() is None, f"{form}: the void sign-in is forgotten")
            status, out, err = program.run("check")
            check("not signed in" in out, f"{form}: check after: {out!r}")

        print("secrets go over https only")
        proxy = socket.socket()
        proxy.bind(("127.0.0.1", 0))
        proxy.listen(4)
        proxy.settimeout(0.5)
        program.settings(starttls.port, service)
        ini = os.path.join(program.drive, "bin", "TAVZip.ini")
        text = open(ini).read().replace(f"TokenUrl={service.base}/token", "TokenUrl=http://login.school.example/token")
        with open(ini, "w") as f:
            f.write(text)
        proxied = dict(program.env, http_proxy=f"http://127.0.0.1:{proxy.getsockname()[1]}",
                       HTTP_PROXY=f"http://127.0.0.1:{proxy.getsockname()[1]}")
        for command in ("signin", "send"):
            status, out, err = program.run(command, env=proxied)
            try:
                proxy.accept()[0].close()
                reached = True
            except socket.timeout:
                reached = False
            check(status == 1 and "The key TokenUrl in section [SignIn] of TAVZip.ini must be an https address" in
                  out + err and not reached, f"plain http {command}: {status} {out!r} {err!r} proxy reached: {reached}")
        proxy.close()
        program.settings(starttls.port, service)

        print("a stray callback first")
        program.run("signout")
        env = dict(program.env, BROWSER_MODE="stray-first")
        status, out, err = program.run("signin", env=env)
        pages = program.browser(pages=2)
        check(status == 0 and program.kept() is not None, f"stray first: {status} {out!r} {err!r}")
        check(pages.find("does not belong") < pages.find("Sign-in is done") and pages.find("does not belong") >= 0,
              f"the stray one is turned away, the right one taken: {pages!r}")

        print("two sends at once renew in turn")
        program.settings(starttls.port, service)
        renewals = service.call("/test/stats")["refresh_token"]
        racers = [subprocess.Popen([program.path, "send"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=program.env, stdin=subprocess.DEVNULL) for _ in range(2)]
        results = [(r.wait(timeout=120), *r.communicate()) for r in racers]
        tokens = service.call("/test/tokens")
        check(all(code == 0 for code, _, _ in results), f"both sends: {results}")
        check(service.call("/test/stats")["refresh_token"] == renewals + 2 and program.kept() in tokens["refresh_active"],
              "two renewals, the last rotated token kept")

        print("a store that is not safe to read")
        kept = program.kept()
        folder = os.path.dirname(program.token_file())
        elsewhere = os.path.join(root, "shared")
        # how the store is spoilt, the words that name it; the store is put back after each
        def fifo():
            os.remove(program.token_file())
            os.mkfifo(program.token_file(), 0o600)

        def linked():
            os.rename(folder, elsewhere)
            os.chmod(elsewhere, 0o1777)
            os.symlink(elsewhere, folder)

        def restore():
            if os.path.islink(folder):
                os.remove(folder)
                os.rename(elsewhere, folder)
                os.chmod(folder, 0o700)
            if stat.S_ISFIFO(os.stat(program.token_file()).st_mode):
                os.remove(program.token_file())
            with open(program.token_file(), "w") as f:
                f.write(kept)
            os.chmod(program.token_file(), 0o600)

        for name, spoil, words in [("a FIFO at the token file", fifo, "is not a file of the user's own"),
                                   ("the folder a link to a shared one", linked, "is a link")]:
            spoil()
            start = time.time()
            status, out, err = program.run("send", timeout=30)
            check(status == 1 and words in err and time.time() - start < 20, f"{name}: send {status} {out!r} {err!r}")
            status, out, err = program.run("check", timeout=30)
            check(status == 0 and "not signed in (" in out and words in out, f"{name}: check {status} {out!r} {err!r}")
            restore()

        print("consent refused")
        service.call("/test/deny", x="1")
        status, out, err = program.run("signin")
        check(status == 1 and "Sign-in was declined in the browser (access_denied)." in out + err,
              f"denied: {status} {out!r} {err!r}")
        service.call("/test/allow", x="1")
        program.browser()

        print("sign-in with a code")

        def polls():
            return service.call("/test/stats")["device_polls"]

        def slowed_then_approved(code):
            """The program waits out slow_down: no second poll within 3 s of the first."""
            first = polls()
            for _ in range(100):
                if polls() > first:
                    break
                time.sleep(0.1)
            seen = polls()
            time.sleep(3)
            check(polls() == seen, "no poll within 3 s of a slow_down")
            service.call("/test/approve", user_code=code)

        # what the user or service does once the code is shown, the exit status, the sentence, polls
        devices = [
            ("refused", lambda code: service.call("/test/refuse", user_code=code), 1,
             "Sign-in was declined in the browser (access_denied).", 1),
            ("expired", lambda code: service.call("/test/expire", x="1"), 1,
             "The code expired before it was entered; sign in again.", 1),
            ("slow_down, then approved", slowed_then_approved, 0, f"Signed in as {MAILBOX}.", 2),
        ]
        for name, act, expected, sentence, poll_count in devices:
            program.run("signout")
            if name.startswith("slow_down"):
                service.call("/test/slowdown", x="1")
            before = polls()
            process = subprocess.Popen([program.path, "signin", "--device"], stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, env=program.env, stdin=subprocess.DEVNULL)
            line = process.stdout.readline().decode()
            match = re.match(r"To sign in, open (\S+) and enter the code (\S+)$", line.strip())
            if check(match is not None, f"{name}: the code line: {line!r}"):
                check(match.group(1) == service.base + "/device", f"the page: {match.group(1)}")
                act(match.group(2))
            try:
                out, err = process.communicate(timeout=60)
            except subprocess.TimeoutExpired:
                process.kill()
                out, err = process.communicate()
            check(process.returncode == expected and sentence in (out + err).decode(),
                  f"signin --device, {name}: {process.returncode} {out!r} {err!r}")
            check(polls() - before == poll_count, f"{name}: {polls() - before} polls, not {poll_count}")
            check((program.kept() in service.call("/test/tokens")["refresh_active"]) == (expected == 0),
                  f"{name}: kept only when approved")
        status, out, err = program.run("send")
        check(status == 0 and SENT in out, f"send after the code: {status} {out!r} {err!r}")

        print("sign-out")
        # provider, more keys, the sentence, the refresh token withdrawn at the service
        signouts = [
            ("custom", f"RevokeUrl={service.base}/revoke\r\n",
             f"Signed out of {MAILBOX}: the sign-in was withdrawn at localhost:{service.port} and forgotten on this "
             "computer.", True),
            ("microsoft", "", f"Signed out of {MAILBOX}: the sign-in is forgotten on this computer. The service "
             "offers no withdrawal to programs; the user at https://myapps.microsoft.com", False),
        ]
        for provider, extra, sentence, withdrawn in signouts:
            service.call("/test/register", mode="microsoft" if provider == "microsoft" else "loopback",
                         uri="http://localhost" if provider == "microsoft" else "http://127.0.0.1")
            program.settings(starttls.port, service, provider, extra)
            if not os.path.exists(program.token_file(provider)):
                program.run("signin")
                program.browser()
            with open(program.token_file(provider)) as f:
                kept = f.read()
            revokes = service.call("/test/stats")["revoke"]
            status, out, err = program.run("signout")
            tokens = service.call("/test/tokens")
            check(status == 0 and sentence in out and not os.path.exists(program.token_file(provider)),
                  f"signout {provider}: {status} {out!r} {err!r}")
            check((kept in tokens["refresh_void"]) == withdrawn
                  and service.call("/test/stats")["revoke"] == revokes + int(withdrawn),
                  f"signout {provider}: withdrawn at the service: {not withdrawn}")
        service.call("/test/register", mode="loopback", uri="http://127.0.0.1")
        program.settings(starttls.port, service)
        status, out, err = program.run("check")
        check("not signed in" in out, f"check after signout: {out!r}")

        print("the Secret Service under dbus-run-session, with gnome-keyring and without")
        if shutil.which("dbus-run-session") and shutil.which("gnome-keyring-daemon"):
            # Each send renews and rotates: the second goes only if the first's rotation was kept.
            run = (f"{program.path} signin >/dev/null 2>&1; echo signin=$?; "
                   f"test -e '{program.token_file()}' && echo file=yes || echo file=no; "
                   f"{program.path} check 2>&1 | grep '^Mail:'; "
                   f"{program.path} send >/dev/null 2>&1; echo send=$?; {program.path} send 2>&1; echo send=$?; "
                   f"{program.path} signout >/dev/null 2>&1; {program.path} check 2>&1 | grep '^Mail:'")
            keyring = ("eval $(printf 'test' | gnome-keyring-daemon --unlock --components=secrets); "
                       "export GNOME_KEYRING_CONTROL; ")
            # a session bus with a keyring keeps nothing in the file; one without falls back to it
            for name, script, file_used in [("with gnome-keyring", keyring + run, "file=no"),
                                            ("without a keyring", run, "file=yes")]:
                result = subprocess.run(["dbus-run-session", "--", "sh", "-c", script], capture_output=True,
                                        env=program.env, timeout=180)
                text = result.stdout.decode("utf-8", "replace")
                check("signin=0" in text and file_used in text and ", signed in" in text
                      and text.count("send=0") == 2 and text.rstrip().endswith("not signed in"),
                      f"Secret Service {name}: {text!r} {result.stderr[-500:]!r}")
                program.browser()
        else:
            print("  not tested: dbus-run-session or gnome-keyring-daemon is missing")
    finally:
        for peer in peers:
            peer.stop()
        if not failures:
            shutil.rmtree(root, ignore_errors=True)
        else:
            print("kept for a look: " + root)
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
