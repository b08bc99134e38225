// The archive file's own stream: writing with progress, reading straight
// through (design notes in span_stream.h).
#include "archive/span_stream.h"

#include <algorithm>

#include "archive/archive_errors.h"
#include "archive/path_helpers.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"

namespace tavzip {

TAbSpanStream::TAbSpanStream(const std::string& path, uint16_t fileMode, TAbMediaType mediaType, int32_t threshold)
    : fileName_(path), mediaType_(mediaType), threshold_(threshold) {
    // Free space and media checks need a drive or share, so a relative path is refused at once.
    if (PathKind(path) != 2) throw EAbException("Full Path Required");
    // The stream writes when the mode's high byte is fmCreate or its access bits are fmOpenWrite;
    // otherwise Write discards its data.
    writing_ = (fileMode & 0xFF00) == fmCreate || (fileMode & 0x000F) == fmOpenWrite;
    int32_t available = DriveFreeSpace(path);
    // Any value below -1 is treated as the cap.
    if (available < -1) available = 2147483647;
    // Unmeasurable free space is accepted only while the file does not yet exist; otherwise
    // writing raises "Invalid Media".
    const bool mediaOk = available != -1 || !FileExists(path);
    if (writing_ && !mediaOk) throw EAbException("Invalid Media");
    file_ = std::make_unique<TFileStream>(path, fileMode);
}

TAbSpanStream::~TAbSpanStream() = default;

int32_t TAbSpanStream::Read(void* buffer, int32_t count) { return file_->Read(buffer, count); }

int32_t TAbSpanStream::Write(const void* buffer, int32_t count) {
    if (!writing_ || count <= 0) return 0;
    const int32_t written = file_->Write(buffer, count);
    TotalWritten += written;
    if (OnProgress) {
        bool abort = false;
        // Both totals are capped at INT32_MAX for Percentage; a TotalExpected of zero reports 0.
        OnProgress(Percentage(static_cast<int32_t>(std::min<int64_t>(TotalWritten, INT32_MAX)),
                              static_cast<int32_t>(std::min<int64_t>(TotalExpected, INT32_MAX))),
                   abort);
        // An abort answers 0 although the bytes have already reached the file, so the caller sees
        // a failed write.
        if (abort) return 0;
    }
    return written;
}

int64_t TAbSpanStream::Seek(int64_t offset, int origin) {
    // While writing, Seek ignores its arguments and reports the current position, so writing stays
    // sequential.
    if (writing_) return file_->Seek(0, soFromCurrent);
    if (!PassThrough) return file_->Seek(offset, origin);
    const int64_t size = file_->Size();
    int64_t target = offset;
    if (origin == soFromCurrent) target += file_->Seek(0, soFromCurrent);
    else if (origin == soFromEnd) target += size;
    // Without PassThrough a seek goes straight to the file; with it, seeking 10 bytes past the end
    // of a 100-byte file lands at 100.
    return file_->Seek(std::clamp<int64_t>(target, 0, size), soFromBeginning);
}

int64_t TAbSpanStream::Size() { return file_->Size(); }

void TAbSpanStream::SetSize(int64_t newSize) { file_->SetSize(newSize); }

}  // namespace tavzip
