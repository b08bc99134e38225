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
with its charset and transfer encoding, attachment name and type) and
N.attachment (the decoded attachment bytes). Stops on SIGTERM.

--size-limit N names N in the EHLO reply's SIZE line (and refuses larger
data); --end-delay SECONDS holds the answer to the end of the message that
long, and --end-reply TEXT answers it with TEXT instead of taking the mail.

With --xoauth2 URL it offers AUTH XOAUTH2 only (no LOGIN, no PLAIN) and
asks the sign-in service at URL (its /introspect, trusting --ca) whether the
bearer token is active and names the mailbox in "user="; a refusal is a 334
error challenge, then "535 5.7.8" after the client's empty line. With
--reject-first-token the first token is refused that way whatever it is
(--reject-tokens N: the first N), with --reject-text as the reply's text.
--out/transcript.log then holds the dialogue, "C: " and "S: " lines, with
the token masked and the message lines left out.
"""
import argparse
import asyncio
import collections
import email
import email.header
import email.policy
import logging
import os
import signal
import ssl
import sys
import base64
import json
import urllib.parse
import urllib.request

from aiosmtpd.smtp import MISSING as MISSING_ANSWER, SMTP, AuthResult, LoginPassword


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

    # AUTH lines as long as RFC 4954 allows (12,288 octets), for real-sized
    # sign-in tokens; every other command keeps the 512 of RFC 5321.
    AUTH_LINE_LIMIT = 12288

    def __init__(self, *args, log_path="", implicit_tls=False, **kwargs):
        super().__init__(*args, **kwargs)
        self.log_path = log_path
        self.implicit_tls = implicit_tls
        self.command_size_limits = collections.defaultdict(lambda: self.command_size_limit,
                                                           AUTH=self.AUTH_LINE_LIMIT)

    def connection_made(self, transport):
        super().connection_made(transport)
        self._reader._limit = self.AUTH_LINE_LIMIT + 2  # the reader's own cut; DATA lines keep their own check

    def note(self, verb):
        if self.log_path:
            secure = self.implicit_tls or self._tls_protocol is not None
            with open(self.log_path, "a") as f:
                f.write(f"{verb} {'tls' if secure else 'clear'}\n")

    def transcribe(self, line):
        if self.log_path:
            with open(os.path.join(os.path.dirname(self.log_path), "transcript.log"), "a") as f:
                f.write(line + "\n")

    async def push(self, status):
        text = status.decode("utf-8", "replace") if isinstance(status, bytes) else status
        self.transcribe("S: " + text)
        return await super().push(status)

    async def challenge_auth(self, challenge, encode_to_b64=True, log_client_response=False):
        answer = await super().challenge_auth(challenge, encode_to_b64, log_client_response)
        self.transcribe("C: " + ("(empty line)" if answer == b"" else "(answer)"))
        return answer


def logged(verb):
    async def command(self, arg):
        self.note(verb)
        if verb == "AUTH" and arg and len(arg.split()) > 1:
            shown = arg.split()[0] + " " + "*" * 12 + " (masked)"
        else:
            shown = arg or ""
        self.transcribe(f"C: {verb} {shown}".rstrip())
        return await getattr(SMTP, "smtp_" + verb)(self, arg)
    return command


for _verb in ("EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "RSET", "QUIT"):
    setattr(LoggingSMTP, "smtp_" + _verb, logged(_verb))


class Handler:
    def __init__(self, out, end_delay=0.0, end_reply=""):
        self.out = out
        self.count = 0
        self.end_delay = end_delay
        self.end_reply = end_reply

    async def handle_DATA(self, server, session, envelope):
        server.transcribe("C: (the message lines, then a line with one full stop)")
        if self.end_delay:
            await asyncio.sleep(self.end_delay)
        if self.end_reply:
            return self.end_reply
        self.count += 1
        if self.out:
            summarise(self.count, self.out, envelope, session)
        return "250 2.0.0 OK message accepted"


class XOAuth2Handler(Handler):
    """Takes AUTH XOAUTH2 and checks the token with the sign-in service."""

    def __init__(self, out, introspect, ca, reject_first, reject_text="5.7.8 Username and Password not accepted"):
        super().__init__(out)
        self.introspect = introspect
        self.context = ssl.create_default_context(cafile=ca)
        self.reject_next = int(reject_first)
        self.reject_text = reject_text

    def active(self, token):
        data = urllib.parse.urlencode({"token": token}).encode()
        with urllib.request.urlopen(self.introspect, data=data, context=self.context, timeout=10) as answer:
            return json.loads(answer.read())

    async def auth_XOAUTH2(self, server, args):
        if len(args) > 1:
            blob = args[1]
        else:
            blob = await server.challenge_auth("", encode_to_b64=False)
            if blob is MISSING_ANSWER:
                return None
            blob = base64.b64encode(blob).decode()
        try:
            fields = base64.b64decode(blob, validate=True).split(b"\x01")
            user = fields[0].decode()[len("user="):]
            token = fields[1].decode()[len("auth=Bearer "):]
            well_formed = fields[0].startswith(b"user=") and fields[1].startswith(b"auth=Bearer ") \
                and fields[2:] == [b"", b""]
        except Exception:
            well_formed, user, token = False, "", ""
        ok = well_formed
        if ok and self.reject_next:
            self.reject_next -= 1
            ok = False
        if ok:
            loop = asyncio.get_running_loop()
            answer = await loop.run_in_executor(None, self.active, token)
            ok = answer.get("active") and answer.get("mailbox") == user
        if ok:
            return AuthResult(success=True, handled=False, auth_data=LoginPassword(user.encode(), b""))
        detail = json.dumps({"status": "401", "schemes": "bearer", "scope": "https://mail.example/"})
        await server.challenge_auth(detail)
        return AuthResult(success=False, handled=False, message="535 " + self.reject_text)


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
    parser.add_argument("--xoauth2")
    parser.add_argument("--ca")
    parser.add_argument("--reject-first-token", action="store_true")
    parser.add_argument("--reject-tokens", type=int, default=0)
    parser.add_argument("--reject-text", default="5.7.8 Username and Password not accepted")
    parser.add_argument("--size-limit", type=int, default=256 * 1024 * 1024)
    parser.add_argument("--end-delay", type=float, default=0.0)
    parser.add_argument("--end-reply", default="")
    args = parser.parse_args()
    # Failed handshakes are the point of some tests; their tracebacks are noise.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == os.fsencode(args.user)
              and auth_data.password == os.fsencode(args.password))
        return AuthResult(success=ok, handled=False)

    handler = Handler(args.out, args.end_delay, args.end_reply)
    if args.xoauth2:
        handler = XOAuth2Handler(args.out, args.xoauth2, args.ca, max(args.reject_tokens, int(args.reject_first_token)),
                                 args.reject_text)
    options = dict(data_size_limit=args.size_limit, hostname="peer.test", timeout=60)
    if args.user is not None:
        options.update(authenticator=authenticator, auth_require_tls=False, auth_required=args.require_auth)
    if args.xoauth2:
        options.update(auth_exclude_mechanism=["LOGIN", "PLAIN"], auth_require_tls=bool(args.tls_cert and not args.implicit_tls),
                       auth_required=True)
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
