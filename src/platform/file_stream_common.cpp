// The file stream's read and write loops, the same on every host; the host
// sides give the single calls (file_stream_host.h).
#include <cerrno>
#include <cstring>

#include "platform/file_stream.h"
#include "platform/file_stream_host.h"
#include "platform/platform_error.h"

namespace tavzip {

int32_t TFileStream::Read(void* buffer, int32_t count) {
    int32_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        const int32_t n = ReadFileOnce(fd_, out + done, count - done);
        if (n < 0) throw EReadError("Read error in file \"" + fileName_ + "\": " + std::strerror(errno));
        if (n == 0) break;  // the end of the file, the only short count
        done += n;
    }
    return done;
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    int32_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        const int32_t n = WriteFileOnce(fd_, in + done, count - done);
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            throw EWriteError("Write error in file \"" + fileName_ + "\": " + std::strerror(error));
        }
        done += n;
    }
    return done;
}

}  // namespace tavzip
