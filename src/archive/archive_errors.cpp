// The archive messages by code and the exceptions that carry them (design
// notes in archive_errors.h).
#include "archive/archive_errors.h"

#include <typeinfo>
#include <unordered_map>

namespace tavzip {

namespace {

// The code-to-text table. Codes 1 to 38 and 200 to 206 map to templates in which "%d" and "%s"
// mark where values go; FormatArchiveText fills them in.
const std::unordered_map<int32_t, const char*>& MessageTable() {
    // A function-local static, so the map is built once, on the first lookup, and lives for the
    // rest of the program.
    static const std::unordered_map<int32_t, const char*> table = {
        {1, "Cannot extract file - newer version required"},
        {2, "Cannot extract file - unsupported compression method"},
        {3, "Cannot extract file - no extraction support provided"},
        {4, "Cannot extract file - invalid password"},
        {5, "Cannot insert file - no insertion support provided"},
        {6, "Invalid Reduce Factor"},
        {7, "Cannot insert file - duplicates stored name"},
        {8, "Cannot insert file - unsupported compression method"},
        {9, "Process aborted by user"},
        {10, "Archive is busy - cannot process new requests"},
        {11, "Insert floppy"},
        {12, "Insert the last disk in the spanned disk set"},
        {13, "Spanned archives must be opened as file streams"},
        {14, "Insert disk number %d of the spanned disk set"},
        {15, "Cannot update an existing spanned disk set"},
        {16, "Cannot make a self-extracting spanned disk set"},
        {17, "Insert a blank floppy disk"},
        {18, "Stream write error"},
        {19, "Directory does not exist"},
        {20, "Cannot inflate block"},
        {21, "Invalid Stream"},
        {22, "Error truncating Zip File"},
        {23, "Failed CRC Check"},
        {24, "Stub must be an executable"},
        {25, "File not found"},
        {26, "Invalid Local File Header entry"},
        {27, "Archive does not exist - Filename is blank"},
        {28, "Invalid file - not a PKZip file"},
        {29, "Error reading archive"},
        {30, "Invalid archive item index"},
        {31, "Invalid archive size threshold"},
        {32, "Specify spanned image file # "},
        {33, "Specify the last file name in the spanned image set"},
        {34, "Image file name"},
        {35, "Unhandled Archive Type"},
        {36, "Spanning not supported by this Archive type"},
        {37, "Insert span number %d of the spanned file set"},
        {38, "Error creating Log File"},
        {200, "VMS: request to read too many bytes [%d]"},
        {201, "VMS: invalid origin %d, should be 0, 1, 2"},
        {202, "VMS: Cannot open swap file %s"},
        {203, "VMS: Failed to seek in swap file %s"},
        {204, "VMS: Failed to read %d bytes from swap file %s"},
        {205, "VMS: Failed to write %d bytes to swap file %s"},
        {206, "VMS: request to write too many bytes [%d]"},
    };
    // Returns a reference to the static map, so the const char* texts it holds never dangle.
    return table;
}

// Looks up the template for code and fills its placeholders in order. The default empty second
// value suits templates with a single placeholder. A code missing from the table gives an empty
// template, so the result is "".
std::string Coded(int32_t code, const std::string& first, const std::string& second = "") {
    return FormatArchiveText(ArchiveText(code), first, second);
}

}  // namespace

// Copies the stored C string into a std::string. ArchiveText(21) gives "Invalid Stream", and a
// code such as 39 that the table lacks gives "".
std::string ArchiveText(int32_t code) {
    const auto& table = MessageTable();
    const auto it = table.find(code);
    return it == table.end() ? std::string() : std::string(it->second);
}

std::string FormatArchiveText(const std::string& format, const std::string& first, const std::string& second) {
    std::string out;
    // Placeholders take values by position: the first "%d" or "%s" takes first, the next takes
    // second.
    const std::string* values[] = {&first, &second};
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // A '%' as the very last character has no kind after it, so it falls through and is copied
        // literally.
        if (format[i] == '%' && i + 1 < format.size()) {
            const char kind = format[i + 1];
            // "%%" writes one percent sign, skips both characters and uses no value.
            if (kind == '%') {
                out += '%';
                ++i;
                continue;
            }
            // "%d" and "%s" both insert the value string as it is, so callers pass numbers already
            // turned into decimal text. Once two values are used, any later placeholder is copied
            // unchanged. For example, "Failed to read %d bytes from swap file %s" with "512" and
            // "a.swp" gives "Failed to read 512 bytes from swap file a.swp".
            if ((kind == 'd' || kind == 's') && next < 2) {
                out += *values[next++];
                ++i;
                continue;
            }
        }
        // Any other character, including a '%' followed by some other letter, is copied unchanged.
        out += format[i];
    }
    return out;
}

// Carries code 21. The full message is the "Invalid Stream" text, CR LF, then the inner message,
// and the inner class and message are also kept apart for callers.
EAbBadStream::EAbBadStream(const std::string& innerClassName, const std::string& innerMessage)
    : EAbException(ArchiveText(AbBadStreamType) + "\r\n" + innerMessage, AbBadStreamType),
      innerClass_(innerClassName),
      innerMessage_(innerMessage) {}

// std::exception is polymorphic, so typeid yields the caught object's dynamic type; the name text
// itself is implementation-defined.
EAbBadStream::EAbBadStream(const std::exception& inner) : EAbBadStream(typeid(inner).name(), inner.what()) {}

// The origin is turned into decimal text for the template's single "%d".
EAbVMSInvalidOrigin::EAbVMSInvalidOrigin(int32_t origin)
    : EAbZipException(Coded(AbVMSInvalidOrigin, std::to_string(origin)), AbVMSInvalidOrigin) {}

// The file name fills the template's single "%s".
EAbVMSErrorOpenSwap::EAbVMSErrorOpenSwap(const std::string& fileName)
    : EAbZipException(Coded(AbVMSErrorOpenSwap, fileName), AbVMSErrorOpenSwap) {}

EAbVMSSeekFail::EAbVMSSeekFail(const std::string& fileName)
    : EAbZipException(Coded(AbVMSSeekFail, fileName), AbVMSSeekFail) {}

// The count must come first and the file name second, because the template uses "%d" before "%s"
// and values are taken in order.
EAbVMSReadFail::EAbVMSReadFail(int32_t count, const std::string& fileName)
    : EAbZipException(Coded(AbVMSReadFail, std::to_string(count), fileName), AbVMSReadFail) {}

// Same order as the read failure: the count for "%d", then the file name for "%s".
EAbVMSWriteFail::EAbVMSWriteFail(int32_t count, const std::string& fileName)
    : EAbZipException(Coded(AbVMSWriteFail, std::to_string(count), fileName), AbVMSWriteFail) {}

}  // namespace tavzip
