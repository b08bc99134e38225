#!/usr/bin/python3
"""A real SMTP server for the mail tests and the mail benchmark.

Runs Debian's aiosmtpd on 127.0.0.1 with a port chosen by the system and
prints "PORT PID" on its first output line. With --user/--password it offers
AUTH LOGIN (and PLAIN) without TLS and accepts exactly that pair; with
--require-auth it refuses MAIL before a login ("530 5.7.0 ...").

With --tls-cert/--tls-key it speaks TLS: STARTTLS required before anything
else (and AUTH offered only after it), or with --implicit-tls TLS from the
first byte; --port asks for a port (0, the default, lets the system choose).
Every command the server takes is logged to --out/commands.log as
"VERB tls" or "VERB clear", so tests can tell what crossed in clear.

Every message received is checked with Python's email package and written to
--out as N.eml (the raw data), N.summary ("key: value" lines: envelope,
authenticated flag, the longest line, decoded headers in order, text part
with its charset and transfer encoding, attachment name and type) and N.attachment (the decoded attachment bytes). Stops on SIGTERM.
"""
import argparse
import asyncio
import email
import email.header
import email.policy
import logging
import os
import signal
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def summarise(index, out, envelope, session):
    raw = envelope.original_content or envelope.content
    with open(os.path.join(out, f"{index}.eml"), "wb") as f:
        f.write(raw)
    message = email.message_from_bytes(raw, policy=email.policy.compat32)
    lines = [f"mail_from: {envelope.mail_from}"]
    lines += [f"rcpt_to: {r}" for r in envelope.rcpt_tos]
    lines.append(f"authenticated: {'yes' if session.authenticated else 'no'}")
    lines.append(f"multipart: {'yes' if message.is_multipart() else 'no'}")
    lines.append(f"defects: {len(message.defects)}")
    longest = max(len(line) for line in raw.split(b"\r\n"))
    lines.append(f"longest_line: {longest}")
    for name, value in message.items():
        value = value.replace("\r\n", "").replace("\n", "")  # unfolded
        decoded = str(email.header.make_header(email.header.decode_header(value)))
        lines.append(f"header {name}: {decoded}")
    parts = message.get_payload() if message.is_multipart() else []
    for part in parts:
        if part.get_filename():
            lines.append(f"attachment_name: {part.get_filename()}")
            lines.append(f"attachment_type: {part.get_content_type()}")
            lines.append(f"attachment_disposition: {part.get_content_disposition()}")
            data = part.get_payload(decode=True) or b""
            with open(os.path.join(out, f"{index}.attachment"), "wb") as f:
                f.write(data)
        elif part.get_content_type() == "text/plain":
            text = part.get_payload(decode=True).decode("latin-1")
            lines.append(f"text: {text.rstrip(chr(13) + chr(10))}")
            lines.append(f"text_charset: {part.get_content_charset() or ''}")
            lines.append(f"text_transfer: {part.get('Content-Transfer-Encoding', '')}")
    with open(os.path.join(out, f"{index}.summary.tmp"), "w", encoding="latin-1", errors="backslashreplace") as f:
        f.write("\n".join(lines) + "\n")
    os.rename(os.path.join(out, f"{index}.summary.tmp"), os.path.join(out, f"{index}.summary"))


class LoggingSMTP(SMTP):
    """SMTP that notes every command it is given, and whether TLS was on."""

    def __init__(self, *args, log_path="", implicit_tls=False, **kwargs):
        super().__init__(*args, **kwargs)
        self.log_path = log_path
        self.implicit_tls = implicit_tls

    def note(self, verb):
        if self.log_path:
            secure = self.implicit_tls or self._tls_protocol is not None
            with open(self.log_path, "a") as f:
                f.write(f"{verb} {'tls' if secure else 'clear'}\n")


def logged(verb):
    async def command(self, arg):
        self.note(verb)
        return await getattr(SMTP, "smtp_" + verb)(self, arg)
    return command


for _verb in ("EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "RSET", "QUIT"):
    setattr(LoggingSMTP, "smtp_" + _verb, logged(_verb))


class Handler:
    def __init__(self, out):
        self.out = out
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        if self.out:
            summarise(self.count, self.out, envelope, session)
        return "250 2.0.0 OK message accepted"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default="")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--require-auth", action="store_true")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--implicit-tls", action="store_true")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    # Failed handshakes are the point of some tests; their tracebacks are noise.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == os.fsencode(args.user)
              and auth_data.password == os.fsencode(args.password))
        return AuthResult(success=ok, handled=False)

    handler = Handler(args.out)
    options = dict(data_size_limit=256 * 1024 * 1024, hostname="peer.test", timeout=60)
    if args.user is not None:
        options.update(authenticator=authenticator, auth_require_tls=False, auth_required=args.require_auth)
    context = None
    if args.tls_cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        if not args.implicit_tls:
            options.update(tls_context=context, require_starttls=True, auth_require_tls=True)
    options.update(log_path=os.path.join(args.out, "commands.log") if args.out else "",
                   implicit_tls=bool(args.implicit_tls and context))

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(
        loop.create_server(lambda: LoggingSMTP(handler, loop=loop, **options), host="127.0.0.1", port=args.port,
                           ssl=context if args.implicit_tls else None))
    port = server.sockets[0].getsockname()[1]
    print(f"{port} {os.getpid()}", flush=True)
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    try:
        loop.run_forever()
    finally:
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
