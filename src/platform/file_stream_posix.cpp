/*
 * Implements the file stream on POSIX descriptors. The constructor turns the open and create modes
 * into open() flags, refuses anything that is not a regular file, and raises failures worded by
 * ReasonOf. CreateUnique walks the temporary-name numbers until an exclusive create succeeds.
 * ReadFileOnce and WriteFileOnce retry on EINTR and feed the loops in the common file. Seek, Size
 * and SetSize call lseek, fstat and ftruncate on the same fd_, which the destructor closes.
 */
#include "platform/file_stream.h"
#include "platform/file_stream_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/platform_error.h"

namespace tavzip {

namespace {

// The Windows wording and number of an open failure.
std::string ReasonOf(int error, int& code) {
    // The code is the number that goes with the wording. Any error not listed keeps the host's own
    // text with code 0; ENOSPC, for example, gives strerror's text and code 0.
    switch (error) {
        case ENOENT: code = 2; return "The system cannot find the file specified.";
        case ENOTDIR: code = 3; return "The system cannot find the path specified.";
        case EACCES:
        case EPERM:
        // A folder opened as a file is reported as access denied, the same as a permission
        // failure.
        case EISDIR:
        case EROFS: code = 5; return "Access is denied.";
        case EEXIST: code = 80; return "The file exists.";
        default: code = 0; return std::strerror(error);
    }
}

}  // namespace

TFileStream::TFileStream(const std::string& path, uint16_t mode, TFileLifetime lifetime)
    : fileName_(path), mode_(mode) {
    // Only the high byte selects creation, so fmCreate alone (0xFF00) and fmCreate | fmExclusive
    // (0xFF04) both create. Any other high byte falls through to the open modes.
    const bool create = (mode & 0xFF00) == fmCreate;
    // Non-blocking only while opening: a pipe must not hold the open until a
    // writer comes; it is refused below like every other special file.
    int flags = O_CLOEXEC | O_NONBLOCK;
    if (create) {
        // A create is always read-write, whatever the low bits ask. With fmExclusive, O_EXCL and
        // O_NOFOLLOW make any entry at the name fail with EEXIST, a link included. Without it, an
        // existing file is truncated.
        flags |= O_RDWR | O_CREAT | ((mode & fmExclusive) ? O_EXCL | O_NOFOLLOW : O_TRUNC);
    } else {
        // The low nibble picks the access: 1 is write-only, 2 is read-write, and anything else (0
        // or an unknown value) is read-only.
        switch (mode & 0x000F) {
            case fmOpenWrite: flags |= O_WRONLY; break;
            case fmOpenReadWrite: flags |= O_RDWR; break;
            default: flags |= O_RDONLY; break;
        }
    }
    const std::string host = HostPathOf(path);
    // ENOTDIR stands when the drive path maps to no host path, so that failure reads as path not
    // found with code 3.
    int error = ENOTDIR;
    bool special = false;  // a pipe, socket or device, or a link to one
    struct stat before {};
    // This stat follows links, so a pipe or device, or a link to one, is caught before open can
    // touch it. Folders and missing names go on to open so it can give their reason.
    if (!host.empty() && stat(host.c_str(), &before) == 0 && !S_ISREG(before.st_mode) && !S_ISDIR(before.st_mode)) {
        special = true;  // known before anything is opened
    } else if (!host.empty()) {
        fd_ = open(host.c_str(), flags, 0666);
        error = errno;
        struct stat st {};
        // The open descriptor is checked again because the entry may have changed since the stat.
        // A folder becomes EISDIR (access denied), and anything else that is not regular is
        // reported as not a regular file.
        if (fd_ >= 0 && (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            error = S_ISDIR(st.st_mode) ? EISDIR : errno;
            special = !S_ISDIR(st.st_mode);
            close(fd_);
            fd_ = -1;
        }
        // Once the descriptor is known to be a regular file, reads and writes go back to blocking.
        if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }
    if (fd_ < 0) {
        int code = 0;
        // A special file gets the fixed text and code 0; every other failure gets both its text
        // and its code from ReasonOf.
        const std::string reason = special ? std::string("It is not a regular file.") : ReasonOf(error, code);
        if (create) throw EFCreateError("Cannot create file \"" + path + "\". " + reason, code);
        throw EFOpenError("Cannot open file \"" + path + "\". " + reason, code);
    }
    // The unlink runs only after every check has passed, so a refused open never removes the name.
    // The descriptor keeps the data reachable until the destructor closes it.
    if (lifetime == TFileLifetime::flDeleteOnClose) unlink(host.c_str());
}

std::unique_ptr<TFileStream> TFileStream::CreateUnique(const std::string& folder, const std::string& prefix,
                                                      TFileLifetime lifetime) {
    // Start from a number that differs between processes and calls, and take
    // the first one whose file can be created new. A file to be deleted on
    // close loses its name in the next step after it is made.
    static uint32_t counter = 0;
    const auto ticks = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The start mixes the clock, the process id and a per-process counter. It is kept to 16 bits
    // because GetTempFileName forms the name from number & 0xFFFF.
    uint32_t number = ((ticks ^ static_cast<uint32_t>(getpid()) * 2654435761u) + counter++) & 0xFFFFu;
    int error = ENOTDIR;
    // Each of the 65536 numbers is tried at most once, wrapping from 0xFFFF back to 0. Number 0 is
    // skipped because GetTempFileName takes 0 as a request to pick and create a file itself.
    for (uint32_t attempt = 0; attempt < 0x10000u; ++attempt, number = (number + 1) & 0xFFFFu) {
        if (number == 0) continue;
        const std::string name = GetTempFileName(folder, prefix, number);
        const std::string host = HostPathOf(name);
        // A folder on no drive stops the search; error then stays ENOTDIR and is reported as path
        // not found.
        if (host.empty()) break;
        // O_EXCL makes the check and the creation one step, so two callers never get the same
        // name. Mode 0600 limits the file to its owner.
        const int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (lifetime == TFileLifetime::flDeleteOnClose) unlink(host.c_str());
            return std::unique_ptr<TFileStream>(new TFileStream(name, fmCreate, fd));
        }
        error = errno;
        // Only a taken name moves on to the next number. Any other failure, such as a missing
        // folder or no permission, ends the search with its reason.
        if (error != EEXIST) break;
    }
    int code = 0;
    // The message shows the pattern of names tried: folder C:\Tmp with prefix TAVX gives
    // C:\Tmp\TAV*.TMP.
    throw EFCreateError(
        "Cannot create file \"" + WithBackslash(folder) + prefix.substr(0, 3) + "*.TMP\". " + ReasonOf(error, code), code);
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) close(fd_);
}

// EINTR is retried here, so the loops in the common file see only real counts, 0, or a lasting
// error.
int32_t ReadFileOnce(int fd, void* buffer, int32_t count) {
    ssize_t n;
    do n = read(fd, buffer, static_cast<size_t>(count));
    while (n < 0 && errno == EINTR);
    return static_cast<int32_t>(n);
}

int32_t WriteFileOnce(int fd, const void* buffer, int32_t count) {
    ssize_t n;
    do n = write(fd, buffer, static_cast<size_t>(count));
    while (n < 0 && errno == EINTR);
    return static_cast<int32_t>(n);
}

// Any origin other than the three stream constants is refused before lseek is called.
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
    // When fstat fails, the base stream's Size is used instead.
    if (fstat(fd_, &st) != 0) return TStream::Size();
    return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t newSize) {
    if (ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
        throw EWriteError("Cannot set the size of \"" + fileName_ + "\": " + std::strerror(errno));
    // A shrink pulls a position past the new end back to it; growing the file leaves the position
    // alone.
    if (Position() > newSize) SetPosition(newSize);
}

}  // namespace tavzip
