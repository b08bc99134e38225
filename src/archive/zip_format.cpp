// Reading and writing the zip records, and finding the end record (design
// notes in zip_format.h).
#include "archive/zip_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/archive_errors.h"
#include "archive/span_stream.h"

namespace tavzip {

namespace {

// All fields are little-endian: bytes 0x34 0x12 read as 0x1234.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads up to count bytes into a zeroed buffer: a short stream leaves zeros.
// Returns whether all count bytes arrived.
bool ReadFixed(TStream& stream, uint8_t* buffer, int32_t count) {
    std::memset(buffer, 0, static_cast<size_t>(count));
    int32_t done = 0;
    while (done < count) {
        const int32_t n = stream.Read(buffer + done, count - done);
        // A read of zero or fewer bytes ends the loop, so the untouched tail stays zero and the
        // result is false.
        if (n <= 0) break;
        done += n;
    }
    return done == count;
}

// Reads a length-counted variable part; a part cut short is not a zip.
std::string ReadVariable(TStream& stream, uint16_t length) {
    // A length of 0 returns an empty string without reading.
    std::string bytes(length, '\0');
    int32_t done = 0;
    while (done < length) {
        const int32_t n = stream.Read(bytes.data() + done, length - done);
        if (n <= 0) throw EAbZipInvalid();
        done += n;
    }
    return bytes;
}

void WriteVariable(TStream& stream, const std::string& bytes) {
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Strings longer than a 16-bit length field cannot be stored.
std::string Clip16(const std::string& s) { return s.size() > 0xFFFF ? s.substr(0, 0xFFFF) : s; }

}  // namespace

void TAbZipFileHeader::SetFileName(const std::string& name) { fileName_ = Clip16(name); }
void TAbZipFileHeader::SetExtraField(const std::string& extra) { extraField_ = Clip16(extra); }
void TAbZipDirectoryFileHeader::SetFileComment(const std::string& comment) { fileComment_ = Clip16(comment); }
void TAbZipDirectoryFileFooter::SetZipfileComment(const std::string& comment) { comment_ = Clip16(comment); }

// Every fixed field is assigned before the check, so a rejected header keeps the decoded values.
void TAbZipFileHeader::LoadFromStream(TStream& stream) {
    uint8_t b[AbZipLocalHeaderFixedSize];
    const bool whole = ReadFixed(stream, b, sizeof b);
    Signature = Get32(b);
    VersionNeededToExtract = Get16(b + 4);
    GeneralPurposeBitFlag = Get16(b + 6);
    compressionMethod_ = Get16(b + 8);
    LastModFileTime = Get16(b + 10);
    LastModFileDate = Get16(b + 12);
    CRC32 = Get32(b + 14);
    CompressedSize = Get32(b + 18);
    UncompressedSize = Get32(b + 22);
    if (!IsValid() || !whole) throw EAbZipInvalid();
    const uint16_t nameLength = Get16(b + 26);
    const uint16_t extraLength = Get16(b + 28);
    // The name and extra field follow the fixed part directly, in that order.
    fileName_ = ReadVariable(stream, nameLength);
    extraField_ = ReadVariable(stream, extraLength);
}

void TAbZipFileHeader::SaveToStream(TStream& stream) const {
    uint8_t b[AbZipLocalHeaderFixedSize];
    // validSignature_ is written in place of the loaded Signature, so a saved header always
    // carries the class's own signature.
    Put32(b, validSignature_);
    Put16(b + 4, VersionNeededToExtract);
    Put16(b + 6, GeneralPurposeBitFlag);
    // Only the low 7 bits of the method are stored: 0x88 is written as 8.
    Put16(b + 8, static_cast<uint16_t>(compressionMethod_ & 0x7F));
    Put16(b + 10, LastModFileTime);
    Put16(b + 12, LastModFileDate);
    Put32(b + 14, CRC32);
    Put32(b + 18, CompressedSize);
    Put32(b + 22, UncompressedSize);
    Put16(b + 26, FileNameLength());
    Put16(b + 28, ExtraFieldLength());
    stream.WriteBuffer(b, sizeof b);
    WriteVariable(stream, fileName_);
    WriteVariable(stream, extraField_);
}

void TAbZipLocalFileHeader::LoadFromStream(TStream& stream) { TAbZipFileHeader::LoadFromStream(stream); }
void TAbZipLocalFileHeader::SaveToStream(TStream& stream) const { TAbZipFileHeader::SaveToStream(stream); }

void TAbZipDirectoryFileHeader::LoadFromStream(TStream& stream) {
    uint8_t b[AbZipDirectoryHeaderFixedSize];
    const bool whole = ReadFixed(stream, b, sizeof b);
    Signature = Get32(b);
    VersionMadeBy = Get16(b + 4);
    VersionNeededToExtract = Get16(b + 6);
    GeneralPurposeBitFlag = Get16(b + 8);
    compressionMethod_ = Get16(b + 10);
    LastModFileTime = Get16(b + 12);
    LastModFileDate = Get16(b + 14);
    CRC32 = Get32(b + 16);
    CompressedSize = Get32(b + 20);
    UncompressedSize = Get32(b + 24);
    const uint16_t nameLength = Get16(b + 28);
    const uint16_t extraLength = Get16(b + 30);
    const uint16_t commentLength = Get16(b + 32);
    DiskNumberStart = Get16(b + 34);
    InternalFileAttributes = Get16(b + 36);
    ExternalFileAttributes = Get32(b + 38);
    RelativeOffset = Get32(b + 42);
    if (!IsValid() || !whole) throw EAbZipInvalid();
    // The name length is checked before any variable part is read, so an overlong name is never
    // read; the extra field and comment are bounded only by their 16-bit lengths.
    if (nameLength > AbMaxStoredNameLength)
        throw EAbException("Stored name longer than 263 characters in the archive directory");
    fileName_ = ReadVariable(stream, nameLength);
    extraField_ = ReadVariable(stream, extraLength);
    fileComment_ = ReadVariable(stream, commentLength);
}

void TAbZipDirectoryFileHeader::SaveToStream(TStream& stream) const {
    uint8_t b[AbZipDirectoryHeaderFixedSize];
    Put32(b, validSignature_);
    Put16(b + 4, VersionMadeBy);
    Put16(b + 6, VersionNeededToExtract);
    Put16(b + 8, GeneralPurposeBitFlag);
    Put16(b + 10, static_cast<uint16_t>(compressionMethod_ & 0x7F));
    Put16(b + 12, LastModFileTime);
    Put16(b + 14, LastModFileDate);
    Put32(b + 16, CRC32);
    Put32(b + 20, CompressedSize);
    Put32(b + 24, UncompressedSize);
    Put16(b + 28, FileNameLength());
    Put16(b + 30, ExtraFieldLength());
    Put16(b + 32, static_cast<uint16_t>(fileComment_.size()));
    Put16(b + 34, DiskNumberStart);
    Put16(b + 36, InternalFileAttributes);
    Put32(b + 38, ExternalFileAttributes);
    Put32(b + 42, RelativeOffset);
    stream.WriteBuffer(b, sizeof b);
    WriteVariable(stream, fileName_);
    WriteVariable(stream, extraField_);
    WriteVariable(stream, fileComment_);
}

void TAbZipDirectoryFileFooter::LoadFromStream(TStream& stream) {
    uint8_t b[AbZipEndRecordSize];
    const bool whole = ReadFixed(stream, b, sizeof b);
    Signature = Get32(b);
    DiskNumber = Get16(b + 4);
    StartDiskNumber = Get16(b + 6);
    EntriesOnDisk = Get16(b + 8);
    TotalEntries = Get16(b + 10);
    DirectorySize = Get32(b + 12);
    DirectoryOffset = Get32(b + 16);
    // The comment length at offset 20 is used only after the record passes the check.
    if (!IsValid() || !whole) throw EAbZipInvalid();
    comment_ = ReadVariable(stream, Get16(b + 20));
}

void TAbZipDirectoryFileFooter::SaveToStream(TStream& stream) const {
    uint8_t b[AbZipEndRecordSize];
    Put32(b, AbZipEndCentralDirectorySignature);
    Put16(b + 4, DiskNumber);
    Put16(b + 6, StartDiskNumber);
    Put16(b + 8, EntriesOnDisk);
    Put16(b + 10, TotalEntries);
    Put32(b + 12, DirectorySize);
    Put32(b + 16, DirectoryOffset);
    Put16(b + 20, static_cast<uint16_t>(comment_.size()));
    stream.WriteBuffer(b, sizeof b);
    WriteVariable(stream, comment_);
}

// Twelve bytes with no signature: CRC, compressed size, then uncompressed size.
void TAbZipDataDescriptor::SaveToStream(TStream& stream) const {
    uint8_t b[12];
    Put32(b, CRC32);
    Put32(b + 4, CompressedSize);
    Put32(b + 8, UncompressedSize);
    stream.WriteBuffer(b, sizeof b);
}

// Reads [start, end) of the stream into window; returns the bytes read.
static int32_t ReadWindow(TStream& stream, int64_t start, int64_t end, std::vector<uint8_t>& window) {
    // The window is sized to the full range even when fewer bytes arrive; only the returned count
    // of leading bytes is valid.
    window.resize(static_cast<size_t>(end - start));
    stream.Seek(start, soFromBeginning);
    int32_t done = 0;
    while (done < static_cast<int32_t>(window.size())) {
        const int32_t n = stream.Read(window.data() + done, static_cast<int32_t>(window.size()) - done);
        if (n <= 0) break;
        done += n;
    }
    return done;
}

// Returns the end record's offset, leaving the stream there, or -1 with the position restored. It
// first tests the fixed record as the very last bytes, then searches backwards in growing windows.
int64_t FindEndRecord(TStream& stream) {
    // Windows grow to at most 65536 bytes; a span stream smaller than that caps them at its own
    // size.
    int64_t largest = 65536;
    if (auto* span = dynamic_cast<TAbSpanStream*>(&stream)) {
        span->PassThrough = true;
        const int64_t size = span->Size();
        if (size >= 1 && size <= 65535) largest = size;
    }
    const int64_t remembered = stream.Position();
    const int64_t streamSize = stream.Size();
    auto notFound = [&]() -> int64_t {
        stream.Seek(remembered, soFromBeginning);
        if (auto* span = dynamic_cast<TAbSpanStream*>(&stream)) span->PassThrough = false;
        return -1;
    };

    std::vector<uint8_t> window;
    // An archive without a comment ends exactly with the fixed record, whose comment length is 0;
    // this fast path then needs one read.
    if (streamSize >= AbZipEndRecordSize) {
        const int64_t at = streamSize - AbZipEndRecordSize;
        if (ReadWindow(stream, at, streamSize, window) == AbZipEndRecordSize &&
            Get32(window.data()) == AbZipEndCentralDirectorySignature && Get16(window.data() + 20) == 0) {
            stream.Seek(at, soFromBeginning);
            return at;
        }
    }

    // Windows start at 512 bytes and double up to largest. Each new window ends one byte short of
    // a whole record past the previous start, so a record straddling the boundary is seen whole.
    // Example: size 3000 gives [2488, 3000), then a 1024-byte window ending at 2488 plus the
    // record size minus 1.
    int64_t size = 512;
    int64_t end = streamSize;
    while (true) {
        int64_t start = end - size;
        const bool last = start <= 0;
        if (last) start = 0;
        const int32_t got = ReadWindow(stream, start, end, window);
        if (got < AbZipEndRecordSize) return notFound();
        // Scanning from the last possible start backwards makes the candidate nearest the end win.
        for (int32_t i = got - AbZipEndRecordSize; i >= 0; --i) {
            if (Get32(window.data() + i) != AbZipEndCentralDirectorySignature) continue;
            const int64_t at = start + i;
            // A candidate is accepted only if its comment length fits in the bytes after its fixed
            // part; with 10 such bytes, lengths up to 10 pass and trailing bytes beyond the
            // comment are allowed.
            if (Get16(window.data() + i + 20) <= streamSize - (at + AbZipEndRecordSize)) {
                stream.Seek(at, soFromBeginning);
                return at;
            }
        }
        // A window that reached offset 0 without a match ends the search.
        if (last) return notFound();
        if (size < largest) size = std::min(size * 2, largest);
        end = start + AbZipEndRecordSize - 1;
    }
}

// Returns 2 for either spanned-set signature at the start, 1 when an end record is found and
// loads, and 0 otherwise or on any EAbException; the position is then restored.
int VerifyZip(TStream& stream) {
    const int64_t remembered = stream.Position();
    int result = 0;
    try {
        uint8_t b[4];
        stream.Seek(0, soFromBeginning);
        // A stream shorter than four bytes leaves zeros, which match neither signature.
        ReadFixed(stream, b, 4);
        const uint32_t first = Get32(b);
        if (first == AbZipSpannedSetSignature || first == AbZipPossiblySpannedSignature) {
            result = 2;
        } else if (FindEndRecord(stream) >= 0) {
            TAbZipDirectoryFileFooter footer;
            footer.LoadFromStream(stream);
            result = 1;
        }
    } catch (const EAbException&) {
        result = 0;
    }
    stream.Seek(remembered, soFromBeginning);
    return result;
}

// Returns 3 only when the stream starts with "MZ" or the ELF magic and VerifyZip reports a plain
// zip; a spanned signature at the start cannot pass, because those bytes are not a stub.
int VerifySelfExtracting(TStream& stream) {
    const int64_t remembered = stream.Position();
    uint8_t b[4];
    stream.Seek(0, soFromBeginning);
    ReadFixed(stream, b, 4);
    const bool stub = (b[0] == 0x4D && b[1] == 0x5A) || (b[0] == 0x7F && b[1] == 'E' && b[2] == 'L' && b[3] == 'F');
    const int result = stub && VerifyZip(stream) == 1 ? 3 : 0;
    stream.Seek(remembered, soFromBeginning);
    return result;
}

}  // namespace tavzip
