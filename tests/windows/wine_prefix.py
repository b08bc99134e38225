"""tavzip-cli.exe under Wine for the end-to-end tests: the program, a
helper beside it and a sample installation in a folder of the prefix's C:
drive, the test CA made trusted there and taken out again, and the
program's commands run with their output read back.
"""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def run(command, env=None, stdin=b""):
    """Status, standard output and standard error (LF line ends)."""
    try:
        result = subprocess.run(command, input=stdin, capture_output=True, env=env, timeout=60)
    except subprocess.TimeoutExpired:
        return None, "", "(no end within 60 s)"
    text = [out.decode("utf-8", "replace").replace("\r\n", "\n") for out in (result.stdout, result.stderr)]
    return result.returncode, text[0], text[1]


class Prefix:
    """tavzip-cli.exe, a helper beside it and the installation in the
    folder C:\\NAME of the prefix: the program in NAME\\TAVZip, the
    certificates in NAME\\certs, the installation in NAME\\Pelmark.
    check(condition, message) notes a failed step."""

    def __init__(self, wine64, program, trust_helper, check, name="TlsTest"):
        self.wine64 = wine64
        self.check = check
        self.drive_path = "C:\\" + name
        self.env = dict(os.environ, WINEDEBUG="-all,err+module")
        self.folder = os.path.join(os.environ["WINEPREFIX"], "drive_c", name)
        shutil.rmtree(self.folder, ignore_errors=True)
        self.bin = os.path.join(self.folder, "TAVZip")
        self.certificates = os.path.join(self.folder, "certs")
        for folder in (self.bin, self.certificates):
            os.makedirs(folder)
        shutil.copy(program, self.bin)
        shutil.copy(trust_helper, self.bin)
        self.trust_helper = self.drive_path + "\\TAVZip\\" + os.path.basename(trust_helper)
        self.ca_trusted = False

    def trust(self, remove=False):
        """Makes the test CA (certs\\ca.pem) trusted in the prefix, or takes
        it out again."""
        command = [self.wine64, self.trust_helper] + (["--remove"] if remove else [])
        status, out, err = run(command + [self.drive_path + "\\certs\\ca.pem"], self.env)
        self.ca_trusted = not remove if status == 0 else self.ca_trusted
        return self.check(status == 0, f"{' '.join(command[1:])}: status {status}\n{(out + err).rstrip()}")

    def install(self, host, port):
        """The sample installation, its mail server host:port with a login."""
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make_sample_installation.py"),
                        os.path.join(self.folder, "Pelmark"), "--host", host, "--port", str(port),
                        "--backup", "20261214", "--authenticate"], check=True, capture_output=True)

    def cli(self, *arguments, stdin=b"", env=None):
        """Runs tavzip-cli.exe on the installation: status, output, errors."""
        return run([self.wine64, self.drive_path + "\\TAVZip\\tavzip-cli.exe", *arguments,
                    "--data", self.drive_path + "\\Pelmark"], dict(self.env, **(env or {})), stdin)

    def cleanup(self):
        if self.ca_trusted:
            self.trust(remove=True)
        shutil.rmtree(self.folder, ignore_errors=True)
