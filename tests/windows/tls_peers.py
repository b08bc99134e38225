"""The peers of the TLS end-to-end test (tls_end_to_end.py): a throwaway
CA and server certificates made with the openssl command, Debian's aiosmtpd
with a login and TLS, and a server that drops the connection in the middle
of the TLS handshake.
"""
import glob
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
USER, PASSWORD = "librarian", "s3cret pass"  # the login the mail servers take

# ------------------------------------------------------------- certificates

# RSA, not ECDSA: Wine's certificate chain check rejects an ECDSA signature
# whose r or s has a leading zero byte (about one signature in 128) with
# "certificate signature failure", which made a case fail now and then.
# An RSA signature is always as long as its key.
KEY = ["-newkey", "rsa:2048", "-nodes"]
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
