// The host's single read and write calls under the file stream's loops
// (file_stream_common.cpp). Used inside this layer only.
#pragma once

#include <cstdint>

namespace tavzip {

// One read of at most count bytes from the open file fd: the bytes read,
// 0 at the end of the file, or -1 with errno set. An interrupted call is
// made again.
int32_t ReadFileOnce(int fd, void* buffer, int32_t count);
// One write of at most count bytes: the bytes written, or -1 with errno set.
int32_t WriteFileOnce(int fd, const void* buffer, int32_t count);

}  // namespace tavzip
