#!/usr/bin/python3
"""tavzip-cli.exe end to end, run on the Linux side of the Wine run.

A sample installation is made under the Wine prefix's C: drive with fixed
time stamps. tavzip-cli.exe, started under Wine from C:\\TAVZip, finds it by
scanning the system's drives, zips it, and sends the archive to Debian's
aiosmtpd on 127.0.0.1 after a login whose password it reads from a pipe.
Checked:
- the archive is byte for byte the one the Linux build's tavzip-cli makes
  from the same files (given as TAVZIP_LINUX_CLI; skipped without it);
- Info-ZIP, 7-Zip and Python's zipfile accept it;
- the received attachment is exactly the archive;
- a data folder, a copy folder and a school title outside ASCII (a folder
  name no ANSI code page holds) pass the command line and come out right:
  in a console, UTF-8 in a pipe, and the mail's subject;
- the version resource carries the product's own values.

Usage: cli_end_to_end.py WINE64 TAVZIP_CLI_EXE   (WINEPREFIX set)
"""
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SKIPPED = 77


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def run(command, env=None, stdin=b""):
    result = subprocess.run(command, input=stdin, capture_output=True, env=env, timeout=120)
    return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")


def only_archive(folder):
    names = [n for n in os.listdir(folder) if n.upper().endswith(".ZIP") and n.upper().startswith("TAV")]
    if len(names) != 1:
        fail(f"expected one archive in {folder}, found {names}")
    return os.path.join(folder, names[0])


def in_console(command, env):
    """What command writes to a terminal, decoded as UTF-8."""
    master, slave = pty.openpty()
    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave, env=env)
    os.close(slave)
    shown = b""
    while True:
        try:
            data = os.read(master, 4096)
        except OSError:  # the terminal's other end closed
            break
        if not data:
            break
        shown += data
    process.wait(timeout=120)
    os.close(master)
    return shown.decode("utf-8", "replace")


def names_outside_ascii(wine64, env, drive_c, port, out):
    """A second installation in a folder whose name no ANSI code page holds
    in full, with a school title outside ASCII: check, zip, send and copy
    through arguments given as UTF-16, output read from a pipe as UTF-8."""
    folder = "Bibliothèque Ωμέγα"
    title = "École Sainte-Thérèse"
    base = os.path.join(drive_c, folder)
    shutil.rmtree(base, ignore_errors=True)
    subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make_sample_installation.py"),
                    os.path.join(base, "Pelmark"), "--port", str(port), "--backup", "20261214", "--authenticate",
                    "--title", title], check=True, capture_output=True)
    os.makedirs(os.path.join(base, "Copies"))
    data = f"C:\\{folder}\\Pelmark"
    cli = "C:\\TAVZip\\tavzip-cli.exe"

    status, stdout, stderr = run([wine64, cli, "check", "--data", data], env)
    if status != 0 or f"Data folder: {data}\\" not in stdout.splitlines():
        fail(f"check of {data} under Wine: status {status}\n{stdout}\n{stderr}")
    # In a console (Wine's, on a pseudo-terminal) the text goes through the
    # console's wide output and reaches the terminal as UTF-8.
    shown = in_console([wine64, cli, "check", "--data", data], dict(env, LANG="C.UTF-8"))
    if f"Data folder: {data}\\" not in shown:
        fail(f"check of {data} in a console showed:\n{shown!r}")
    status, stdout, stderr = run([wine64, cli, "zip", "--scis", "77", "--data", data], env)
    if status != 0 or "created successfully." not in stdout:
        fail(f"zip of {data} under Wine: status {status}\n{stdout}\n{stderr}")
    status, stdout, stderr = run([wine64, cli, "send", "--data", data, "--user", "librarian", "--password-stdin"],
                                 env, b"s3cret pass\r\n")
    if status != 0:
        fail(f"send from {data} under Wine: status {status}\n{stdout}\n{stderr}")
    summaries = sorted(n for n in os.listdir(out) if n.endswith(".summary"))
    with open(os.path.join(out, summaries[-1]), encoding="latin-1") as f:
        subject = [line for line in f.read().splitlines() if line.startswith("header Subject: ")]
    if subject != [f"header Subject: TAV Data from {title}"]:
        fail(f"the subject of the mail: {subject}")
    copies = f"C:\\{folder}\\Copies"
    status, stdout, stderr = run([wine64, cli, "copy", "--to", copies], env)
    copied = os.listdir(os.path.join(base, "Copies"))
    if status != 0 or len(copied) != 1 or not copied[0].startswith("TAV77-"):
        fail(f"copy to {copies} under Wine: status {status}, found {copied}\n{stdout}\n{stderr}")
    if copies not in stdout:
        fail(f"the copy's message does not name {copies} in UTF-8:\n{stdout}")
    print(f"check, zip, send and copy with {data} and the title {title}: names kept")

    # An unknown command word outside ASCII comes back in the usage error as typed.
    status, stdout, stderr = run([wine64, cli, "zíp"], env)
    if status != 2 or 'unknown command "zíp"' not in stderr:
        fail(f"usage error: status {status}\n{stderr}")


def version_resource(program):
    """The strings of the version resource, found by their UTF-16 keys and
    checked against the product's own values; the file's original name is
    its real one."""
    with open(program, "rb") as f:
        image = f.read()
    values = {}
    for key in ("CompanyName", "FileDescription", "FileVersion", "LegalCopyright", "OriginalFilename", "ProductName",
                "ProductVersion"):
        at = image.find((key + "\0").encode("utf-16-le"))
        if at < 0:
            fail(f"the version resource has no {key}")
        at += len(key) * 2 + 2
        at += (4 - at % 4) % 4  # values start on a 32-bit boundary
        end = at
        while image[end:end + 2] != b"\0\0":
            end += 2
        values[key] = image[at:end].decode("utf-16-le")
    expected = {"CompanyName": "TAV Zip developers", "FileVersion": "1.3.3.0", "ProductName": "TAV Zip",
                "ProductVersion": "1.3.3.0", "OriginalFilename": os.path.basename(program)}
    for key, value in expected.items():
        if values[key] != value:
            fail(f"version resource {key}: {values[key]!r}, expected {value!r}")
    if "TAV Zip developers" not in values["LegalCopyright"] or not values["FileDescription"].startswith("TAV Zip"):
        fail(f"version resource: {values}")
    print("version resource:", values)
    return values


def main():
    wine64, program = sys.argv[1], sys.argv[2]
    drive_c = os.path.join(os.environ["WINEPREFIX"], "drive_c")
    installation = os.path.join(drive_c, "Pelmark")
    windows_bin = os.path.join(drive_c, "TAVZip")
    for folder in (installation, windows_bin):
        shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(windows_bin)
    shutil.copy(program, windows_bin)

    out = tempfile.mkdtemp(prefix="tavzip-mailpeer-")
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "tests", "peers", "smtp_aiosmtpd_server.py"),
                               "--out", out, "--user", "librarian", "--password", "s3cret pass",
                               "--require-auth"], stdout=subprocess.PIPE)
    try:
        port = int(server.stdout.readline().split()[0])
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make_sample_installation.py"), installation,
                        "--port", str(port), "--backup", "20261214", "--authenticate"], check=True, capture_output=True)
        # Same time stamps for both builds: the DOS times go into the archive.
        stamp = time.mktime((2026, 12, 14, 16, 45, 10, 0, 0, -1))
        for name in os.listdir(os.path.join(installation, "Backup")):
            os.utime(os.path.join(installation, "Backup", name), (stamp, stamp))

        env = dict(os.environ, WINEDEBUG="-all,err+module")
        status, stdout, stderr = run([wine64, "C:\\TAVZip\\tavzip-cli.exe", "zip", "--scis", "4242"], env)
        if status != 0 or "created successfully." not in stdout:
            fail(f"zip under Wine: status {status}\n{stdout}\n{stderr}")
        archive = only_archive(windows_bin)
        print("Windows archive:", os.path.basename(archive), os.path.getsize(archive), "bytes")

        for command in (["/usr/bin/unzip", "-t", "-q", archive], ["/usr/bin/7z", "t", archive]):
            status, stdout, stderr = run(command)
            if status != 0:
                fail(f"{command[0]} refused the archive:\n{stdout}{stderr}")
        with zipfile.ZipFile(archive) as z:
            if z.testzip() is not None or sorted(z.namelist()) != ["$Details.txt", "CAT.DBF", "COAUTH.DBF"]:
                fail(f"zipfile: {z.namelist()}")

        # The login's password comes through a pipe on standard input.
        status, stdout, stderr = run([wine64, "C:\\TAVZip\\tavzip-cli.exe", "send", "--user", "librarian",
                                      "--password-stdin"], env, b"s3cret pass\r\n")
        if status != 0 or stdout.replace("\r\n", "\n") != "Email has been sent!\n":
            fail(f"send under Wine: status {status}\n{stdout}\n{stderr}")
        with open(os.path.join(out, "1.summary"), encoding="utf-8") as f:
            if "authenticated: yes" not in f.read().splitlines():
                fail("the message was not sent after a login")
        with open(os.path.join(out, "1.attachment"), "rb") as f:
            attachment = f.read()
        with open(archive, "rb") as f:
            windows_bytes = f.read()
        if attachment != windows_bytes:
            fail("the received attachment differs from the archive")
        print("received attachment equals the archive")

        names_outside_ascii(wine64, env, drive_c, port, out)
        version_resource(program)

        linux_cli = os.environ.get("TAVZIP_LINUX_CLI", "")
        if not os.access(linux_cli, os.X_OK):
            print("TAVZIP_LINUX_CLI is not set to the Linux build's tavzip-cli: byte comparison skipped")
            return SKIPPED
        linux_bin = os.path.join(drive_c, "LinuxBin")
        shutil.rmtree(linux_bin, ignore_errors=True)
        os.makedirs(linux_bin)
        shutil.copy(linux_cli, linux_bin)
        linux_env = dict(os.environ, TAVZIP_DRIVES="C=fixed:" + drive_c)
        status, stdout, stderr = run([os.path.join(linux_bin, "tavzip-cli"), "zip", "--scis", "4242",
                                      "--data", "C:\\Pelmark"], linux_env)
        if status != 0:
            fail(f"zip on Linux: status {status}\n{stdout}\n{stderr}")
        with open(only_archive(linux_bin), "rb") as f:
            linux_bytes = f.read()
        if linux_bytes != windows_bytes:
            fail(f"the archives differ: Windows {len(windows_bytes)} bytes, Linux {len(linux_bytes)} bytes")
        print(f"archive bytes equal to the Linux build's ({len(linux_bytes)} bytes)")
        return 0
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
