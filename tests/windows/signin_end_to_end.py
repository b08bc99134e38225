#!/usr/bin/python3
"""Sign-in from tavzip-cli.exe under Wine, run on the Linux side.

The local sign-in service (authlib) and the XOAUTH2 mail sink (aiosmtpd) of
the Linux sign-in test serve on localhost with a throwaway CA, which
trust_root_certificate.exe makes trusted in the prefix (WinHTTP under Wine
takes the name localhost, not the address). tavzip-cli.exe then signs in
with a code (signin --device: the test approves the code it prints), which
exercises WinHTTP and the DPAPI store; sends the archive with the kept
sign-in over STARTTLS; and signs out. Checked: the code line, the
protected file under %APPDATA%\\TAVZip\\ (which does not hold the refresh
token in clear; Wine's DPAPI uses a fixed key, so this shows the calls
work, not the protection), the attachment equals the archive after an
XOAUTH2 login over TLS, and the file gone after signout.

Usage: signin_end_to_end.py WINE64 TAVZIP_CLI_EXE TRUST_ROOT_CERTIFICATE_EXE
       (WINEPREFIX set)
"""
import glob
import importlib.util
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SKIPPED = 77


def load(name, path):
    found = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


linux = load("signin_linux", os.path.join(ROOT, "tests", "signin", "signin_end_to_end.py"))
check = linux.check
failures = linux.failures


def main():
    wine64, program, trust_helper = sys.argv[1:4]
    for module in ("authlib", "aiosmtpd"):
        if importlib.util.find_spec(module) is None:
            print(f"Python's {module} is missing")
            return SKIPPED
    if shutil.which("openssl") is None:
        print("the openssl command is missing")
        return SKIPPED
    env = dict(os.environ, WINEDEBUG="-all,err+module")
    folder = os.path.join(os.environ["WINEPREFIX"], "drive_c", "SignInTest")
    shutil.rmtree(folder, ignore_errors=True)
    bin_folder = os.path.join(folder, "TAVZip")
    certificates = os.path.join(folder, "certs")
    for f in (bin_folder, certificates, os.path.join(folder, "service"), os.path.join(folder, "sink")):
        os.makedirs(f)
    shutil.copy(program, bin_folder)
    shutil.copy(trust_helper, bin_folder)
    trust = [wine64, "C:\\SignInTest\\TAVZip\\" + os.path.basename(trust_helper)]
    cli = [wine64, "C:\\SignInTest\\TAVZip\\tavzip-cli.exe"]
    data = ["--data", "C:\\SignInTest\\Pelmark"]
    peers = []
    trusted = False
    try:
        linux.make_certificates(certificates)
        result = subprocess.run(trust + ["C:\\SignInTest\\certs\\ca.pem"], capture_output=True, env=env, timeout=120)
        trusted = check(result.returncode == 0, f"trusting the test CA: {result.stdout!r} {result.stderr!r}")
        if not trusted:
            return report()
        service = linux.SignInService(certificates, os.path.join(folder, "service"))
        peers.append(service)
        sink = linux.MailSink(certificates, service, os.path.join(folder, "sink"))
        peers.append(sink)
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make_sample_installation.py"),
                        os.path.join(folder, "Pelmark"), "--host", "localhost", "--port", str(sink.port),
                        "--from", linux.FROM, "--authenticate"], check=True, capture_output=True)
        with open(os.path.join(bin_folder, "TAVZip.ini"), "w") as f:
            f.write(f"[SignIn]\r\nProvider=custom\r\nClientId={linux.CLIENT_ID}\r\nMailbox={linux.MAILBOX}\r\n"
                    f"AuthorizeUrl={service.base}/authorize\r\nTokenUrl={service.base}/token\r\n"
                    f"DeviceUrl={service.base}/devicecode\r\nScope=mail.send offline_access\r\n")

        result = subprocess.run(cli + ["zip", "--scis", "4242"] + data, capture_output=True, env=env, timeout=120)
        check(result.returncode == 0, f"zip: {result.stdout!r} {result.stderr!r}")

        print("signin --device")
        process = subprocess.Popen(cli + ["signin", "--device"] + data, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=env, stdin=subprocess.DEVNULL)
        line = ""
        for _ in range(20):  # a version report may come first
            line = process.stdout.readline().decode("utf-8", "replace").strip()
            if line.startswith("To sign in") or not line:
                break
        match = re.match(r"To sign in, open (\S+) and enter the code (\S+)$", line)
        if check(match is not None, f"the code line: {line!r}"):
            service.call("/test/approve", user_code=match.group(2))
        try:
            out, err = process.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            process.kill()
            out, err = process.communicate()
        check(process.returncode == 0 and f"Signed in as {linux.MAILBOX}." in out.decode("utf-8", "replace"),
              f"signin --device: {process.returncode} {out!r} {err!r}")
        kept = glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Roaming",
                                      "TAVZip", "signin-custom-*.dat"))
        tokens = service.call("/test/tokens")
        if check(len(kept) == 1, f"the protected file: {kept}"):
            sealed = open(kept[0], "rb").read()
            check(sealed and not any(t.encode() in sealed for t in tokens["refresh_active"] + tokens["access"]),
                  "the file holds no token in clear")

        print("send with the kept sign-in")
        result = subprocess.run(cli + ["send"] + data, capture_output=True, env=env, timeout=120)
        out = result.stdout.decode("utf-8", "replace")
        check(result.returncode == 0 and linux.SENT in out, f"send: {result.returncode} {out!r} {result.stderr!r}")
        archives = glob.glob(os.path.join(bin_folder, "TAV*.ZIP"))
        attachment = linux.sent_attachment(sink)
        check(len(archives) == 1 and attachment == open(archives[0], "rb").read(), "the attachment equals the archive")
        commands = sink.commands()
        check("AUTH tls" in commands and "MAIL tls" in commands, f"commands: {commands}")
        check("AUTH XOAUTH2" in sink.transcript(), "XOAUTH2 on the wire")

        print("signout")
        result = subprocess.run(cli + ["signout"] + data, capture_output=True, env=env, timeout=120)
        check(result.returncode == 0 and not any(os.path.exists(k) for k in kept),
              f"signout: {result.returncode} {result.stdout!r} {result.stderr!r}")
    finally:
        for peer in peers:
            peer.stop()
        if trusted:
            subprocess.run(trust + ["--remove", "C:\\SignInTest\\certs\\ca.pem"], capture_output=True, env=env,
                           timeout=120)
        if not failures:
            shutil.rmtree(folder, ignore_errors=True)
    return report()


def report():
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
