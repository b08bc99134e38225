// TAbVirtualMemoryStream: a seekable read-write byte stream that keeps at most
// a fixed number of 4096-byte pages in memory and moves the least recently
// used ones out to a swap file.
//
// Design:
//  - Pages are kept in a vector sorted by stream offset; a lookup is a binary
//    search once more than three pages are held, a linear scan below that.
//    The page used last is remembered, so sequential access rarely searches.
//  - Each use stamps the page from a 32-bit counter; the victim is the page
//    with the lowest stamp among the first page-limit pages. The counter and
//    every stamp fall back to 0 before the counter could overflow.
//  - A moved-out page sits in the swap file at the file offset equal to its
//    stream offset, so no page table is needed: a page below the swap file's
//    size is read back from there, any other page starts as zeros. Clean
//    pages are dropped without writing; pages never written cost nothing.
//  - The swap file ("VMS" prefix, MakeTempName) is made only when the first
//    dirty page leaves memory. It is opened to be deleted on close, so it
//    goes with the stream, or with the process if that dies first (on this
//    host its name is gone as soon as it is open).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace tavzip {

class TFileStream;

class TAbVirtualMemoryStream : public TStream {
public:
    static constexpr int32_t kPageSize = 4096;
    static constexpr int32_t kDefaultMemoryLimit = 102400;  // 25 pages
    static constexpr int32_t kMaxPages = 256;

    TAbVirtualMemoryStream();
    ~TAbVirtualMemoryStream() override;
    TAbVirtualMemoryStream(const TAbVirtualMemoryStream&) = delete;
    TAbVirtualMemoryStream& operator=(const TAbVirtualMemoryStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // Origins 0, 1 and 2; any other raises EAbVMSInvalidOrigin. The position
    // may lie past the end (a later write fills the gap with zeros) but never
    // before the start.
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Size() override { return size_; }

    // Memory limit in bytes, rounded up to whole pages and capped at 256
    // pages; surplus pages move out at once.
    int32_t MemoryLimit() const { return pageLimit_ * kPageSize; }
    void SetMemoryLimit(int32_t bytes);

    // Folder for the swap file; set before the first write. A folder that
    // does not exist sends the swap file to the system's temporary folder.
    const std::string& SwapFileDirectory() const { return swapFolder_; }
    void SetSwapFileDirectory(const std::string& folder) { swapFolder_ = folder; }

    // Name of the swap file; empty while every page has stayed in memory.
    const std::string& SwapFileName() const { return swapFileName_; }
    // Bytes of the swap file that hold page data (0 without a swap file).
    int64_t SwapFileSize() const { return swapFileSize_; }
    // Pages held in memory now.
    int32_t PagesInMemory() const { return static_cast<int32_t>(pages_.size()); }

private:
    struct Page {
        int64_t offset = 0;
        uint32_t stamp = 0;
        bool dirty = false;
        uint8_t data[kPageSize];
    };

    Page& PageAt(int64_t pageOffset);
    std::unique_ptr<Page> TakeVictim();
    uint32_t NextStamp();
    void WritePageOut(const Page& page);
    void ReadPageIn(Page& page);
    void OpenSwapFile();

    int64_t position_ = 0;
    int64_t size_ = 0;
    std::vector<std::unique_ptr<Page>> pages_;  // sorted by offset
    Page* cachePage_ = nullptr;
    int32_t pageLimit_ = 1;
    uint32_t useCounter_ = 0;
    std::string swapFolder_;
    std::string swapFileName_;
    std::unique_ptr<TFileStream> swapFile_;
    int64_t swapFileSize_ = 0;
};

}  // namespace tavzip
