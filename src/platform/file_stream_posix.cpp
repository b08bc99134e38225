#include "platform/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "platform/platform_error.h"

namespace tavzip {

namespace {

// The Windows wording and number of an open failure.
std::string ReasonOf(int error, int& code) {
    switch (error) {
        case ENOENT: code = 2; return "The system cannot find the file specified.";
        case ENOTDIR: code = 3; return "The system cannot find the path specified.";
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: code = 5; return "Access is denied.";
        case EEXIST: code = 80; return "The file exists.";
        default: code = 0; return std::strerror(error);
    }
}

}  // namespace

TFileStream::TFileStream(const std::string& path, uint16_t mode) : fileName_(path), mode_(mode) {
    const bool create = (mode & 0xFF00) == fmCreate;
    int flags = O_CLOEXEC;
    if (create) {
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    } else {
        switch (mode & 0x000F) {
            case fmOpenWrite: flags |= O_WRONLY; break;
            case fmOpenReadWrite: flags |= O_RDWR; break;
            default: flags |= O_RDONLY; break;
        }
    }
    const std::string host = HostPathOf(path);
    int error = ENOTDIR;
    if (!host.empty()) {
        fd_ = open(host.c_str(), flags, 0666);
        error = errno;
        struct stat st {};
        if (fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
            close(fd_);
            fd_ = -1;
            error = EISDIR;
        }
    }
    if (fd_ < 0) {
        int code = 0;
        const std::string reason = ReasonOf(error, code);
        if (create) throw EFCreateError("Cannot create file \"" + path + "\". " + reason, code);
        throw EFOpenError("Cannot open file \"" + path + "\". " + reason, code);
    }
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) close(fd_);
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
    int32_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = read(fd_, out + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    int32_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t n = write(fd_, in + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, int origin) {
    int whence = SEEK_SET;
    if (origin == soFromCurrent) whence = SEEK_CUR;
    else if (origin == soFromEnd) whence = SEEK_END;
    else if (origin != soFromBeginning) throw EStreamError("Invalid seek origin");
    const off_t at = lseek(fd_, static_cast<off_t>(offset), whence);
    if (at < 0) throw EStreamError("Seek error in file \"" + fileName_ + "\": " + std::strerror(errno));
    return static_cast<int64_t>(at);
}

int64_t TFileStream::Size() {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return TStream::Size();
    return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t newSize) {
    if (ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
        throw EWriteError("Cannot set the size of \"" + fileName_ + "\": " + std::strerror(errno));
    if (Position() > newSize) SetPosition(newSize);
}

}  // namespace tavzip
