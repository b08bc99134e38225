#!/usr/bin/python3
"""Baseline for the mail benchmark: sends the same message as the mail command
(sender, one recipient, subject, one body line, one base64 attachment) with
Python's email package and smtplib, and reports the MB/s of the body section
(building and sending it). With --tls it starts TLS with STARTTLS first,
trusting the CA file named by SSL_CERT_FILE (else the system's roots)."""
import argparse
import os
import smtplib
import ssl
import sys
import time
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText


def main():
    parser = argparse.ArgumentParser()
    for name in ("host", "from", "to", "subject", "body", "attach", "user"):
        parser.add_argument("--" + name)
    parser.add_argument("--port", type=int, default=25)
    parser.add_argument("--password-stdin", action="store_true")
    parser.add_argument("--tls", action="store_true")
    args = parser.parse_args()
    password = sys.stdin.readline().rstrip("\r\n") if args.password_stdin else ""

    start = time.perf_counter()
    message = MIMEMultipart()
    message["From"] = getattr(args, "from")
    message["To"] = args.to
    message["Subject"] = args.subject
    message.attach(MIMEText(args.body, "plain"))
    with open(args.attach, "rb") as f:
        part = MIMEApplication(f.read(), Name=os.path.basename(args.attach))
    part["Content-Disposition"] = f'attachment; filename="{os.path.basename(args.attach)}"'
    message.attach(part)
    data = message.as_bytes(policy=message.policy.clone(linesep="\r\n"))
    with smtplib.SMTP(args.host, args.port, timeout=60) as smtp:
        if args.tls:
            smtp.starttls(context=ssl.create_default_context(cafile=os.environ.get("SSL_CERT_FILE")))
        if args.user:
            smtp.login(args.user, password)
        body_start = time.perf_counter()
        smtp.sendmail(getattr(args, "from"), [args.to], data)
        sent = time.perf_counter()
    print(f"smtplib{' over TLS' if args.tls else ''}: message {len(data)} bytes; built and sent in {sent - start:.3f} s = "
          f"{len(data) / (sent - start) / 1e6:.1f} MB/s; DATA phase alone {sent - body_start:.3f} s = "
          f"{len(data) / (sent - body_start) / 1e6:.1f} MB/s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
