// Test fixtures on Windows. The drives are the system's there, so a test
// drive is a real drive letter: T: must exist as a fixed drive (the Wine run
// of the suite maps it to a folder of the build; on Windows, subst does) and
// be empty when a test starts; the fixture empties it again afterwards. The
// suite runs its programs one after another, so they never share it.
// Other drive types and extra drives are made only by the drive table of the
// Linux side; asking for them here is an error.
#include "support/temp_drive.h"

#include "platform/windows_api.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/file_system.h"
#include "platform/path_text.h"

namespace tavzip::testing {

namespace fs = std::filesystem;

namespace {

fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

std::string MakeHostTempFolder(const std::string& tag) {
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder = base / ("tavzip-" + tag + "-" + std::to_string(random() % 1000000));
        std::error_code error;
        if (fs::create_directory(folder, error)) return Utf8(folder);
    }
    throw std::runtime_error("cannot make a temporary folder below " + Utf8(base));
}

void RemoveHostTree(const std::string& hostPath) {
    if (DirectoryExists(hostPath)) {
        for (const TSearchRec& entry : FindFiles(WithBackslash(hostPath) + "*", faAnyFile)) {
            if (entry.Name == "." || entry.Name == "..") continue;
            RemoveHostTree(WithBackslash(hostPath) + entry.Name);
        }
        RemoveDir(hostPath);
    } else {
        SetFileAttributesW(WideOf(hostPath).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFile(hostPath);
    }
}

namespace {

// Empties a drive root.
void EmptyFolder(const std::string& folder) {
    for (const TSearchRec& entry : FindFiles(folder + "*", faAnyFile))
        if (entry.Name != "." && entry.Name != "..") RemoveHostTree(folder + entry.Name);
}

}  // namespace

std::string ReadHostFile(const std::string& hostPath) {
    std::ifstream in(PathOf(hostPath), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + hostPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteHostFile(const std::string& hostPath, const std::string& bytes) {
    fs::create_directories(PathOf(hostPath).parent_path());
    std::ofstream out(PathOf(hostPath), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + hostPath);
}

TTempDrive::TTempDrive(char letter, const std::string& type, const std::string& extra)
    : letter_(letter), hostRoot_(std::string(1, letter) + ":") {
    if (type != "fixed" || !extra.empty())
        throw std::runtime_error("a " + type + " drive and extra drives are made by the Linux side's drive table only");
    if (GetDriveType(Root()) != TDriveType::Fixed)
        throw std::runtime_error("drive " + Root() + " is missing: the suite runs with it mapped to an empty folder");
    savedCurrentDir_ = GetCurrentDir();
    EmptyFolder(Root());
    SetCurrentDir(Root());
}

TTempDrive::~TTempDrive() {
    SetCurrentDir(savedCurrentDir_);
    EmptyFolder(Root());
}

std::string TTempDrive::HostPath(const std::string& relative) const {
    std::string r = relative;
    for (char& c : r)
        if (c == '/') c = '\\';
    return hostRoot_ + "\\" + r;
}

void TTempDrive::WriteFile(const std::string& relative, const std::string& bytes) const {
    WriteHostFile(HostPath(relative), bytes);
}

std::string TTempDrive::ReadFile(const std::string& relative) const { return ReadHostFile(HostPath(relative)); }

void TTempDrive::MakeFolder(const std::string& relative) const { fs::create_directories(PathOf(HostPath(relative))); }

bool CanMakeDrivesOfAnyType() { return false; }

bool ReadOnlyFoldersRefuseWrites() { return false; }

int RunCommand(const std::string& commandLine, std::string* output) {
    if (output) *output = "no POSIX shell on this host to run: " + commandLine;
    return -1;
}

std::string ShellQuote(const std::string& s) { return "\"" + s + "\""; }

bool MountSmallDisk(const std::string&, const std::string&, bool, int) { return false; }

void UnmountSmallDisk(const std::string&) {}

bool FilesToDeleteOnCloseKeepTheirNames() { return true; }

// Files to be deleted on close keep their names while open here, and the
// only such files under a test's folders are the open swap files: the files
// found under the prefix stand for the open ones.
std::vector<std::string> OpenFilesUnder(const std::string& hostPrefix) {
    std::vector<std::string> found;
    const fs::path prefix = PathOf(hostPrefix);
    std::error_code error;
    const fs::path folder = fs::is_directory(prefix, error) ? prefix : prefix.parent_path();
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file(error)) found.push_back(Utf8(entry.path()));
    return found;
}

std::set<std::string> HostFolderNames(const std::string& hostFolder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(PathOf(hostFolder), error)) names.insert(Utf8(entry.path().filename()));
    return names;
}

}  // namespace tavzip::testing
