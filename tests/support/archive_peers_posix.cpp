/*
 * Checks archives on Linux by running independent programs as shell commands: Info-ZIP unzip,
 * 7-Zip and Python's zipfile, each given its paths through ShellQuote. RequirePeers reports
 * missing programs as test failures. PeerComplaints and PeersExtractTo judge only exit codes,
 * while PeerListing and PeerComment parse what Python prints.
 */
#include "support/archive_peers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "support/temp_drive.h"

namespace tavzip::testing {

// Checks every program instead of stopping at the first missing one, so one run names all that
// must be installed.
bool RequirePeers() {
    bool ok = true;
    for (const char* peer : {"/usr/bin/unzip", "/usr/bin/zip", "/usr/bin/7z", kPython}) {
        if (access(peer, X_OK) != 0) {
            ADD_FAILURE() << "peer program missing: " << peer << " (install unzip, zip, p7zip-full, python3)";
            ok = false;
        }
    }
    return ok;
}

std::string PeerComplaints(const std::string& hostZip) {
    std::string complaints, out;
    const std::string q = ShellQuote(hostZip);
    // out is added to the complaints only when the exit code is nonzero, giving one line per
    // refusing program.
    if (RunCommand("/usr/bin/unzip -t -q " + q, &out) != 0) complaints += "unzip -t: " + out + "\n";
    if (RunCommand("/usr/bin/7z t " + q, &out) != 0) complaints += "7z t: " + out + "\n";
    // testzip() returns the first member whose check fails, or None; sys.exit with a string prints
    // it to stderr and exits with status 1.
    const std::string py = std::string(kPython) +
                           " -c 'import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                           "b=z.testzip(); sys.exit(0 if b is None else \"bad member \"+b)' " + q;
    if (RunCommand(py, &out) != 0) complaints += "zipfile.testzip: " + out + "\n";
    return complaints;
}

bool PeersExtractTo(const std::string& hostZip, const std::string& name, const std::string& hostFile) {
    // cmp -s reads the extracted bytes from standard input, and the pipeline's status is cmp's, so
    // any difference fails.
    const std::string unzip = "/usr/bin/unzip -p " + ShellQuote(hostZip) + " " + ShellQuote(name) + " | cmp -s - " +
                              ShellQuote(hostFile);
    const std::string py = std::string(kPython) +
                           " -c 'import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                           "sys.exit(0 if z.read(sys.argv[2])==open(sys.argv[3],\"rb\").read() else 1)' " +
                           ShellQuote(hostZip) + " " + ShellQuote(name) + " " + ShellQuote(hostFile);
    // Both readers must agree, and && skips the Python run once unzip has failed.
    return RunCommand(unzip) == 0 && RunCommand(py) == 0;
}

std::vector<TPeerEntry> PeerListing(const std::string& hostZip) {
    // Prints one line per entry in the order TPeerEntry is read back below, with the name last so
    // that spaces in it survive; an empty extra prints "-" so the column count stays fixed.
    const std::string py = std::string(kPython) +
                           " -c 'import sys,zipfile\n"
                           "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                           "  print(i.compress_type, i.flag_bits, i.CRC, i.compress_size, i.file_size, "
                           "i.header_offset, i.create_system*256+i.create_version, i.extract_version, "
                           "i.external_attr, (i.extra.hex() or \"-\"), i.orig_filename)' " +
                           ShellQuote(hostZip);
    std::string out;
    std::vector<TPeerEntry> entries;
    // 2>&1 puts Python's error text into out for the failure message.
    if (RunCommand(py + " 2>&1", &out) != 0) {
        ADD_FAILURE() << "zipfile could not list " << hostZip << ": " << out;
        return entries;
    }
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        TPeerEntry e;
        // MadeBy arrives already combined as create_system*256+create_version.
        f >> e.Method >> e.Flags >> e.Crc >> e.CompressedSize >> e.Size >> e.HeaderOffset >> e.MadeBy >> e.Needed >>
            e.ExternalAttributes >> e.Extra;
        if (e.Extra == "-") e.Extra.clear();
        // Skips the one space before the name, so getline takes the rest of the line with its
        // spaces.
        f.get();
        std::getline(f, e.Name);
        entries.push_back(e);
    }
    return entries;
}

std::string PeerComment(const std::string& hostZip) {
    std::string out;
    // The exit code is ignored, and latin-1 maps every byte to a code point, so the decode cannot
    // fail on any comment bytes.
    RunCommand(std::string(kPython) +
                   " -c 'import sys,zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).comment.decode(\"latin-1\"))' " +
                   ShellQuote(hostZip),
               &out);
    return out;
}

}  // namespace tavzip::testing
