// The Windows-style file system on top of POSIX calls.
//
// Drive paths are turned into host paths by the drive table; attributes, DOS
// time stamps, the directory search and temporary names are derived from what
// stat() and readdir() report, in the forms Windows programs expect.
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "platform/clock.h"
#include "platform/path_text.h"

namespace tavzip {

namespace {

std::mutex& CurrentDirMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& CurrentDirSlot() {
    static std::string current;
    return current;
}

std::string LastComponent(const std::string& hostPath) {
    const size_t slash = hostPath.find_last_of('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

bool StatHost(const std::string& host, struct stat& st) { return !host.empty() && stat(host.c_str(), &st) == 0; }

int32_t AttributesOf(const std::string& name, const struct stat& st) {
    int32_t attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    else
        attr |= faArchive;
    if (!(st.st_mode & S_IWUSR)) attr |= faReadOnly;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= faHidden;
    return attr;
}

int32_t DosTimeOfStat(const struct stat& st) { return DosDateTimeOf(LocalTimeOf(st.st_mtime)); }


}  // namespace

std::string HostPathOf(const std::string& drivePath) {
    if (drivePath.empty()) return std::string();
    const auto host = TDriveTable::Current().ToHost(ExpandFileName(drivePath));
    return host ? *host : std::string();
}

std::string DrivePathOf(const std::string& hostPath) {
    const auto drive = TDriveTable::Current().ToDrive(hostPath);
    return drive ? *drive : std::string();
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return StatHost(HostPathOf(path), st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return StatHost(HostPathOf(path), st) && S_ISDIR(st.st_mode);
}

int32_t FileGetAttr(const std::string& path) {
    const std::string host = HostPathOf(path);
    struct stat st {};
    if (!StatHost(host, st)) return -1;
    return AttributesOf(LastComponent(host), st);
}

int32_t FileAge(const std::string& path) {
    struct stat st {};
    if (!StatHost(HostPathOf(path), st) || S_ISDIR(st.st_mode)) return -1;
    return DosTimeOfStat(st);
}

int64_t FileSizeOf(const std::string& path) {
    struct stat st {};
    if (!StatHost(HostPathOf(path), st) || S_ISDIR(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool DeleteFile(const std::string& path) {
    const std::string host = HostPathOf(path);
    struct stat st {};
    if (!StatHost(host, st) || S_ISDIR(st.st_mode)) return false;
    return unlink(host.c_str()) == 0;
}

bool CopyFile(const std::string& source, const std::string& dest, bool failIfExists) {
    const std::string from = HostPathOf(source);
    const std::string to = HostPathOf(dest);
    if (from.empty() || to.empty()) return false;
    struct stat st {};
    if (!StatHost(from, st) || S_ISDIR(st.st_mode)) return false;
    struct stat target {};
    if (StatHost(to, target) && target.st_dev == st.st_dev && target.st_ino == st.st_ino) return false;
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    const int out = open(to.c_str(), flags, st.st_mode & 0777);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
    }
    // A copy keeps the source's last-write time, as on Windows.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    if (close(out) != 0) ok = false;
    close(in);
    if (!ok) unlink(to.c_str());
    return ok;
}

bool CreateDir(const std::string& path) {
    const std::string host = HostPathOf(path);
    return !host.empty() && mkdir(host.c_str(), 0777) == 0;
}

bool RemoveDir(const std::string& path) {
    const std::string host = HostPathOf(path);
    return !host.empty() && rmdir(host.c_str()) == 0;
}

bool RenameFile(const std::string& oldPath, const std::string& newPath) {
    const std::string from = HostPathOf(oldPath);
    const std::string to = HostPathOf(newPath);
    if (from.empty() || to.empty() || access(to.c_str(), F_OK) == 0) return false;
    return rename(from.c_str(), to.c_str()) == 0;
}

std::string GetCurrentDir() {
    std::lock_guard<std::mutex> lock(CurrentDirMutex());
    std::string& current = CurrentDirSlot();
    if (current.empty()) {
        char buffer[PATH_MAX];
        const char* cwd = getcwd(buffer, sizeof buffer);
        current = cwd ? DrivePathOf(cwd) : std::string();
        if (current.empty()) {
            const auto& drives = TDriveTable::Current().Drives();
            current = std::string(1, drives.empty() ? 'C' : drives.front().Letter) + ":\\";
        }
        if (current.size() > 3 && current.back() == '\\') current.pop_back();
    }
    return current;
}

bool SetCurrentDir(const std::string& path) {
    const std::string full = ExpandFileName(path);
    if (!DirectoryExists(full)) return false;
    std::string value = full;
    if (value.size() > 3 && value.back() == '\\') value.pop_back();
    std::lock_guard<std::mutex> lock(CurrentDirMutex());
    CurrentDirSlot() = value;
    return true;
}

TDriveType GetDriveType(const std::string& root) {
    const std::string full = DriveRootOf(root);
    if (full.empty()) return TDriveType::NoRootDir;
    const TDrive* drive = TDriveTable::Current().Find(full[0]);
    return drive ? drive->Type : TDriveType::NoRootDir;
}

bool GetDiskFreeSpace(const std::string& root, TDiskFreeSpace& space) {
    const std::string full = DriveRootOf(root);
    const TDrive* drive = full.empty() ? nullptr : TDriveTable::Current().Find(full[0]);
    struct statvfs vfs {};
    if (drive == nullptr || statvfs(drive->HostRoot.c_str(), &vfs) != 0) return false;
    const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    space.BytesPerSector = 512;
    space.SectorsPerCluster = static_cast<uint32_t>(std::max<uint64_t>(unit / 512, 1));
    space.FreeClusters = static_cast<uint32_t>(std::min<uint64_t>(vfs.f_bavail, 0xFFFFFFFFu));
    space.TotalClusters = static_cast<uint32_t>(std::min<uint64_t>(vfs.f_blocks, 0xFFFFFFFFu));
    return true;
}

bool GetDiskFreeSpaceEx(const std::string& root, uint64_t& freeAvailable, uint64_t& total, uint64_t& totalFree) {
    const std::string full = DriveRootOf(root);
    const TDrive* drive = full.empty() ? nullptr : TDriveTable::Current().Find(full[0]);
    struct statvfs vfs {};
    if (drive == nullptr || statvfs(drive->HostRoot.c_str(), &vfs) != 0) return false;
    const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    freeAvailable = static_cast<uint64_t>(vfs.f_bavail) * unit;
    total = static_cast<uint64_t>(vfs.f_blocks) * unit;
    totalFree = static_cast<uint64_t>(vfs.f_bfree) * unit;
    return true;
}

std::string GetTempPath() {
    const char* env = std::getenv("TMPDIR");
    std::string host = (env != nullptr && *env == '/') ? env : "/tmp";
    std::string drive = DrivePathOf(host);
    if (drive.empty()) drive = GetCurrentDir();
    if (drive.back() != '\\') drive += '\\';
    return drive;
}

std::string GetTempFileName(const std::string& folder, const std::string& prefix, uint32_t unique) {
    std::string base = ExpandFileName(folder);
    if (base.back() != '\\') base += '\\';
    const std::string stem = base + prefix.substr(0, 3);
    auto nameFor = [&stem](uint32_t number) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", number & 0xFFFFu);
        return stem + hex + ".TMP";
    };
    if (unique != 0) return nameFor(unique);
    const std::string hostFolder = HostPathOf(base);
    if (hostFolder.empty()) return std::string();
    // Start from a number that differs between processes and calls, and take
    // the first one whose file can be created new.
    static uint32_t counter = 0;
    const auto ticks = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    uint32_t number = ((ticks ^ static_cast<uint32_t>(getpid()) * 2654435761u) + counter++) & 0xFFFFu;
    for (uint32_t attempt = 0; attempt < 0x10000u; ++attempt, number = (number + 1) & 0xFFFFu) {
        if (number == 0) continue;
        const std::string name = nameFor(number);
        const std::string host = HostPathOf(name);
        if (host.empty()) return std::string();
        const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return name;
        }
        if (errno != EEXIST) return std::string();
    }
    return std::string();
}

struct TDirectorySearch::State {
    std::vector<TSearchRec> entries;
    size_t next = 0;
};

TDirectorySearch::TDirectorySearch(const std::string& pattern, int32_t attributes) : state_(std::make_unique<State>()) {
    const std::string full = ExpandFileName(pattern);
    const size_t cut = full.find_last_of('\\');
    const std::string folder = full.substr(0, cut + 1);
    const std::string mask = full.substr(cut + 1);
    const std::string hostFolder = HostPathOf(folder);
    if (hostFolder.empty() || mask.empty()) return;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(hostFolder.c_str()), closedir);
    if (!dir) return;
    const bool atRoot = folder.size() <= 3;
    while (const dirent* d = readdir(dir.get())) {
        const std::string name = d->d_name;
        if (atRoot && (name == "." || name == "..")) continue;  // drive roots list neither
        if (!SearchPatternMatches(name, mask)) continue;
        struct stat st {};
        const std::string host = (hostFolder == "/" ? "/" : hostFolder + "/") + name;
        if (stat(host.c_str(), &st) != 0) continue;
        TSearchRec entry;
        entry.Name = name;
        entry.ShortName = name;
        entry.Attr = AttributesOf(name, st);
        entry.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
        entry.Time = DosTimeOfStat(st);
        if (SearchAttributesWanted(entry.Attr, attributes)) state_->entries.push_back(std::move(entry));
    }
    std::sort(state_->entries.begin(), state_->entries.end(),
              [](const TSearchRec& a, const TSearchRec& b) { return a.Name < b.Name; });
}

TDirectorySearch::~TDirectorySearch() = default;

bool TDirectorySearch::Next(TSearchRec& entry) {
    if (state_->next >= state_->entries.size()) return false;
    entry = state_->entries[state_->next++];
    return true;
}


std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    const std::string host(buffer, static_cast<size_t>(n));
    const std::string drive = DrivePathOf(host.substr(0, host.find_last_of('/')));
    return drive.empty() ? std::string() : WithBackslash(drive);
}

}  // namespace tavzip
