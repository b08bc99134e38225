#!/usr/bin/python3
"""The Windows packages end to end: made by packaging/windows/make_package.sh
from the built programs, read back with msitools and osslsigncode, and
installed, upgraded and removed by Wine's msiexec in the suite's prefix.

Checked:
- the installer's tables: per user without elevation, the Start-menu
  shortcut, the upgrade rows with the refusal of a downgrade, the publisher
  the programs' version resource names, an example build marked;
- a build without a certificate carries no signature; one with a
  certificate of a code-signing CA made here signs both programs (in the
  zip and in the installer) and the installer, each with an RFC 3161 time
  stamp from a local time-stamp service, and leaves the built programs
  as they were; a signing that fails leaves no package;
- msiexec /i installs into the user's AppData\\Local\\Programs\\TAV Zip with
  a Start-menu entry and one entry in Apps & features; tavzip-cli.exe runs
  from there and writes its archive there; a package of a higher version
  replaces it in place; the older one is then refused with its message;
  msiexec /x removes the programs and leaves the user's archive.

Usage: installer_end_to_end.py WINE64 TAVZIP_EXE TAVZIP_CLI_EXE VERSION   (WINEPREFIX set)
"""
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MAKE_PACKAGE = os.path.join(ROOT, "packaging", "windows", "make_package.sh")
SKIPPED = 77
UNINSTALL_KEY = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
DOWNGRADE_MESSAGE = "A newer version of TAV Zip is already installed."

sys.path.insert(0, HERE)
from cli_end_to_end import fail, version_resource  # noqa: E402


def run(command, env=None, cwd=None):
    """Status and output (both streams) of a command."""
    result = subprocess.run(command, capture_output=True, env=env, cwd=cwd, timeout=180)
    text = (result.stdout + result.stderr).decode("utf-8", "replace").replace("\r\n", "\n")
    return result.returncode, text


def listing(folder):
    """The files below folder, one a line, as find shows them."""
    if not os.path.isdir(folder):
        return f"{folder}: (gone)"
    return run(["find", folder, "-type", "f", "-printf", "%P %s\n"])[1].rstrip() or f"{folder}: (empty)"


# A throwaway PKI: a root, a code-signing certificate in a PKCS#12 file with
# its password in a file, and a time-stamping certificate.
def make_certificates(folder):
    def openssl(*arguments):
        status, out = run(["openssl", *arguments], cwd=folder)
        if status != 0:
            fail(f"openssl {' '.join(arguments)}:\n{out}")

    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Installer Test Root", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    for name, usage in (("signer", "codeSigning"), ("tsa", "critical,timeStamping")):
        with open(os.path.join(folder, name + ".ext"), "w") as f:
            f.write(f"basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage={usage}\n")
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".csr",
                "-subj", f"/CN=Installer Test {name}")
        openssl("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext")
    password = os.path.join(folder, "password.txt")
    with open(password, "w") as f:
        f.write("a pfx password")
    os.chmod(password, 0o600)
    openssl("pkcs12", "-export", "-inkey", "signer.key", "-in", "signer.pem", "-certfile", "ca.pem",
            "-passout", "file:password.txt", "-out", "signer.pfx")
    with open(os.path.join(folder, "tsa.cnf"), "w") as f:
        f.write("[tsa]\ndefault_tsa = tsa_config\n[tsa_config]\nserial = ./tsa_serial\n"
                "signer_digest = sha256\ndefault_policy = 1.2.3.4.1\ndigests = sha256\naccuracy = secs:1\n"
                "ess_cert_id_alg = sha256\n")
    with open(os.path.join(folder, "tsa_serial"), "w") as f:
        f.write("01\n")
    return os.path.join(folder, "signer.pfx"), password


class TimeStampService(http.server.BaseHTTPRequestHandler):
    """An RFC 3161 service: each query is answered by openssl ts -reply."""
    folder = None

    def do_POST(self):
        query = self.rfile.read(int(self.headers["Content-Length"]))
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "query.tsq"), "wb") as f:
                f.write(query)
            status, out = run(["openssl", "ts", "-reply", "-config", "tsa.cnf", "-queryfile",
                               os.path.join(work, "query.tsq"), "-inkey", "tsa.key", "-signer", "tsa.pem",
                               "-chain", "ca.pem", "-out", os.path.join(work, "reply.tsr")], cwd=self.folder)
            reply = open(os.path.join(work, "reply.tsr"), "rb").read() if status == 0 else b""
        self.send_response(200 if reply else 500)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *arguments):
        pass


def make_package(out, version, readme_text, programs, *options):
    """Runs make_package.sh; the paths of the zip and the installer."""
    os.makedirs(out, exist_ok=True)
    readme = os.path.join(out, "readme-source.txt")
    with open(readme, "w") as f:
        f.write(readme_text)
    status, text = run([MAKE_PACKAGE, "--version", version, "--readme", readme, "--out", out,
                        "--support-page", "https://survey.example.com/", *options, *programs])
    print(text.rstrip())
    if status != 0:
        fail(f"make_package.sh {' '.join(options)}: status {status}")
    suffix = "-example" if "--example" in options else ""
    base = os.path.join(out, f"TAVZip-{version}-win64{suffix}")
    for path in (base + ".zip", base + ".msi"):
        if not os.path.isfile(path):
            fail(f"{path} was not made")
    return base + ".zip", base + ".msi", text


def unpacked(package, folder):
    """The programs of a package unpacked into folder: zip or installer."""
    os.makedirs(folder)
    if package.endswith(".zip"):
        zipfile.ZipFile(package).extractall(folder)
    else:
        status, text = run(["msiextract", "-C", folder, package])
        if status != 0:
            fail(f"msiextract {package}:\n{text}")
    found = {}
    for base, _, names in os.walk(folder):
        for name in names:
            found[name] = os.path.join(base, name)
    if sorted(found) != ["README.txt", "tavzip-cli.exe", "tavzip.exe"]:
        fail(f"{package} holds {sorted(found)}")
    return found


def msi_table(package, table):
    """Rows of a table as dictionaries, by msiinfo export."""
    status, text = run(["msiinfo", "export", package, table])
    if status != 0:
        fail(f"msiinfo export {table}:\n{text}")
    lines = text.rstrip("\n").split("\n")
    print(f"--- {os.path.basename(package)}: {table}\n" + "\n".join(lines))
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:]]


def check_tables(package, version, product, publisher):
    """The installer's tables: scope, identity, shortcut and upgrade."""
    properties = {row["Property"]: row["Value"] for row in msi_table(package, "Property")}
    expected = {"ProductName": product, "ProductVersion": version, "Manufacturer": publisher,
                "ARPPRODUCTICON": "tavzip.ico", "ARPHELPLINK": "https://survey.example.com/"}
    for key, value in expected.items():
        if properties.get(key) != value:
            fail(f"{package}: property {key} is {properties.get(key)!r}, expected {value!r}")
    # Per user: no ALLUSERS, and the summary's word count says "no elevation" (8).
    if "ALLUSERS" in properties:
        fail(f"{package}: ALLUSERS={properties['ALLUSERS']} makes it a package for the machine")
    status, text = run(["msiinfo", "suminfo", package])
    print(f"--- {os.path.basename(package)}: summary\n{text.rstrip()}")
    words = [line for line in text.split("\n") if line.startswith("Source:")]
    if not words or not int(words[0].split()[1]) & 8:
        fail(f"{package}: the summary does not mark the package as needing no elevation:\n{text}")
    if "x64;" not in text:
        fail(f"{package}: not a 64-bit package:\n{text}")
    status, text = run(["msiinfo", "streams", package])
    if "Icon.tavzip.ico" not in text.split():
        fail(f"{package}: the icon of Apps & features is not in the package:\n{text}")

    shortcuts = msi_table(package, "Shortcut")
    if [(s["Directory_"], s["Name"], s["Target"]) for s in shortcuts] != [
            ("ProgramMenuFolder", "TAV Zip", "[INSTALLFOLDER]tavzip.exe")]:
        fail(f"{package}: shortcuts {shortcuts}")
    folders = {row["Directory"]: (row["Directory_Parent"], row["DefaultDir"]) for row in msi_table(package, "Directory")}
    if folders.get("INSTALLFOLDER") != ("UserProgramsFolder", "TAV Zip") or \
            folders.get("UserProgramsFolder") != ("LocalAppDataFolder", "Programs"):
        fail(f"{package}: installs into {folders}")

    # Lower versions are replaced; a higher one is only detected, and the
    # launch condition then stops with the message.
    upgrades = msi_table(package, "Upgrade")
    code = properties["UpgradeCode"]
    replaced = [u for u in upgrades if u["ActionProperty"] == "WIX_UPGRADE_DETECTED"]
    detected = [u for u in upgrades if u["ActionProperty"] == "WIX_DOWNGRADE_DETECTED"]
    if len(replaced) != 1 or replaced[0]["UpgradeCode"] != code or replaced[0]["VersionMax"] != version or \
            int(replaced[0]["Attributes"]) & 2:
        fail(f"{package}: no upgrade row replacing versions up to {version}")
    if len(detected) != 1 or detected[0]["VersionMin"] != version or not int(detected[0]["Attributes"]) & 2:
        fail(f"{package}: no row detecting a newer version")
    conditions = msi_table(package, "LaunchCondition")
    if not any("WIX_DOWNGRADE_DETECTED" in c["Condition"] and DOWNGRADE_MESSAGE in c["Description"]
               for c in conditions):
        fail(f"{package}: a downgrade is not refused with a message")
    return properties


def verify(path, ca):
    """Status and text of osslsigncode verify against the test root."""
    return run(["osslsigncode", "verify", "-CAfile", ca, "-TSA-CAfile", ca, "-in", path])


class Wine:
    """msiexec and the installed programs in the suite's prefix."""

    def __init__(self, wine64):
        self.wine64 = wine64
        self.env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.drive_c = os.path.join(os.environ["WINEPREFIX"], "drive_c")
        users = [u for u in os.listdir(os.path.join(self.drive_c, "users")) if u.lower() != "public"]
        if len(users) != 1:
            fail(f"users of the prefix: {users}")
        self.user = users[0]
        self.local = os.path.join(self.drive_c, "users", self.user, "AppData", "Local")
        self.folder = os.path.join(self.local, "Programs", "TAV Zip")
        self.drive_folder = f"C:\\users\\{self.user}\\AppData\\Local\\Programs\\TAV Zip"
        self.start_menu = os.path.join(self.drive_c, "users", self.user, "AppData", "Roaming", "Microsoft",
                                       "Windows", "Start Menu", "Programs")

    def msiexec(self, action, package, log_folder):
        """msiexec /i or /x of a package, quietly; status and its log."""
        log = os.path.join(log_folder, f"msiexec-{action}-{os.path.basename(package)}.log")
        status, text = run([self.wine64, "msiexec", f"/{action}", "Z:" + package.replace("/", "\\"), "/qn",
                            "/l*v", "Z:" + log.replace("/", "\\")], self.env)
        with open(log, "rb") as f:
            logged = f.read()
        logged = logged.decode("utf-16" if logged[:2] == b"\xff\xfe" else "latin-1", "replace")
        print(f"msiexec /{action} {os.path.basename(package)} /qn: status {status}")
        return status, logged

    def entries(self):
        """Apps & features entries named TAV Zip: {key: {value: data}}."""
        found = {}
        for hive in ("HKLM", "HKCU"):
            status, text = run([self.wine64, "reg", "query", hive + UNINSTALL_KEY, "/s"], self.env)
            key = None
            for line in text.split("\n"):
                if line.startswith("HKEY_"):
                    key = line.strip()
                    found.setdefault(key, {})
                elif key and line.startswith("    "):
                    parts = line.strip().split(None, 2)
                    found[key][parts[0]] = parts[2] if len(parts) == 3 else ""
        return {k: v for k, v in found.items() if v.get("DisplayName", "").startswith("TAV Zip")}

    def cli(self, *arguments):
        return run([self.wine64, self.drive_folder + "\\tavzip-cli.exe", *arguments], self.env)


def installed_readme_is(wine, version, failure):
    """The installed README.txt is the one of the package of version."""
    with open(os.path.join(wine.folder, "README.txt")) as f:
        if f.read() != f"TAV Zip {version}\n":
            fail(failure)


def the_entry(wine, version, publisher):
    """The one entry of TAV Zip in Apps & features, of this version."""
    entries = wine.entries()
    if len(entries) != 1:
        fail(f"{len(entries)} entries of TAV Zip in Apps & features: {entries}")
    entry = next(iter(entries.values()))
    print("Apps & features:", entry)
    for key, value in (("DisplayVersion", version), ("Publisher", publisher), ("DisplayName", "TAV Zip")):
        if entry.get(key) != value:
            fail(f"Apps & features entry {key}: {entry.get(key)!r}, expected {value!r}")
    return entry


def signatures(work, programs, version):
    """Unsigned and signed packages: what carries a signature. Returns both
    installers and the programs in the signed one."""
    built = [open(p, "rb").read() for p in programs]
    unsigned_zip, unsigned_msi, said = make_package(os.path.join(work, "unsigned"), version, "unsigned\r\n",
                                                    programs, "--example")
    if "Unsigned build" not in said:
        fail("an unsigned build does not say so")
    unsigned = unpacked(unsigned_zip, os.path.join(work, "unsigned", "zip"))
    for path in (unsigned["tavzip.exe"], unsigned["tavzip-cli.exe"], unsigned_msi):
        status, text = verify(path, "/dev/null")
        if status == 0 or "No signature found" not in text and "has no signature" not in text:
            fail(f"{path} of an unsigned build: status {status}\n{text}")
    print("unsigned build: no signature on tavzip.exe, tavzip-cli.exe and the installer")

    certificates = os.path.join(work, "certificates")
    os.makedirs(certificates)
    pfx, password = make_certificates(certificates)
    TimeStampService.folder = certificates
    service = http.server.HTTPServer(("127.0.0.1", 0), TimeStampService)
    threading.Thread(target=service.serve_forever, daemon=True).start()
    try:
        signed_zip, signed_msi, said = make_package(
            os.path.join(work, "signed"), version, "signed\r\n", programs, "--sign-cert", pfx,
            "--sign-password-file", password, "--timestamp-url", f"http://127.0.0.1:{service.server_port}/")
    finally:
        service.shutdown()
    if "Signed with" not in said:
        fail("a signed build does not say so")
    from_zip = unpacked(signed_zip, os.path.join(work, "signed", "zip"))
    from_msi = unpacked(signed_msi, os.path.join(work, "signed", "msi"))
    for name in ("tavzip.exe", "tavzip-cli.exe"):
        if open(from_zip[name], "rb").read() != open(from_msi[name], "rb").read():
            fail(f"the zip and the installer hold different copies of {name}")
    for path in (from_zip["tavzip.exe"], from_zip["tavzip-cli.exe"], signed_msi):
        status, text = verify(path, os.path.join(certificates, "ca.pem"))
        print(f"--- osslsigncode verify {os.path.basename(path)}\n{text.rstrip()}")
        if status != 0 or "Signature verification: ok" not in text or \
                "Timestamp Server Signature verification: ok" not in text:
            fail(f"{path}: not signed by the test signer with a time stamp (status {status})")
    if [open(p, "rb").read() for p in programs] != built:
        fail("signing changed the built programs instead of copies")

    # A signing that fails (a wrong password) ends the build and leaves no
    # package behind, neither unsigned nor one of an earlier run.
    wrong = os.path.join(certificates, "wrong-password.txt")
    with open(wrong, "w") as f:
        f.write("not the password")
    os.chmod(wrong, 0o600)
    failed = os.path.join(work, "failed")
    shutil.copytree(os.path.join(work, "signed"), failed)
    status, text = run([MAKE_PACKAGE, "--version", version, "--readme", os.path.join(failed, "readme-source.txt"),
                        "--out", failed, "--support-page", "https://survey.example.com/", "--sign-cert", pfx,
                        "--sign-password-file", wrong, *programs])
    left = [n for n in os.listdir(failed) if n.endswith((".zip", ".msi"))]
    if status == 0 or left:
        fail(f"signing with a wrong password: status {status}, left {left}\n{text}")
    print(f"signing with a wrong password: status {status}, no package left")
    return unsigned_msi, signed_msi, from_msi


def install_upgrade_remove(wine, work, signed_msi, signed_programs, newer_msi, version, newer, publisher):
    """Install, use, upgrade, refuse the downgrade, remove."""
    logs = os.path.join(work, "logs")
    os.makedirs(logs)
    status, log = wine.msiexec("i", signed_msi, logs)
    if status != 0:
        fail(f"install: status {status}\n{log[-3000:]}")
    print(f"installed:\n{listing(wine.folder)}\nStart menu:\n{listing(wine.start_menu)}")
    if not os.path.isfile(os.path.join(wine.start_menu, "TAV Zip.lnk")):
        fail("no Start-menu entry TAV Zip")
    for name in ("tavzip.exe", "tavzip-cli.exe"):
        if open(os.path.join(wine.folder, name), "rb").read() != open(signed_programs[name], "rb").read():
            fail(f"installed {name} is not the package's")
    version_resource(os.path.join(wine.folder, "tavzip.exe"))
    the_entry(wine, version, publisher)

    # The program in its installed folder: it lists, and writes its archive there.
    library = os.path.join(wine.drive_c, "InstallerTest", "Pelmark")
    shutil.rmtree(os.path.dirname(library), ignore_errors=True)
    subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make_sample_installation.py"), library,
                    "--backup", "20261214"], check=True, capture_output=True)
    status, text = wine.cli("zip", "--scis", "12345", "--data", "C:\\InstallerTest\\Pelmark")
    print(f"tavzip-cli zip: status {status}\n{text.rstrip()}")
    archives = [n for n in os.listdir(wine.folder) if n.upper().startswith("TAV12345-") and n.upper().endswith(".ZIP")]
    if status != 0 or len(archives) != 1:
        fail(f"tavzip-cli zip from the installed folder: status {status}, archives {archives}")
    archive = os.path.join(wine.folder, archives[0])
    status, text = wine.cli("list")
    print(f"tavzip-cli list: status {status}\n{text.rstrip()}")
    if status != 0 or archives[0] not in text:
        fail("tavzip-cli list from the installed folder does not show the archive")

    # A higher version replaces the installed one in place.
    status, log = wine.msiexec("i", newer_msi, logs)
    if status != 0:
        fail(f"upgrade: status {status}\n{log[-3000:]}")
    print(f"upgraded:\n{listing(wine.folder)}")
    the_entry(wine, newer, publisher)
    installed_readme_is(wine, newer, "the upgrade left the old README.txt")
    if not os.path.isfile(archive):
        fail("the upgrade removed the user's archive")

    # The older package is refused now, by the launch condition that carries
    # the message (check_tables), and changes nothing. Wine logs no text of
    # a launch condition under /qn: the log shows the newer one found.
    status, log = wine.msiexec("i", signed_msi, logs)
    if status == 0 or "WIX_DOWNGRADE_DETECTED = {" not in log:
        fail(f"downgrade: status {status}\n{log[-3000:]}")
    print(f"downgrade refused: status {status} (1603 in the low byte), the newer version found")
    the_entry(wine, newer, publisher)
    installed_readme_is(wine, newer, "the refused downgrade changed the installed files")

    status, log = wine.msiexec("x", newer_msi, logs)
    if status != 0:
        fail(f"uninstall: status {status}\n{log[-3000:]}")
    print(f"uninstalled:\n{listing(wine.folder)}\nStart menu:\n{listing(wine.start_menu)}")
    left = sorted(os.listdir(wine.folder)) if os.path.isdir(wine.folder) else []
    if left != [archives[0]]:
        fail(f"after uninstall the folder holds {left}, expected only the archive")
    if os.path.exists(os.path.join(wine.start_menu, "TAV Zip.lnk")) or wine.entries():
        fail("uninstall left the Start-menu entry or the Apps & features entry")


def main():
    wine64, window, cli, version = sys.argv[1:5]
    for tool in ("wixl", "msiinfo", "msiextract", "osslsigncode", "openssl", "zip"):
        if not shutil.which(tool):
            print(f"{tool} is missing (scripts/install_deps.sh installs it)")
            return SKIPPED
    programs = [window, cli]
    parts = version.split(".")
    newer = ".".join(parts[:2] + [str(int(parts[2]) + 1)] + parts[3:])
    publisher = version_resource(cli)["CompanyName"]
    wine = Wine(wine64)
    with tempfile.TemporaryDirectory() as work:
        unsigned_msi, signed_msi, signed_programs = signatures(work, programs, version)
        # The same programs as a higher version, with a README.txt of its own.
        _, newer_msi, _ = make_package(os.path.join(work, "newer"), newer, f"TAV Zip {newer}\r\n", programs)
        identities = [check_tables(unsigned_msi, version, "TAV Zip (example)", publisher),
                      check_tables(signed_msi, version, "TAV Zip", publisher),
                      check_tables(newer_msi, newer, "TAV Zip", publisher)]
        if len({p["UpgradeCode"] for p in identities}) != 1 or len({p["ProductCode"] for p in identities}) != 3:
            fail("the packages do not share one upgrade code with a product code each")
        install_upgrade_remove(wine, work, signed_msi, signed_programs, newer_msi, version, newer, publisher)
    shutil.rmtree(os.path.join(wine.drive_c, "InstallerTest"), ignore_errors=True)
    shutil.rmtree(wine.folder, ignore_errors=True)
    print("installer: tables, signatures, install, upgrade, downgrade refused, uninstall: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
