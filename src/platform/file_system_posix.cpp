// The Windows-style file system on top of POSIX calls.
//
// Drive paths are turned into host paths by the drive table; attributes, DOS
// time stamps, the directory search and temporary names are derived from what
// stat() and readdir() report, in the forms Windows programs expect.
#include "platform/file_system.h"
#include "platform/file_system_host.h"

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
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/clock.h"
#include "platform/file_stream.h"
#include "platform/platform_error.h"
#include "platform/path_text.h"
#include "platform/run_guard.h"
#include "platform/scope_guard.h"

namespace tavzip {

namespace {

// This lock guards the cached current folder, which GetCurrentDir fills on first use and
// SetCurrentDir overwrites.
std::mutex& CurrentDirMutex() {
    static std::mutex mutex;
    return mutex;
}

// Holds the program's current folder as a drive path and is empty until first read. SetCurrentDir
// changes only this string and never calls chdir.
std::string& CurrentDirSlot() {
    static std::string current;
    return current;
}

// Returns everything after the last '/', or the whole path when it has no '/'.
std::string LastComponent(const std::string& hostPath) {
    const size_t slash = hostPath.find_last_of('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

bool StatHost(const std::string& host, struct stat& st) { return !host.empty() && stat(host.c_str(), &st) == 0; }

// Folders get faDirectory and everything else gets faArchive. A missing owner write bit means
// read-only, and a leading dot hides any name except "." and "..".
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

// Converts the last-write time to local time and packs it into the DOS date and time form.
int32_t DosTimeOfStat(const struct stat& st) { return DosDateTimeOf(LocalTimeOf(st.st_mtime)); }

// statvfs of the nearest existing folder holding path, on its drive: a file
// system mounted on a folder of the drive is measured, not the drive root's.
bool StatFileSystemOf(const std::string& path, struct statvfs& vfs) {
    // For C:\Data\New\X.ZIP where New does not exist, the loop below cuts the host path back one
    // component at a time until it names an existing folder, never going above the drive's host
    // root.
    const std::string full = DriveRootOf(path);
    const TDrive* drive = full.empty() ? nullptr : TDriveTable::Current().Find(full[0]);
    if (drive == nullptr) return false;
    std::string host = HostPathOf(path);
    struct stat st {};
    while (host.size() > drive->HostRoot.size() && !(stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        host = host.substr(0, std::max<size_t>(host.find_last_of('/'), 1));
    if (host.size() < drive->HostRoot.size()) host = drive->HostRoot;
    return statvfs(host.c_str(), &vfs) == 0;
}


}  // namespace

std::string HostPathOf(const std::string& drivePath) {
    // An empty path answers empty at once; ExpandFileName would otherwise turn it into the current
    // folder.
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
    // stat follows links, so a link to a file counts and a dangling link does not. Pipes and
    // devices count as existing files here.
    return StatHost(HostPathOf(path), st) && !S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return StatHost(HostPathOf(path), st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return StatHost(HostPathOf(path), st) && S_ISDIR(st.st_mode);
}

int32_t FileGetAttr(const std::string& path) {
    const std::string host = HostPathOf(path);
    struct stat st {};
    if (!StatHost(host, st)) return -1;
    // Whether the entry is hidden is judged from the host path's last component.
    return AttributesOf(LastComponent(host), st);
}

int32_t FileAge(const std::string& path) {
    struct stat st {};
    // A folder answers -1 here even though it exists.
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
    // lstat judges the entry itself, so a link is removed without looking at its target, and a
    // folder is refused.
    if (host.empty() || lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // A link is removed itself, whatever it points to (or whether it points anywhere).
    if (!S_ISLNK(st.st_mode) && (AttributesOf(LastComponent(host), st) & faReadOnly)) return false;
    return unlink(host.c_str()) == 0;
}

bool CopyFile(const std::string& source, const std::string& dest, bool failIfExists, std::string* cause) {
    const auto fail = [cause](const std::string& why) {
        if (cause != nullptr) *cause = why;
        return false;
    };
    const std::string from = HostPathOf(source);
    const std::string to = HostPathOf(dest);
    // When either path lies on no drive, the copy fails with the path-not-found wording.
    if (from.empty() || to.empty()) return fail("The system cannot find the path specified.");
    struct stat st {};
    // The source is checked through links, so a link to a regular file is copied as that file.
    if (!StatHost(from, st)) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(source + " is not a regular file.");
    struct stat target {};
    // lstat on dest sees a link standing there as a link, not as its target.
    if (lstat(to.c_str(), &target) == 0) {
        if (failIfExists) return fail(std::strerror(EEXIST));
        // A link there is replaced itself; anything else must be a writable file.
        if (!S_ISLNK(target.st_mode)) {
            // The same device and inode means dest is the source itself or a hard link to it, and
            // that copy is refused.
            if (target.st_dev == st.st_dev && target.st_ino == st.st_ino)
                return fail("The source and the destination are the same file.");
            if (!S_ISREG(target.st_mode)) return fail(dest + " is not a regular file.");
            if (AttributesOf(LastComponent(to), target) & faReadOnly) return fail(dest + " is read-only.");
        }
    } else if (errno != ENOENT) {
        // Any lstat failure other than a missing dest, such as no permission on its folder, stops
        // the copy.
        return fail(std::strerror(errno));
    }
    // The source is opened without waiting and checked again once open, so a
    // pipe put in place meanwhile cannot hold the copy.
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return fail(std::strerror(errno));
    // The guard closes the source on every return below.
    TScopeGuard closeIn([in] { close(in); });
    struct stat opened {};
    // The descriptor is checked again because the entry at the name may have changed since the
    // stat.
    if (fstat(in, &opened) != 0 || !S_ISREG(opened.st_mode)) return fail(source + " is not a regular file.");
    // The source goes back to blocking reads for the copy loop.
    fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);

    // The temporary file: a new name in dest's folder, made exclusively.
    const std::string folder = to.substr(0, to.find_last_of('/') + 1);
    static uint32_t counter = 0;
    // The start number comes from the process id and a per-process counter, kept to 16 bits;
    // 0x1A2F, for example, gives ~CP1A2F.TMP. Numbers wrap after 0xFFFF, and each is tried once.
    uint32_t number = (static_cast<uint32_t>(getpid()) * 2654435761u + counter++) & 0xFFFFu;
    std::string temp;
    int out = -1;
    for (uint32_t attempt = 0; attempt < 0x10000u && out < 0; ++attempt, number = (number + 1) & 0xFFFFu) {
        char name[16];
        std::snprintf(name, sizeof name, "~CP%X.TMP", number);
        temp = folder + name;
        // O_EXCL with O_NOFOLLOW never opens an existing entry or a link. The new file takes the
        // source's permission bits.
        out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
        // Only a taken name moves on to the next number. Any other failure, such as a folder that
        // cannot be written, ends the copy.
        if (out < 0 && errno != EEXIST) return fail(std::strerror(errno));
    }
    // Reached only when all 65536 names were taken.
    if (out < 0) return fail(std::strerror(EEXIST));
    // While this object lives, an interrupt also removes the temporary file.
    const TRemoveOnInterrupt unfinished(DrivePathOf(temp));
    std::string why;
    std::vector<char> buffer(1 << 16);
    // The loop ends at the end of the source (a read of 0) or at the first error, whose text goes
    // into why.
    while (why.empty()) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        // An interrupted read is simply made again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = std::strerror(errno);
        if (n <= 0) break;
        for (ssize_t done = 0; done < n && why.empty();) {
            const ssize_t w = write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            // A write that moves 0 bytes is reported as a full device (ENOSPC).
            if (w <= 0) why = std::strerror(w < 0 ? errno : ENOSPC);
            else done += w;
        }
    }
    // A copy keeps the source's last-write time, as on Windows.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    // A failed close counts as a failure, because data may fail to reach the file only then. An
    // earlier error keeps its own text.
    if (close(out) != 0 && why.empty()) why = std::strerror(errno);
    if (why.empty()) {
        // With failIfExists the name is taken only when it is free (link
        // fails on any entry there); otherwise rename replaces what stands
        // there, a link itself.
        if (failIfExists ? link(temp.c_str(), to.c_str()) != 0 : rename(temp.c_str(), to.c_str()) != 0)
            why = std::strerror(errno);
        else if (failIfExists)
            unlink(temp.c_str());
    }
    if (why.empty()) return true;
    // On any failure the temporary name is removed, and dest keeps what it held.
    unlink(temp.c_str());
    return fail(why);
}

bool CreateDir(const std::string& path) {
    const std::string host = HostPathOf(path);
    // A path on no drive fails without calling mkdir. The mode 0777 is reduced by the process
    // umask.
    return !host.empty() && mkdir(host.c_str(), 0777) == 0;
}

bool RemoveDir(const std::string& path) {
    const std::string host = HostPathOf(path);
    // rmdir removes only an empty folder, so this call fails on any folder that still has entries.
    return !host.empty() && rmdir(host.c_str()) == 0;
}

bool RenameFile(const std::string& oldPath, const std::string& newPath) {
    const std::string from = HostPathOf(oldPath);
    const std::string to = HostPathOf(newPath);
    // Any entry at newPath, a folder included, makes this call fail before rename could replace
    // it.
    if (from.empty() || to.empty() || access(to.c_str(), F_OK) == 0) return false;
    return rename(from.c_str(), to.c_str()) == 0;
}

bool RenameFileReplacing(const std::string& oldPath, const std::string& newPath) {
    const std::string from = HostPathOf(oldPath);
    const std::string to = HostPathOf(newPath);
    if (from.empty() || to.empty()) return false;
    struct stat target {};
    // A folder at newPath is refused. A read-only file is refused too, unless it is a link, which
    // is replaced whatever its target.
    if (lstat(to.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode)) return false;
        if (!S_ISLNK(target.st_mode) && (AttributesOf(LastComponent(to), target) & faReadOnly)) return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;  // replaces a link, never its target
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
        // A trailing backslash is dropped except on a root: "C:\Work\" becomes "C:\Work", while
        // "C:\" stays.
        if (current.size() > 3 && current.back() == '\\') current.pop_back();
    }
    return current;
}

bool SetCurrentDir(const std::string& path) {
    const std::string full = ExpandFileName(path);
    // Only an existing folder is taken; the process's own working directory does not change.
    if (!DirectoryExists(full)) return false;
    std::string value = full;
    if (value.size() > 3 && value.back() == '\\') value.pop_back();
    std::lock_guard<std::mutex> lock(CurrentDirMutex());
    CurrentDirSlot() = value;
    return true;
}

TDriveType GetDriveType(const std::string& root) {
    // DriveRootOf expands the path first, so any path on the drive works. A drive letter missing
    // from the table gives NoRootDir.
    const std::string full = DriveRootOf(root);
    if (full.empty()) return TDriveType::NoRootDir;
    const TDrive* drive = TDriveTable::Current().Find(full[0]);
    return drive ? drive->Type : TDriveType::NoRootDir;
}

bool GetDiskFreeSpace(const std::string& root, TDiskFreeSpace& space) {
    struct statvfs vfs {};
    if (!StatFileSystemOf(root, vfs)) return false;
    // f_frsize is the unit of the block counts; f_bsize is used when it is zero.
    const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    space.BytesPerSector = 512;
    // Sectors are always reported as 512 bytes, so a 4096-byte unit gives 8 sectors per cluster. A
    // unit under 512 still gives 1.
    space.SectorsPerCluster = static_cast<uint32_t>(std::max<uint64_t>(unit / 512, 1));
    // Counts above 32 bits are clamped to 0xFFFFFFFF. Free clusters count only the blocks
    // available to the caller (f_bavail).
    space.FreeClusters = static_cast<uint32_t>(std::min<uint64_t>(vfs.f_bavail, 0xFFFFFFFFu));
    space.TotalClusters = static_cast<uint32_t>(std::min<uint64_t>(vfs.f_blocks, 0xFFFFFFFFu));
    return true;
}

bool GetDiskFreeSpaceEx(const std::string& root, uint64_t& freeAvailable, uint64_t& total, uint64_t& totalFree) {
    struct statvfs vfs {};
    if (!StatFileSystemOf(root, vfs)) return false;
    const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // f_bavail leaves out the blocks reserved for the superuser; f_bfree includes them.
    freeAvailable = static_cast<uint64_t>(vfs.f_bavail) * unit;
    total = static_cast<uint64_t>(vfs.f_blocks) * unit;
    totalFree = static_cast<uint64_t>(vfs.f_bfree) * unit;
    return true;
}

std::string GetTempPath() {
    const char* env = std::getenv("TMPDIR");
    // TMPDIR is used only when it is an absolute host path; otherwise /tmp is used.
    std::string host = (env != nullptr && *env == '/') ? env : "/tmp";
    std::string drive = DrivePathOf(host);
    // A temporary folder on no drive falls back to the current folder.
    if (drive.empty()) drive = GetCurrentDir();
    if (drive.back() != '\\') drive += '\\';
    return drive;
}

std::string GetTempFileName(const std::string& folder, const std::string& prefix, uint32_t unique) {
    std::string base = ExpandFileName(folder);
    if (base.back() != '\\') base += '\\';
    // Only the first three characters of prefix are used: prefix "TAVZ" with unique 0x1A2F in
    // C:\Tmp gives C:\Tmp\TAV1A2F.TMP.
    const std::string stem = base + prefix.substr(0, 3);
    auto nameFor = [&stem](uint32_t number) {
        char hex[16];
        // Only the low 16 bits go into the name, so 0x11A2F forms the same name as 0x1A2F.
        std::snprintf(hex, sizeof hex, "%X", number & 0xFFFFu);
        return stem + hex + ".TMP";
    };
    // A given number only forms the name; nothing is checked or created.
    if (unique != 0) return nameFor(unique);
    try {
        // With 0, CreateUnique makes the empty file, and the stream is destroyed at once. That
        // closes the file and leaves it in place under its name (flKeep).
        return TFileStream::CreateUnique(base, prefix, TFileLifetime::flKeep)->FileName();
    } catch (const EPlatformError&) {
        // Any platform failure of the creation becomes an empty answer.
        return std::string();
    }
}

std::vector<TSearchRec> SearchFolder(const std::string& folder, const std::string& mask, int32_t attributes) {
    std::vector<TSearchRec> entries;
    const std::string hostFolder = HostPathOf(folder);
    if (hostFolder.empty()) return entries;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(hostFolder.c_str()), closedir);
    if (!dir) return entries;
    // A folder of three characters or fewer is a drive root such as "C:\".
    const bool atRoot = folder.size() <= 3;
    while (const dirent* d = readdir(dir.get())) {
        const std::string name = d->d_name;
        if (atRoot && (name == "." || name == "..")) continue;  // drive roots list neither
        if (!SearchPatternMatches(name, mask)) continue;
        // The host root "/" is not given a second slash.
        const std::string host = (hostFolder == "/" ? "/" : hostFolder + "/") + name;
        struct stat own {};
        // lstat comes first to learn whether the entry is a link; the attributes below are taken
        // from the link's target.
        if (lstat(host.c_str(), &own) != 0) continue;
        struct stat st = own;
        if (S_ISLNK(own.st_mode) && stat(host.c_str(), &st) != 0) continue;  // a dangling link
        TSearchRec entry;
        entry.Name = name;
        entry.ShortName = name;
        entry.Attr = AttributesOf(name, st);
        if (S_ISLNK(own.st_mode)) entry.Attr |= faSymLink;
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) entry.Attr |= faDevice;
        // Folders report a size of 0.
        entry.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
        entry.Time = DosTimeOfStat(st);
        // The mask is applied after the device and link bits are set, and those two bits never
        // exclude an entry.
        if (SearchAttributesWanted(entry.Attr, attributes)) entries.push_back(std::move(entry));
    }
    // One name, one entry: the exact name, else the first in byte order, as
    // the drive table resolves it.
    if (mask.find_first_of("*?") == std::string::npos && entries.size() > 1) {
        // Say the mask is "CAT.DBF" and the folder holds Cat.dbf and cat.DBF but no exact CAT.DBF.
        // The search keeps Cat.dbf, which is lower in byte order because 'C' comes before 'c'.
        auto chosen = std::find_if(entries.begin(), entries.end(), [&mask](const TSearchRec& e) { return e.Name == mask; });
        if (chosen == entries.end())
            chosen = std::min_element(entries.begin(), entries.end(),
                                      [](const TSearchRec& a, const TSearchRec& b) { return a.Name < b.Name; });
        TSearchRec only = std::move(*chosen);
        entries.assign(1, std::move(only));
    }
    return entries;
}

std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    // /proc/self/exe links to the running executable. readlink adds no terminating zero, so n
    // gives the length, and one byte of the buffer stays spare.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // When the link cannot be read, the answer is empty.
    if (n <= 0) return {};
    const std::string host(buffer, static_cast<size_t>(n));
    // The folder is everything before the last '/', and it maps to empty when no drive holds it.
    const std::string drive = DrivePathOf(host.substr(0, host.find_last_of('/')));
    return drive.empty() ? std::string() : WithBackslash(drive);
}

}  // namespace tavzip
