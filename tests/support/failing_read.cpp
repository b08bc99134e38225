#include "support/failing_read.h"

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

namespace tavzip::testing {

const char* const TFailingRead::FileName = "C:\\proc\\self\\mem";

TFailingRead::TFailingRead() {
    const long page = sysconf(_SC_PAGESIZE);
    void* at = mmap(nullptr, static_cast<size_t>(page) * 3, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw std::runtime_error("TFailingRead: mmap failed");
    base_ = static_cast<uint8_t*>(at);
    readable_ = 2 * static_cast<int32_t>(page);
    for (int32_t i = 0; i < readable_; ++i) base_[i] = static_cast<uint8_t>(i * 7 + 3);
    // The page after them maps an empty file: it stays reserved (nothing
    // else can be mapped there meanwhile) and every access to it fails, so
    // the host's read of the memory file stops there with EIO.
    const int empty = memfd_create("hole", MFD_CLOEXEC);
    if (empty < 0 || mmap(base_ + readable_, static_cast<size_t>(page), PROT_READ, MAP_SHARED | MAP_FIXED, empty, 0) ==
                         MAP_FAILED)
        throw std::runtime_error("TFailingRead: the hole could not be made");
    close(empty);
    size_ = static_cast<size_t>(page) * 3;
}

TFailingRead::~TFailingRead() { munmap(base_, size_); }

std::unique_ptr<TFileStream> TFailingRead::Open() const {
    auto file = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyNone);
    file->Seek(static_cast<int64_t>(reinterpret_cast<uintptr_t>(base_)), soFromBeginning);
    return file;
}

}  // namespace tavzip::testing
