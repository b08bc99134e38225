// File streams on CreateFileW. The handle is wrapped in a C runtime
// descriptor (_open_osfhandle), so the stream keeps one descriptor on every
// host.
//
// Sharing is advisory here as on the other hosts: the mode is kept
// (ShareMode()) and every handle shares reading, writing and deletion. The
// archive keeps its file open between commands and the save procedure opens
// it again beside that handle; the system's locks for the modes they ask for
// would refuse the second open.
#include "platform/file_stream.h"
#include "platform/file_stream_host.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/platform_error.h"
#include "platform/windows_api.h"

namespace tavzip {

namespace {

// The wording of an open failure: the fixed texts the other hosts use for
// the common numbers, the system's text otherwise.
std::string ReasonOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
        case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
        case ERROR_ACCESS_DENIED: return "Access is denied.";
        case ERROR_FILE_EXISTS: return "The file exists.";
        default: return SystemErrorText(error);
    }
}

// Wraps an open handle in a descriptor; closes the handle and returns -1
// when the runtime has no descriptor left.
int DescriptorOf(HANDLE handle, int flags) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (fd < 0) CloseHandle(handle);
    return fd;
}

}  // namespace

TFileStream::TFileStream(const std::string& path, uint16_t mode, TFileLifetime lifetime)
    : fileName_(path), mode_(mode) {
    const bool create = (mode & 0xFF00) == fmCreate;
    DWORD access = GENERIC_READ;
    int flags = _O_BINARY;
    if (create) {
        access = GENERIC_READ | GENERIC_WRITE;
        flags |= _O_RDWR;
    } else {
        switch (mode & 0x000F) {
            case fmOpenWrite: access = GENERIC_WRITE; flags |= _O_WRONLY; break;
            case fmOpenReadWrite: access = GENERIC_READ | GENERIC_WRITE; flags |= _O_RDWR; break;
            default: flags |= _O_RDONLY; break;
        }
    }
    const DWORD attributes =
        FILE_ATTRIBUTE_NORMAL | (lifetime == TFileLifetime::flDeleteOnClose ? FILE_FLAG_DELETE_ON_CLOSE : 0);
    const std::string host = HostPathOf(path);
    DWORD error = ERROR_PATH_NOT_FOUND;
    bool special = false;  // a pipe, a console or another device
    if (!host.empty()) {
        HANDLE handle = CreateFileW(WideOf(host).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    create ? ((mode & fmExclusive) ? CREATE_NEW : CREATE_ALWAYS) : OPEN_EXISTING,
                                    attributes, nullptr);
        error = GetLastError();
        if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) {
            special = true;
            CloseHandle(handle);
        } else if (handle != INVALID_HANDLE_VALUE) {
            fd_ = DescriptorOf(handle, flags);
            if (fd_ < 0) error = ERROR_TOO_MANY_OPEN_FILES;
        }
    }
    if (fd_ < 0) {
        const int code = special ? 0 : static_cast<int>(error);
        const std::string reason = special ? std::string("It is not a regular file.") : ReasonOf(error);
        if (create) throw EFCreateError("Cannot create file \"" + path + "\". " + reason, code);
        throw EFOpenError("Cannot open file \"" + path + "\". " + reason, code);
    }
}

std::unique_ptr<TFileStream> TFileStream::CreateUnique(const std::string& folder, const std::string& prefix,
                                                      TFileLifetime lifetime) {
    // The same numbering as GetTempFileNameW, taken one name at a time with
    // CREATE_NEW, so the file is made and opened in one step; a file to be
    // deleted on close carries the flag from its creation and never outlives
    // the process.
    static uint32_t counter = 0;
    uint32_t number = ((GetTickCount() ^ GetCurrentProcessId() * 2654435761u) + counter++) & 0xFFFFu;
    const DWORD attributes =
        FILE_ATTRIBUTE_NORMAL | (lifetime == TFileLifetime::flDeleteOnClose ? FILE_FLAG_DELETE_ON_CLOSE : 0);
    DWORD error = ERROR_PATH_NOT_FOUND;
    for (uint32_t attempt = 0; attempt < 0x10000u; ++attempt, number = (number + 1) & 0xFFFFu) {
        if (number == 0) continue;
        const std::string name = GetTempFileName(folder, prefix, number);
        if (name.empty()) break;
        HANDLE handle = CreateFileW(WideOf(HostPathOf(name)).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    attributes, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            const int fd = DescriptorOf(handle, _O_BINARY | _O_RDWR);
            if (fd < 0) {
                error = ERROR_TOO_MANY_OPEN_FILES;
                break;
            }
            return std::unique_ptr<TFileStream>(new TFileStream(name, fmCreate, fd));
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    throw EFCreateError("Cannot create file \"" + WithBackslash(folder) + prefix.substr(0, 3) + "*.TMP\". " + ReasonOf(error),
                        static_cast<int>(error));
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) _close(fd_);
}

int32_t ReadFileOnce(int fd, void* buffer, int32_t count) { return _read(fd, buffer, static_cast<unsigned>(count)); }

int32_t WriteFileOnce(int fd, const void* buffer, int32_t count) {
    return _write(fd, buffer, static_cast<unsigned>(count));
}

int64_t TFileStream::Seek(int64_t offset, int origin) {
    int whence = SEEK_SET;
    if (origin == soFromCurrent) whence = SEEK_CUR;
    else if (origin == soFromEnd) whence = SEEK_END;
    else if (origin != soFromBeginning) throw EStreamError("Invalid seek origin");
    const int64_t at = _lseeki64(fd_, offset, whence);
    if (at < 0) throw EStreamError("Seek error in file \"" + fileName_ + "\": " + std::strerror(errno));
    return at;
}

int64_t TFileStream::Size() {
    const int64_t size = _filelengthi64(fd_);
    return size < 0 ? TStream::Size() : size;
}

void TFileStream::SetSize(int64_t newSize) {
    if (_chsize_s(fd_, newSize) != 0)
        throw EWriteError("Cannot set the size of \"" + fileName_ + "\": " + std::strerror(errno));
    if (Position() > newSize) SetPosition(newSize);
}

}  // namespace tavzip
