#!/usr/bin/python3
"""Mail over TLS from tavzip-cli.exe, run on the Linux side of the Wine run.

A throwaway CA and server certificates are made with the openssl command,
and the CA is made trusted in the Wine prefix (trust_root_certificate.exe
puts it into the current user's ROOT store). tavzip-cli.exe zips a sample
installation under the prefix's C: drive once, then sends the archive after
a login to Debian's aiosmtpd on 127.0.0.1, which requires STARTTLS and logs
every command it takes with "tls" or "clear". Checked:
- STARTTLS: the archive arrives intact; only the first EHLO and STARTTLS
  cross in clear;
- TLS from the first byte, which the program speaks on port 465 only:
  tested when the port can be bound (as root), else the reason is printed;
- a certificate that fails a check (unknown CA, another host's name, an
  address it does not name, expired, the test CA taken out of the store)
  ends the command with the reason and exit status 1, and the server sees no
  AUTH, MAIL or QUIT;
- a server that drops the connection in the middle of the handshake ends
  the command with a sentence saying so.

Usage: tls_end_to_end.py WINE64 TAVZIP_CLI_EXE TRUST_ROOT_CERTIFICATE_EXE
       (WINEPREFIX set)
"""
import glob
import importlib.util
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SKIPPED = 77
USER, PASSWORD = "librarian", "s3cret pass"
SENT = "Email has been sent!\n"
UNABLE = "Unable to send email. ERROR: "
NOT_TRUSTED = "The server's certificate is not trusted (unable to get local issuer certificate)."

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(command, env=None, stdin=b""):
    """Status, standard output and standard error (LF line ends)."""
    try:
        result = subprocess.run(command, input=stdin, capture_output=True, env=env, timeout=60)
    except subprocess.TimeoutExpired:
        return None, "", "(no end within 60 s)"
    text = [out.decode("utf-8", "replace").replace("\r\n", "\n") for out in (result.stdout, result.stderr)]
    return result.returncode, text[0], text[1]


# ------------------------------------------------------------- certificates

KEY = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
CA_EXTENSIONS = ["-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"]


def make_certificates(folder):
    """ca.pem and otherca.pem, and NAME.pem/NAME.key for the servers:
    good (localhost and 127.0.0.1), wronghost (mail.wrong.example only) and
    expired (2020) signed by ca; untrusted signed by otherca."""
    files = {
        "local.ext": "subjectAltName=DNS:localhost,IP:127.0.0.1\n",
        "wrong.ext": "subjectAltName=DNS:mail.wrong.example\n",
        # A minimal CA setup for "openssl ca", the one road to dates in the past.
        "ca.cnf": "[ca]\ndefault_ca = test\n[test]\ndatabase = index.txt\nnew_certs_dir = .\nserial = serial\n"
                  "default_md = sha256\npolicy = any\n[any]\ncommonName = supplied\n",
        "index.txt": "",
        "serial": "1000\n",
    }
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)

    def openssl(*arguments):
        result = subprocess.run(["openssl", *arguments], cwd=folder, capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError(f"openssl {' '.join(arguments)}:\n{result.stderr}")

    for ca, common_name in (("ca", "Test Mail CA"), ("otherca", "Other CA")):
        openssl("req", "-x509", *KEY, "-keyout", ca + ".key", "-out", ca + ".pem", "-days", "30",
                "-subj", "/CN=" + common_name, *CA_EXTENSIONS)
    for name, ca, extensions, serial in (("good", "ca", "local.ext", 2), ("wronghost", "ca", "wrong.ext", 3),
                                         ("untrusted", "otherca", "local.ext", 4), ("expired", "", "", 0)):
        openssl("req", *KEY, "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name)
        if ca:
            openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                    "-set_serial", str(serial), "-days", "30", "-extfile", extensions, "-out", name + ".pem")
    openssl("ca", "-batch", "-config", "ca.cnf", "-cert", "ca.pem", "-keyfile", "ca.key", "-in", "expired.csr",
            "-out", "expired.pem", "-notext", "-extfile", "local.ext",
            "-startdate", "20200101000000Z", "-enddate", "20200201000000Z")


# ------------------------------------------------------------------ servers

class Aiosmtpd:
    """aiosmtpd with a login and TLS (STARTTLS required, or from the first
    byte), on the given port (0: one the system chooses)."""

    def __init__(self, certificates, name, implicit_tls=False, port=0):
        self.out = tempfile.mkdtemp(prefix="tavzip-tlspeer-")
        command = [sys.executable, os.path.join(ROOT, "tests", "peers", "smtp_aiosmtpd_server.py"),
                   "--out", self.out, "--user", USER, "--password", PASSWORD, "--require-auth",
                   "--tls-cert", os.path.join(certificates, name + ".pem"),
                   "--tls-key", os.path.join(certificates, name + ".key"), "--port", str(port)]
        if implicit_tls:
            command.append("--implicit-tls")
        # Its complaints go to a file: a full pipe would stop it.
        with open(os.path.join(self.out, "stderr"), "wb") as errors:
            self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=errors)
        first = self.process.stdout.readline().split()
        self.port = int(first[0]) if first else 0
        self.error = ""
        if not self.port:
            self.process.wait()
            with open(os.path.join(self.out, "stderr"), encoding="utf-8", errors="replace") as f:
                lines = f.read().strip().splitlines()
            self.error = lines[-1] if lines else f"status {self.process.returncode}"

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()
        shutil.rmtree(self.out, ignore_errors=True)

    def settle(self):
        """Returns once the server has taken what an ended client sent: it
        answers a command on a new connection only after that (STARTTLS
        servers only; the reply itself does not matter)."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as s:
            reader = s.makefile("rb")
            reader.readline()
            s.sendall(b"NOOP\r\n")
            reader.readline()

    def commands(self):
        """The commands taken, as "VERB tls" or "VERB clear"."""
        try:
            with open(os.path.join(self.out, "commands.log")) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def received(self):
        return len(glob.glob(os.path.join(self.out, "*.summary")))

    def attachment(self, index):
        with open(os.path.join(self.out, f"{index}.attachment"), "rb") as f:
            return f.read()

    def summary(self, index):
        with open(os.path.join(self.out, f"{index}.summary"), encoding="latin-1") as f:
            return f.read().splitlines()


class HandshakeDropper:
    """Offers STARTTLS, says go ahead, reads one byte of the client's hello
    and closes the connection. lines: the two command lines it read."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.listener.settimeout(60)
        self.port = self.listener.getsockname()[1]
        self.lines = []
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        try:
            connection, _ = self.listener.accept()
        except OSError:
            return
        with connection:
            connection.settimeout(60)
            reader = connection.makefile("rb")
            connection.sendall(b"220 peer.test ESMTP\r\n")
            self.lines.append(reader.readline().decode("latin-1").strip())
            connection.sendall(b"250-peer.test\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n")
            self.lines.append(reader.readline().decode("latin-1").strip())
            connection.sendall(b"220 2.0.0 Ready to start TLS\r\n")
            connection.recv(1)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.listener.close()
        self.thread.join(10)


# --------------------------------------------------------------------- main

class Prefix:
    """tavzip-cli.exe and the installation under the prefix's C: drive."""

    def __init__(self, wine64, program, trust_helper):
        self.wine64 = wine64
        self.env = dict(os.environ, WINEDEBUG="-all,err+module")
        self.folder = os.path.join(os.environ["WINEPREFIX"], "drive_c", "TlsTest")
        shutil.rmtree(self.folder, ignore_errors=True)
        self.bin = os.path.join(self.folder, "TAVZip")
        self.certificates = os.path.join(self.folder, "certs")
        for folder in (self.bin, self.certificates):
            os.makedirs(folder)
        shutil.copy(program, self.bin)
        shutil.copy(trust_helper, self.bin)
        self.trust_helper = "C:\\TlsTest\\TAVZip\\" + os.path.basename(trust_helper)
        self.ca_trusted = False

    def trust(self, remove=False):
        command = [self.wine64, self.trust_helper] + (["--remove"] if remove else [])
        status, out, err = run(command + ["C:\\TlsTest\\certs\\ca.pem"], self.env)
        self.ca_trusted = not remove if status == 0 else self.ca_trusted
        return check(status == 0, f"{' '.join(command[1:])}: status {status}\n{(out + err).rstrip()}")

    def install(self, host, port):
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make_sample_installation.py"),
                        os.path.join(self.folder, "Pelmark"), "--host", host, "--port", str(port),
                        "--backup", "20261214", "--authenticate"], check=True, capture_output=True)

    def cli(self, *arguments, stdin=b"", env=None):
        return run([self.wine64, "C:\\TlsTest\\TAVZip\\tavzip-cli.exe", *arguments, "--data", "C:\\TlsTest\\Pelmark"],
                   dict(self.env, **(env or {})), stdin)

    def send(self, host, port, env=None):
        self.install(host, port)
        return self.cli("send", "--user", USER, "--password-stdin", stdin=(PASSWORD + "\r\n").encode(), env=env)

    def cleanup(self):
        if self.ca_trusted:
            self.trust(remove=True)
        shutil.rmtree(self.folder, ignore_errors=True)


def check_delivered(what, result, server, archive, first_clear):
    """A sent archive: the message's attachment, after a login, and the
    commands in clear the first_clear ones only."""
    status, out, err = result
    if not check(status == 0 and out == SENT, f"{what}: status {status}\n{(out + err).rstrip()}"):
        return
    check(server.received() == 1, f"{what}: {server.received()} messages received")
    if server.received() != 1:
        return
    check("authenticated: yes" in server.summary(1), f"{what}: the message was not sent after a login")
    check(server.attachment(1) == archive, f"{what}: the received attachment differs from the archive")
    commands = server.commands()
    clear = [c for c in commands if c.endswith(" clear")]
    check(clear == first_clear and commands[:len(clear)] == clear,
          f"{what}: in clear {clear}, expected {first_clear} first; commands {commands}")
    check(commands[len(clear):len(clear) + 1] == ["EHLO tls"] and "AUTH tls" in commands and "MAIL tls" in commands,
          f"{what}: commands {commands}")


def main():
    wine64, program, trust_helper = sys.argv[1:4]
    if shutil.which("openssl") is None or importlib.util.find_spec("aiosmtpd") is None:
        print("the openssl command or Python's aiosmtpd is missing")
        return SKIPPED
    prefix = Prefix(wine64, program, trust_helper)
    try:
        make_certificates(prefix.certificates)
        if not prefix.trust():
            return report()
        prefix.install("localhost", 25)
        status, out, err = prefix.cli("zip", "--scis", "4242")
        if not check(status == 0 and "created successfully." in out, f"zip: status {status}\n{(out + err).rstrip()}"):
            return report()
        archives = glob.glob(os.path.join(prefix.bin, "TAV*.ZIP"))
        if not check(len(archives) == 1, f"expected one archive, found {archives}"):
            return report()
        with open(archives[0], "rb") as f:
            archive = f.read()

        with Aiosmtpd(prefix.certificates, "good") as server:
            if check(server.port, f"aiosmtpd did not start: {server.error}"):
                check_delivered("STARTTLS", prefix.send("localhost", server.port), server, archive,
                                ["EHLO clear", "STARTTLS clear"])

        if os.geteuid() != 0:
            print("TLS from the first byte not tested: port 465 can be bound by root only")
        else:
            with Aiosmtpd(prefix.certificates, "good", implicit_tls=True, port=465) as server:
                if not server.port:
                    print(f"TLS from the first byte not tested: port 465 cannot be bound ({server.error})")
                else:
                    check_delivered("TLS on port 465", prefix.send("127.0.0.1", 465), server, archive, [])

        # The store alone decides on Windows: SSL_CERT_FILE naming the other
        # CA changes nothing.
        refusals = [
            # what, certificate, host, reason, environment
            ("signed by an unknown CA", "untrusted", "localhost", NOT_TRUSTED,
             {"SSL_CERT_FILE": "C:\\TlsTest\\certs\\otherca.pem"}),
            ("another host's name", "wronghost", "localhost",
             "The server's certificate is not made out to localhost (hostname mismatch).", {}),
            ("an address it does not name", "wronghost", "127.0.0.1",
             "The server's certificate is not made out to 127.0.0.1 (IP address mismatch).", {}),
            ("expired", "expired", "localhost", "The server's certificate has expired (certificate has expired).", {}),
            ("the test CA taken out of the store", "good", "localhost", NOT_TRUSTED, None),
        ]
        for what, certificate, host, reason, env in refusals:
            if env is None and not prefix.trust(remove=True):
                continue
            with Aiosmtpd(prefix.certificates, certificate) as server:
                if not check(server.port, f"{what}: aiosmtpd did not start: {server.error}"):
                    continue
                status, out, err = prefix.send(host, server.port, env)
                server.settle()
                check(status == 1 and err == UNABLE + reason + "\n",
                      f"{what}: status {status}, expected 1 and \"{UNABLE}{reason}\"\n{(out + err).rstrip()}")
                commands = server.commands()
                check(not [c for c in commands if c.split()[0] in ("AUTH", "MAIL", "QUIT")],
                      f"{what}: the server took {commands}")
                check(server.received() == 0, f"{what}: {server.received()} messages received")

        with HandshakeDropper() as server:
            status, out, err = prefix.send("localhost", server.port)
        check(len(server.lines) == 2 and server.lines[0].startswith("EHLO ") and server.lines[1] == "STARTTLS",
              f"dropped handshake: the server read {server.lines}")
        check(status == 1 and err.startswith(UNABLE) and "during the TLS handshake" in err,
              f"dropped handshake: status {status}\n{(out + err).rstrip()}")
    finally:
        prefix.cleanup()
    return report()


def report():
    for failure in failures:
        print("FAILED: " + failure, file=sys.stderr)
    if not failures:
        print("all TLS cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
