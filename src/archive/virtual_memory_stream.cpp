// The paged swap stream: pages in memory, the least recently used moved
// out to a swap file (design notes in virtual_memory_stream.h).
#include "archive/virtual_memory_stream.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_errors.h"
#include "archive/path_helpers.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/platform_error.h"

namespace tavzip {

TAbVirtualMemoryStream::TAbVirtualMemoryStream() {
    auto first = std::make_unique<Page>();
    std::memset(first->data, 0, kPageSize);
    cachePage_ = first.get();
    pages_.push_back(std::move(first));
    SetMemoryLimit(kDefaultMemoryLimit);
}

// The swap file was opened to be deleted on close: closing it removes it.
TAbVirtualMemoryStream::~TAbVirtualMemoryStream() {
    pages_.clear();
    swapFile_.reset();
}

void TAbVirtualMemoryStream::SetMemoryLimit(int32_t bytes) {
    int64_t pages = (static_cast<int64_t>(std::max(bytes, 0)) + kPageSize - 1) / kPageSize;
    pageLimit_ = static_cast<int32_t>(std::clamp<int64_t>(pages, 1, kMaxPages));
    while (static_cast<int32_t>(pages_.size()) > pageLimit_) TakeVictim();
}

// Stamps come from a counter; when it reaches 2^31 - 1 every page and the
// counter start again from 0, which keeps the order "used later = larger".
uint32_t TAbVirtualMemoryStream::NextStamp() {
    if (useCounter_ >= 2147483647u) {
        for (auto& p : pages_) p->stamp = 0;
        useCounter_ = 0;
    }
    return ++useCounter_;
}

// Removes the least recently used page among the first page-limit pages,
// writing it to the swap file first when it holds unsaved bytes. The page is
// written before it leaves the list, so a failed write leaves the stream whole.
std::unique_ptr<TAbVirtualMemoryStream::Page> TAbVirtualMemoryStream::TakeVictim() {
    const size_t candidates = std::min(pages_.size(), static_cast<size_t>(pageLimit_));
    size_t victim = 0;
    for (size_t i = 1; i < candidates; ++i)
        if (pages_[i]->stamp < pages_[victim]->stamp) victim = i;
    if (pages_[victim]->dirty) WritePageOut(*pages_[victim]);
    std::unique_ptr<Page> page = std::move(pages_[victim]);
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(victim));
    if (cachePage_ == page.get()) cachePage_ = nullptr;
    return page;
}

TAbVirtualMemoryStream::Page& TAbVirtualMemoryStream::PageAt(int64_t pageOffset) {
    if (cachePage_ && cachePage_->offset == pageOffset) {
        cachePage_->stamp = NextStamp();
        return *cachePage_;
    }
    auto byOffset = [](const std::unique_ptr<Page>& p, int64_t offset) { return p->offset < offset; };
    auto at = pages_.end();
    if (pages_.size() > 3) {
        at = std::lower_bound(pages_.begin(), pages_.end(), pageOffset, byOffset);
    } else {
        at = pages_.begin();
        while (at != pages_.end() && (*at)->offset < pageOffset) ++at;
    }
    if (at != pages_.end() && (*at)->offset == pageOffset) {
        (*at)->stamp = NextStamp();
        cachePage_ = at->get();
        return *cachePage_;
    }

    // Not in memory: a fresh page, or the memory of the evicted one.
    std::unique_ptr<Page> page =
        static_cast<int32_t>(pages_.size()) < pageLimit_ ? std::make_unique<Page>() : TakeVictim();
    page->offset = pageOffset;
    page->stamp = NextStamp();
    page->dirty = false;
    if (swapFile_ && pageOffset < swapFileSize_)
        ReadPageIn(*page);  // on failure the page is released with the unique_ptr
    else
        std::memset(page->data, 0, kPageSize);

    at = std::lower_bound(pages_.begin(), pages_.end(), pageOffset, byOffset);
    cachePage_ = page.get();
    pages_.insert(at, std::move(page));
    return *cachePage_;
}

void TAbVirtualMemoryStream::OpenSwapFile() {
    // A new file of a unique name in the swap folder (the system's temporary
    // folder when that does not exist), deleted on close: it goes with the
    // stream, and with the process when that is interrupted or killed.
    const std::string folder = TempFolderFor(swapFolder_);
    try {
        swapFile_ = TFileStream::CreateUnique(folder, "VMS", TFileLifetime::flDeleteOnClose);
    } catch (const EPlatformError&) {
        throw EAbVMSErrorOpenSwap(WithTrailingBackslash(folder) + "VMS*.TMP");
    }
    swapFileName_ = swapFile_->FileName();
    swapFileSize_ = 0;
}

void TAbVirtualMemoryStream::WritePageOut(const Page& page) {
    if (!swapFile_) OpenSwapFile();
    try {
        if (swapFile_->Seek(page.offset, soFromBeginning) != page.offset) throw EAbVMSSeekFail(swapFileName_);
    } catch (const EPlatformError&) {
        throw EAbVMSSeekFail(swapFileName_);
    }
    int32_t written = 0;
    try {
        written = swapFile_->Write(page.data, kPageSize);
    } catch (const EPlatformError&) {
        written = 0;
    }
    if (written != kPageSize) throw EAbVMSWriteFail(kPageSize, swapFileName_);
    swapFileSize_ = std::max(swapFileSize_, page.offset + kPageSize);
}

void TAbVirtualMemoryStream::ReadPageIn(Page& page) {
    try {
        if (swapFile_->Seek(page.offset, soFromBeginning) != page.offset) throw EAbVMSSeekFail(swapFileName_);
    } catch (const EPlatformError&) {
        throw EAbVMSSeekFail(swapFileName_);
    }
    int32_t got = 0;
    try {
        got = swapFile_->Read(page.data, kPageSize);
    } catch (const EPlatformError&) {
        got = 0;
    }
    if (got != kPageSize) throw EAbVMSReadFail(kPageSize, swapFileName_);
}

int32_t TAbVirtualMemoryStream::Read(void* buffer, int32_t count) {
    int64_t available = size_ - position_;
    if (count <= 0 || available <= 0) return 0;
    const int32_t total = static_cast<int32_t>(std::min<int64_t>(count, available));
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < total) {
        const int64_t pageOffset = position_ - position_ % kPageSize;
        const int32_t inPage = static_cast<int32_t>(position_ - pageOffset);
        const int32_t n = std::min(total - done, kPageSize - inPage);
        Page& page = PageAt(pageOffset);
        std::memcpy(out + done, page.data + inPage, static_cast<size_t>(n));
        done += n;
        position_ += n;
    }
    return total;
}

int32_t TAbVirtualMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const int64_t pageOffset = position_ - position_ % kPageSize;
        const int32_t inPage = static_cast<int32_t>(position_ - pageOffset);
        const int32_t n = std::min(count - done, kPageSize - inPage);
        Page& page = PageAt(pageOffset);
        std::memcpy(page.data + inPage, in + done, static_cast<size_t>(n));
        page.dirty = true;
        done += n;
        position_ += n;
        size_ = std::max(size_, position_);
    }
    return count;
}

int64_t TAbVirtualMemoryStream::Seek(int64_t offset, int origin) {
    switch (origin) {
        case soFromBeginning: position_ = offset; break;
        case soFromCurrent: position_ += offset; break;
        case soFromEnd: position_ = size_ + offset; break;
        default: throw EAbVMSInvalidOrigin(origin);
    }
    if (position_ < 0) position_ = 0;
    return position_;
}

}  // namespace tavzip
