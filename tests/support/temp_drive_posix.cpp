/*
 * Host-side test fixtures on POSIX: temporary folders, whole-file reads and writes, and
 * TTempDrive. TTempDrive points TAVZIP_DRIVES at a fresh folder, reloads the drive table and makes
 * that drive current until it is destroyed, then restores all three. Shell helpers run commands
 * through popen and quote arguments for /bin/sh. MountSmallDisk gives this process alone a tmpfs
 * by moving it into a new mount namespace.
 */
#include "support/temp_drive.h"

#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/drive_table.h"
#include "platform/file_system.h"

namespace tavzip::testing {

namespace fs = std::filesystem;

std::string MakeHostTempFolder(const std::string& tag) {
    std::string pattern = (fs::temp_directory_path() / ("tavzip-" + tag + "-XXXXXX")).string();
    // mkdtemp replaces the XXXXXX in the buffer itself, so pattern ends up as the path of the
    // folder it created.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    return pattern;
}

void RemoveHostTree(const std::string& hostPath) {
    std::error_code ignored;
    // The error_code overload ignores failures, so a missing path is not an error.
    fs::remove_all(hostPath, ignored);
}

std::string ReadHostFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + hostPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteHostFile(const std::string& hostPath, const std::string& bytes) {
    // Parent folders are made first so writes to nested relative names succeed.
    fs::create_directories(fs::path(hostPath).parent_path());
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checking the stream after the write also catches an open that failed.
    if (!out) throw std::runtime_error("cannot write " + hostPath);
}

TTempDrive::TTempDrive(char letter, const std::string& type, const std::string& extra)
    : letter_(letter), hostRoot_(MakeHostTempFolder("drive")) {
    // Records whether the variable existed, so the destructor can tell unset apart from empty.
    if (const char* old = std::getenv("TAVZIP_DRIVES")) {
        hadDrives_ = true;
        savedDrives_ = old;
    }
    savedCurrentDir_ = fs::current_path().string();
    // For letter T and type fixed this gives "C=fixed:/;T=fixed:/tmp/tavzip-drive-abc123".
    std::string table = "C=fixed:/;" + std::string(1, letter) + "=" + type + ":" + hostRoot_;
    if (!extra.empty()) table += ";" + extra;
    setenv("TAVZIP_DRIVES", table.c_str(), 1);
    // The reload must follow setenv, so that SetCurrentDir resolves Root() through the new table.
    TDriveTable::Reload();
    SetCurrentDir(Root());
}

TTempDrive::~TTempDrive() {
    if (hadDrives_)
        setenv("TAVZIP_DRIVES", savedDrives_.c_str(), 1);
    else
        unsetenv("TAVZIP_DRIVES");
    // Reloads before mapping the saved host folder back to a drive path under the restored table.
    TDriveTable::Reload();
    const std::string back = DrivePathOf(savedCurrentDir_);
    // An empty result means no drive maps the saved folder, and the current folder is then left as
    // it is.
    if (!back.empty()) SetCurrentDir(back);
    RemoveHostTree(hostRoot_);
}

std::set<std::string> HostFolderNames(const std::string& hostFolder) {
    std::set<std::string> names;
    std::error_code error;
    // With the error_code overload, a folder that does not exist yields an empty set.
    for (const auto& entry : fs::directory_iterator(hostFolder, error)) names.insert(entry.path().filename().string());
    return names;
}

std::vector<std::string> OpenFilesUnder(const std::string& hostPrefix) {
    std::vector<std::string> found;
    // Canonicalised so the prefix matches the resolved targets of the fd links.
    const std::string prefix = fs::weakly_canonical(hostPrefix).string();
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        std::string target = fs::read_symlink(entry.path(), error).string();
        if (error) continue;
        const std::string mark = " (deleted)";
        // Strips the " (deleted)" suffix that a link to a removed file carries.
        if (target.size() > mark.size() && target.compare(target.size() - mark.size(), mark.size(), mark) == 0)
            target.resize(target.size() - mark.size());
        // This is a plain string prefix test, so "/tmp/a" also matches "/tmp/ab".
        if (target.rfind(prefix, 0) == 0) found.push_back(target);
    }
    return found;
}

std::string TTempDrive::HostPath(const std::string& relative) const {
    std::string r = relative;
    for (char& c : r)
        if (c == '\\') c = '/';
    return hostRoot_ + "/" + r;
}

void TTempDrive::WriteFile(const std::string& relative, const std::string& bytes) const {
    WriteHostFile(HostPath(relative), bytes);
}

std::string TTempDrive::ReadFile(const std::string& relative) const { return ReadHostFile(HostPath(relative)); }

void TTempDrive::MakeFolder(const std::string& relative) const { fs::create_directories(HostPath(relative)); }

bool CanMakeDrivesOfAnyType() { return true; }

// Permission bits do not stop root from writing.
bool ReadOnlyFoldersRefuseWrites() { return geteuid() != 0; }

int RunCommand(const std::string& commandLine, std::string* output) {
    // 2>&1 merges standard error into the captured text.
    FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    const int status = pclose(pipe);
    if (output) *output = text;
    // Death by a signal is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each quote becomes '\'' inside single quotes: it's gives 'it'\''s'.
std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

bool MountSmallDisk(const std::string& hostFolder, const std::string& size, bool readOnly, int files) {
    // A mount namespace of its own keeps the tmpfs away from other processes.
    if (unshare(CLONE_NEWNS) != 0) return false;
    // Makes the existing mounts private, so the new tmpfs does not propagate out of the namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    std::string options = "size=" + size;
    // nr_inodes includes the root folder, so 1 leaves no room for a file.
    if (files > 0) options += ",nr_inodes=" + std::to_string(files);
    return mount("tmpfs", hostFolder.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) == 0;
}

// MNT_DETACH detaches the mount even while it is still in use.
void UnmountSmallDisk(const std::string& hostFolder) { umount2(hostFolder.c_str(), MNT_DETACH); }

bool FilesToDeleteOnCloseKeepTheirNames() { return false; }

}  // namespace tavzip::testing
