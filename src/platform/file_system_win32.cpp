// The file system on the Win32 wide functions. Drive paths are the system's
// own paths here: the drives are the system's, and every name crosses the
// system calls as UTF-16, so names outside ASCII round-trip.
#include "platform/file_system.h"
#include "platform/file_system_host.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/path_text.h"
#include "platform/run_guard.h"
#include "platform/windows_api.h"

namespace tavzip {

namespace {

// Only the attribute bits the program knows; the system adds others
// (normal, not indexed, ...) that no caller asks about.
int32_t KnownAttributes(DWORD attributes) { return static_cast<int32_t>(attributes & faAnyFile); }

// A file time as DOS date<<16 | time in local time, by the time-zone rules
// in force at that moment.
int32_t DosTimeOfFileTime(const FILETIME& written) {
    SYSTEMTIME universal{}, local{};
    if (!FileTimeToSystemTime(&written, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return 0;
    TLocalDateTime t;
    t.year = local.wYear;
    t.month = local.wMonth;
    t.day = local.wDay;
    t.hour = local.wHour;
    t.minute = local.wMinute;
    t.second = local.wSecond;
    return DosDateTimeOf(t);
}

bool AttributesOf(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return !path.empty() && GetFileAttributesExW(WideOf(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

bool IsDirectory(const WIN32_FILE_ATTRIBUTE_DATA& data) {
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
}  // namespace

std::string HostPathOf(const std::string& drivePath) {
    if (drivePath.empty()) return std::string();
    return ExpandFileName(drivePath);
}

std::string DrivePathOf(const std::string& hostPath) {
    if (hostPath.empty()) return std::string();
    return ExpandFileName(hostPath);
}

bool FileExists(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return AttributesOf(path, data) && !IsDirectory(data);
}

bool IsRegularFile(const std::string& path) {
    // A file that is not a folder and not a device; a reparse point (a link)
    // counts when what it leads to is such a file, which opening it tells.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!AttributesOf(path, data) || IsDirectory(data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return false;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
    HANDLE handle = CreateFileW(WideOf(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    return disk;
}

bool DirectoryExists(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return AttributesOf(path, data) && IsDirectory(data);
}

int32_t FileGetAttr(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return AttributesOf(path, data) ? KnownAttributes(data.dwFileAttributes) : -1;
}

int32_t FileAge(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!AttributesOf(path, data) || IsDirectory(data)) return -1;
    return DosTimeOfFileTime(data.ftLastWriteTime);
}

int64_t FileSizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!AttributesOf(path, data) || IsDirectory(data)) return -1;
    return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

bool DeleteFile(const std::string& path) { return !path.empty() && DeleteFileW(WideOf(path).c_str()) != 0; }

namespace {

// Whether two names lead to one file (same volume, same file index).
bool SameFile(const std::wstring& a, const std::wstring& b) {
    BY_HANDLE_FILE_INFORMATION infoA{}, infoB{};
    const auto info = [](const std::wstring& name, BY_HANDLE_FILE_INFORMATION& out) {
        HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool ok = GetFileInformationByHandle(h, &out) != 0;
        CloseHandle(h);
        return ok;
    };
    return info(a, infoA) && info(b, infoB) && infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
           infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow;
}

}  // namespace

bool CopyFile(const std::string& source, const std::string& dest, bool failIfExists, std::string* cause) {
    const auto fail = [cause](DWORD error) {
        if (cause != nullptr) *cause = SystemErrorText(error);
        return false;
    };
    if (source.empty() || dest.empty()) return fail(ERROR_PATH_NOT_FOUND);
    const std::wstring from = WideOf(source);
    const std::wstring to = WideOf(ExpandFileName(dest));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (AttributesOf(dest, data)) {
        if (failIfExists) return fail(ERROR_FILE_EXISTS);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            if (IsDirectory(data) || (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
                return fail(ERROR_ACCESS_DENIED);
            if (SameFile(from, to)) return fail(ERROR_ACCESS_DENIED);
        }
    }
    // The temporary file: a new name in dest's folder, made by the system.
    const std::wstring folder = to.substr(0, to.find_last_of(L'\\') + 1);
    if (!DirectoryExists(Utf8Of(folder))) return fail(ERROR_PATH_NOT_FOUND);
    wchar_t temp[MAX_PATH + 1] = {};
    if (GetTempFileNameW(folder.c_str(), L"~CP", 0, temp) == 0) return fail(GetLastError());
    const std::string tempName = Utf8Of(temp, wcslen(temp));
    const TRemoveOnInterrupt unfinished(tempName);
    DWORD error = ERROR_SUCCESS;
    if (!CopyFileW(from.c_str(), temp, FALSE)) error = GetLastError();
    // Taking the name: MoveFileEx replaces a link at dest itself, and
    // without MOVEFILE_REPLACE_EXISTING fails when dest exists.
    const DWORD moveFlags = MOVEFILE_WRITE_THROUGH | (failIfExists ? 0 : MOVEFILE_REPLACE_EXISTING);
    if (error == ERROR_SUCCESS && !MoveFileExW(temp, to.c_str(), moveFlags)) error = GetLastError();
    if (error == ERROR_SUCCESS) return true;
    DeleteFileW(temp);
    return fail(error);
}

bool CreateDir(const std::string& path) {
    return !path.empty() && CreateDirectoryW(WideOf(path).c_str(), nullptr) != 0;
}

bool RemoveDir(const std::string& path) { return !path.empty() && RemoveDirectoryW(WideOf(path).c_str()) != 0; }

bool RenameFile(const std::string& oldPath, const std::string& newPath) {
    if (oldPath.empty() || newPath.empty()) return false;
    return MoveFileW(WideOf(oldPath).c_str(), WideOf(newPath).c_str()) != 0;
}

bool RenameFileReplacing(const std::string& oldPath, const std::string& newPath) {
    if (oldPath.empty() || newPath.empty()) return false;
    // MoveFileEx replaces a link at the target itself and refuses a
    // read-only file or a folder there, as the other hosts' rule asks.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (AttributesOf(newPath, data) && (IsDirectory(data) || (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0))
        return false;
    return MoveFileExW(WideOf(oldPath).c_str(), WideOf(newPath).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::string GetCurrentDir() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring buffer(size, L'\0');
    const DWORD n = GetCurrentDirectoryW(size, buffer.data());
    std::string current = (n > 0 && n < size) ? Utf8Of(buffer.data(), n) : std::string("C:\\");
    if (current.size() > 3 && current.back() == '\\') current.pop_back();
    return current;
}

bool SetCurrentDir(const std::string& path) {
    return !path.empty() && SetCurrentDirectoryW(WideOf(ExpandFileName(path)).c_str()) != 0;
}

TDriveType GetDriveType(const std::string& root) {
    const std::string full = DriveRootOf(root);
    if (full.empty()) return TDriveType::NoRootDir;
    return static_cast<TDriveType>(GetDriveTypeW(WideOf(full).c_str()));
}

namespace {

// The nearest existing folder holding path, with a trailing backslash; UNC
// names stand as given.
std::string ExistingFolderOf(const std::string& path) {
    std::string full = path.compare(0, 2, "\\\\") == 0 ? path : ExpandFileName(path);
    while (full.size() > 3 && !DirectoryExists(full)) full = full.substr(0, full.find_last_of('\\'));
    if (full.size() == 2 && full[1] == ':') full += '\\';
    return WithBackslash(full);
}

}  // namespace

bool GetDiskFreeSpace(const std::string& root, TDiskFreeSpace& space) {
    // The old query takes only a volume's root: the root of the volume that
    // holds the folder, which may be mounted on a folder of the drive.
    const std::string folder = ExistingFolderOf(root);
    if (folder.empty()) return false;
    wchar_t volume[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(WideOf(folder).c_str(), volume, MAX_PATH + 1)) return false;
    DWORD sectors = 0, bytes = 0, freeClusters = 0, totalClusters = 0;
    if (!GetDiskFreeSpaceW(volume, &sectors, &bytes, &freeClusters, &totalClusters)) return false;
    space.SectorsPerCluster = sectors;
    space.BytesPerSector = bytes;
    space.FreeClusters = freeClusters;
    space.TotalClusters = totalClusters;
    return true;
}

bool GetDiskFreeSpaceEx(const std::string& root, uint64_t& freeAvailable, uint64_t& total, uint64_t& totalFree) {
    const std::string folder = ExistingFolderOf(root);
    if (folder.empty()) return false;
    ULARGE_INTEGER available{}, size{}, free{};
    if (!GetDiskFreeSpaceExW(WideOf(folder).c_str(), &available, &size, &free)) return false;
    freeAvailable = available.QuadPart;
    total = size.QuadPart;
    totalFree = free.QuadPart;
    return true;
}

std::string GetTempPath() {
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    std::string path = (n > 0 && n <= MAX_PATH + 1) ? Utf8Of(buffer, n) : GetCurrentDir();
    return WithBackslash(path);
}

std::string GetTempFileName(const std::string& folder, const std::string& prefix, uint32_t unique) {
    wchar_t name[MAX_PATH + 1] = {};
    const std::wstring base = WideOf(ExpandFileName(folder));
    if (GetTempFileNameW(base.c_str(), WideOf(prefix.substr(0, 3)).c_str(), unique, name) == 0) return std::string();
    return Utf8Of(name, wcslen(name));
}

std::vector<TSearchRec> SearchFolder(const std::string& folder, const std::string& mask, int32_t attributes) {
    std::vector<TSearchRec> entries;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(WideOf(folder + mask).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        TSearchRec entry;
        entry.Name = Utf8Of(found.cFileName, wcslen(found.cFileName));
        entry.ShortName = found.cAlternateFileName[0] ? Utf8Of(found.cAlternateFileName, wcslen(found.cAlternateFileName))
                                                      : entry.Name;
        entry.Attr = KnownAttributes(found.dwFileAttributes);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) entry.Attr |= faSymLink;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) entry.Attr |= faDevice;
        entry.Size = (entry.Attr & faDirectory)
                         ? 0
                         : static_cast<int64_t>((static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
        entry.Time = DosTimeOfFileTime(found.ftLastWriteTime);
        if (SearchAttributesWanted(entry.Attr, attributes)) entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

std::string ExecutableFolder() {
    const std::string file = ModuleFileName();
    const size_t cut = file.find_last_of('\\');
    if (cut == std::string::npos) return std::string();
    return WithBackslash(file.substr(0, cut));
}

}  // namespace tavzip
