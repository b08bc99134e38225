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

The peers are in tls_peers.py, the program's folder in the prefix and its
runs in wine_prefix.py; this file holds the cases and their checks.

Usage: tls_end_to_end.py WINE64 TAVZIP_CLI_EXE TRUST_ROOT_CERTIFICATE_EXE
       (WINEPREFIX set)
"""
import glob
import importlib.util
import os
import shutil
import sys

from tls_peers import PASSWORD, USER, Aiosmtpd, HandshakeDropper, make_certificates
from wine_prefix import Prefix

SKIPPED = 77
SENT = "Email has been sent!\n"
UNABLE = "Unable to send email. ERROR: "
NOT_TRUSTED = "The server's certificate is not trusted (unable to get local issuer certificate)."

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def send(prefix, host, port, env=None):
    """The installation pointed at host:port, then send after a login."""
    prefix.install(host, port)
    return prefix.cli("send", "--user", USER, "--password-stdin", stdin=(PASSWORD + "\r\n").encode(), env=env)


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


def check_starttls(prefix, archive):
    with Aiosmtpd(prefix.certificates, "good") as server:
        if check(server.port, f"aiosmtpd did not start: {server.error}"):
            check_delivered("STARTTLS", send(prefix, "localhost", server.port), server, archive,
                            ["EHLO clear", "STARTTLS clear"])


def check_tls_from_the_first_byte(prefix, archive):
    if os.geteuid() != 0:
        print("TLS from the first byte not tested: port 465 can be bound by root only")
        return
    with Aiosmtpd(prefix.certificates, "good", implicit_tls=True, port=465) as server:
        if not server.port:
            print(f"TLS from the first byte not tested: port 465 cannot be bound ({server.error})")
        else:
            check_delivered("TLS on port 465", send(prefix, "127.0.0.1", 465), server, archive, [])


def check_refusals(prefix):
    """A certificate that fails a check ends the command with the reason; the
    server sees no AUTH, MAIL or QUIT. The store alone decides on Windows:
    SSL_CERT_FILE naming the other CA changes nothing."""
    refusals = [
        # what, certificate, host, reason, environment
        ("signed by an unknown CA", "untrusted", "localhost", NOT_TRUSTED,
         {"SSL_CERT_FILE": prefix.drive_path + "\\certs\\otherca.pem"}),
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
            status, out, err = send(prefix, host, server.port, env)
            server.settle()
            commands = server.commands()
            # A run that prints nothing is told apart by how far it got with the server.
            printed = (out + err).rstrip() or f"(nothing printed; the server took {commands})"
            check(status == 1 and err == UNABLE + reason + "\n",
                  f"{what}: status {status}, expected 1 and \"{UNABLE}{reason}\"\n{printed}")
            check(not [c for c in commands if c.split()[0] in ("AUTH", "MAIL", "QUIT")],
                  f"{what}: the server took {commands}")
            check(server.received() == 0, f"{what}: {server.received()} messages received")


def check_dropped_handshake(prefix):
    with HandshakeDropper() as server:
        status, out, err = send(prefix, "localhost", server.port)
    check(len(server.lines) == 2 and server.lines[0].startswith("EHLO ") and server.lines[1] == "STARTTLS",
          f"dropped handshake: the server read {server.lines}")
    check(status == 1 and err.startswith(UNABLE) and "during the TLS handshake" in err,
          f"dropped handshake: status {status}\n{(out + err).rstrip()}")


def zip_once(prefix):
    """The archive the cases send, made once; None when that failed."""
    prefix.install("localhost", 25)
    status, out, err = prefix.cli("zip", "--scis", "4242")
    if not check(status == 0 and "created successfully." in out, f"zip: status {status}\n{(out + err).rstrip()}"):
        return None
    archives = glob.glob(os.path.join(prefix.bin, "TAV*.ZIP"))
    if not check(len(archives) == 1, f"expected one archive, found {archives}"):
        return None
    with open(archives[0], "rb") as f:
        return f.read()


def main():
    wine64, program, trust_helper = sys.argv[1:4]
    if shutil.which("openssl") is None or importlib.util.find_spec("aiosmtpd") is None:
        print("the openssl command or Python's aiosmtpd is missing")
        return SKIPPED
    prefix = Prefix(wine64, program, trust_helper, check)
    try:
        make_certificates(prefix.certificates)
        if not prefix.trust():
            return report()
        archive = zip_once(prefix)
        if archive is None:
            return report()
        check_starttls(prefix, archive)
        check_tls_from_the_first_byte(prefix, archive)
        check_refusals(prefix)
        check_dropped_handshake(prefix)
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
