// Item compression: deflating or storing an item's source into the archive
// and filling its zip fields (design notes in item_compression.h).
#include "archive/item_compression.h"

#include <memory>
#include <vector>

#include "archive/archive_errors.h"
#include "archive/folder_scope.h"
#include "archive/span_stream.h"
#include "deflate/checksums.h"
#include "deflate/deflate.h"
#include "platform/clock.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"

namespace tavzip {

namespace {
constexpr int32_t kStorePiece = 1024;
constexpr int64_t kLargestSource = 2147483647;  // sizes are signed 32-bit

// One pass over the source must have read exactly the size the item
// records; another program writing the file meanwhile makes an entry whose
// sizes and data disagree, so the item fails instead.
void CheckSourceRead(TStream& inStream, int64_t start, int64_t expected) {
    const int64_t read = inStream.Position() - start;
    if (read != expected)
        throw EAbException("The file changed while it was being read: " + std::to_string(expected) +
                           " bytes when it was opened, " + std::to_string(read) + " read");
}
}  // namespace

void InsertFileItem(TAbZipArchive& archive, TAbZipItem& item, TStream& outStream) {
    std::unique_ptr<TFileStream> file;
    int32_t stamp = 0;
    {
        TAbFolderScope scope(archive.BaseDirectory());
        std::string path = item.SourcePath;
        if ((item.VersionMadeBy() >> 8) == 0) path = OemToAnsi(path);
        file = std::make_unique<TFileStream>(path, fmOpenRead | fmShareDenyWrite);
        const int64_t size = file->Size();
        if (size > kLargestSource) throw EAbException("File too large for the archive (2 GiB or more): " + path);
        item.SetAttributes(static_cast<uint32_t>(FileGetAttr(path)));
        item.SetOriginalSize(static_cast<int32_t>(size));
        stamp = FileAge(path);
    }
    item.SetDosTime(static_cast<uint16_t>(static_cast<uint32_t>(stamp) & 0xFFFF));
    item.SetDosDate(static_cast<uint16_t>(static_cast<uint32_t>(stamp) >> 16));
    CompressItemStream(archive, item, outStream, *file);
}

void InsertStreamItem(TAbZipArchive& archive, TAbZipItem& item, TStream& outStream, TStream* inStream) {
    if (!inStream) throw EAbZipNoInsertion();
    CompressItemStream(archive, item, outStream, *inStream);
}

// The data goes straight into the output stream (the save hands over the
// item's place in the archive being written). When deflating loses to
// storing, the output is cut back to nothing and the source stored instead.
void CompressItemStream(TAbZipArchive& archive, TAbZipItem& item, TStream& outStream, TStream& inStream) {
    // Encryption is not provided: an item must never be stored in clear when
    // a password was asked for.
    if (!archive.Password.empty()) throw EAbException("Items with a password are not supported");
    PrepareItem(item, inStream);
    const int64_t inputSize = inStream.Size();
    if (inputSize > kLargestSource) throw EAbException("Stream too large for the archive (2 GiB or more)");
    const int64_t start = inStream.Position();
    if (inputSize > 0) {
        switch (archive.CompressionMethodToUse) {
            case smStored: StoreItemData(archive, item, outStream, inStream); break;
            case smDeflated: DeflateItemData(archive, item, outStream, inStream); break;
            case smBestMethod: {
                DeflateItemData(archive, item, outStream, inStream);
                CheckSourceRead(inStream, start, item.OriginalSize());
                if (outStream.Size() > inputSize) {
                    inStream.Seek(start, soFromBeginning);
                    outStream.SetSize(0);
                    outStream.Seek(0, soFromBeginning);
                    StoreItemData(archive, item, outStream, inStream);
                }
                break;
            }
        }
    } else {
        item.SetChecksum(0);
        StoreItemData(archive, item, outStream, inStream);
    }
    CheckSourceRead(inStream, start, item.OriginalSize());
    SetVersionNeeded(archive, item);
    item.SetPackedSize(static_cast<int32_t>(outStream.Size()));
    item.SetInternalFileAttributes(0);
}

void PrepareItem(TAbZipItem& item, TStream& inStream) {
    item.SetOriginalSize(static_cast<int32_t>(inStream.Size()));
    item.SetGeneralPurposeBitFlag(0);
    item.SetPackedSize(0);
    if (!dynamic_cast<TFileStream*>(&inStream) || dynamic_cast<TAbSpanStream*>(&inStream)) {
        const TLocalDateTime now = Now();
        item.SetDosTime(DosTimeOf(now));
        item.SetDosDate(DosDateOf(now));
        item.SetAttributes(0);
        item.SetOriginalSize(static_cast<int32_t>(inStream.Size()));
    }
    item.SetVersionMadeBy(static_cast<uint16_t>((item.VersionMadeBy() & 0xFF00) | 20));
}

// Copies the source in 1024-byte pieces, computing the CRC-32 and reporting
// the share done, rounded, whenever it changes; a final 100 always follows.
void StoreItemData(TAbZipArchive& archive, TAbZipItem& item, TStream& outStream, TStream& inStream) {
    item.SetCompressionMethod(0);
    uint32_t crc = Crc32Start;
    const int64_t total = inStream.Size();
    int64_t done = 0;
    int lastPercent = 0;
    bool aborted = false;
    uint8_t piece[kStorePiece];
    while (!aborted) {
        const int32_t got = inStream.Read(piece, kStorePiece);
        if (got <= 0) break;
        if (archive.OnProgress) {
            done += got;
            const int percent = total > 0 ? static_cast<int>((done * 100 + total / 2) / total) : 100;
            if (percent != lastPercent) {
                lastPercent = percent;
                bool abort = false;
                archive.OnProgress(static_cast<uint8_t>(percent), abort);
                aborted = abort;
            }
        }
        crc = UpdateCrc32(crc, piece, static_cast<size_t>(got));
        outStream.WriteBuffer(piece, got);
    }
    item.SetChecksum(~crc);
    if (lastPercent < 100 && archive.OnProgress) {
        bool abort = false;
        archive.OnProgress(100, abort);
    }
    if (aborted) throw EAbUserAbort();
}

void DeflateItemData(TAbZipArchive& archive, TAbZipItem& item, TStream& outStream, TStream& inStream) {
    item.SetCompressionMethod(8);
    TAbDeflateHelper helper;
    if (!archive.Password.empty()) helper.Passphrase = archive.Password;
    helper.SourceSize = static_cast<int32_t>(inStream.Size());
    helper.SetOption('0');
    uint16_t flags = item.GeneralPurposeBitFlag();
    switch (archive.DeflationOption) {
        case doNormal: helper.SetOption('n'); break;
        case doMaximum: helper.SetOption('x'); flags |= 2; break;
        case doFast: helper.SetOption('f'); flags |= 4; break;
        case doSuperFast: helper.SetOption('s'); flags |= 6; break;
        case doInvalid: break;
    }
    item.SetGeneralPurposeBitFlag(flags);
    helper.ProgressHandler = [&archive](int percent) { archive.CheckEngineProgress(static_cast<uint8_t>(percent)); };
    helper.EncryptionCheckValue = static_cast<int32_t>(static_cast<uint32_t>(item.DosTime()) << 16);
    item.SetChecksum(Deflate(inStream, outStream, &helper));
}

void SetVersionNeeded(TAbZipArchive& archive, TAbZipItem& item) {
    item.SetVersionNeededToExtract(item.CompressionMethod() == 8 ? 20 : 10);
    if (!archive.Password.empty()) item.SetGeneralPurposeBitFlag(item.GeneralPurposeBitFlag() | 1 | 8);
}

}  // namespace tavzip
