// Path rules of the main window.

#include "app/path_rules.h"

#include "formats/date_picture.h"
#include "platform/text.h"

namespace tavzip {

bool IsArchiveName(const TSearchRec& entry) {
    const std::string u = UpperCase(entry.Name);
    // compare clips its count at the string's end, so a name shorter than three characters
    // compares unequal and is refused here.
    if (u.compare(0, 3, "TAV") != 0) return false;
    const size_t dot = u.rfind('.');
    // Only the text after the last dot counts, so "TAV1-2612150930.ZIP.BAK" is refused.
    if (dot == std::string::npos || u.substr(dot) != ".ZIP") return false;
    // The ten stamp characters before ".ZIP" must lie after the "TAV" prefix.
    if (u.size() < 3 + kStampFromEnd) return false;
    // The loop checks ten characters, from size-14 up to size-5; for "TAV1-2612150930.ZIP" (19
    // characters) these are indices 5 to 14, "2612150930".
    for (size_t i = u.size() - kStampFromEnd; i < u.size() - 4; ++i)
        if (u[i] < '0' || u[i] > '9') return false;
    return (entry.Attr & (faDirectory | faSymLink | faDevice)) == 0;
}

bool ArchiveNameOfYear(const std::string& fileName, const std::string& yy) {
    // Unlike IsArchiveName, nothing is upper-cased here: "TAV" and yy are compared with the letter
    // case they are given.
    return fileName.size() >= kStampFromEnd && fileName.compare(0, 3, "TAV") == 0 &&
           fileName.compare(fileName.size() - kStampFromEnd, 2, yy) == 0;
}

bool IsTemporaryArchiveName(const TSearchRec& entry) {
    const std::string u = UpperCase(entry.Name);
    // "~TAV" + at least one ID character + "-" + ten digits + ".ZIP".
    if (u.size() < 20 || u.compare(0, 4, "~TAV") != 0 || u.compare(u.size() - 4, 4, ".ZIP") != 0) return false;
    // Counted from the end, the hyphen sits just before the ten digits; in "~TAV1-2612150930.ZIP"
    // (20 characters) it is index 5, and the digits are indices 6 to 15.
    if (u[u.size() - 15] != '-') return false;
    for (size_t i = u.size() - 14; i < u.size() - 4; ++i)
        if (u[i] < '0' || u[i] > '9') return false;
    return (entry.Attr & faDirectory) == 0;
}

std::string EnsureBackslash(const std::string& path) {
    if (path.empty()) return path;
    if (path.size() == 2 && path[1] == ':') return path + "\\";
    if (path.size() < 3) return path;
    return path.back() == '\\' ? path : path + "\\";
}

std::string ArchiveFileName(const std::string& scisId, int year, int month, int day, int hour, int minute) {
    return "TAV" + scisId + "-" + FormatDatePicture("yymmdd", TCalendarDate{year, month, day}, false) +
           FormatTimePicture("hhmm", TTimeOfDay{hour, minute, 0}, false) + ".ZIP";
}

std::string ScisIdProblem(const std::string& scisId) {
    for (unsigned char c : scisId) {
        // Reading through unsigned char keeps bytes of 128 and above positive, so only 0 to 31
        // count as control characters and non-ASCII letters pass.
        if (c < 32 || std::string("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos)
            return "Invalid SCIS ID. It is part of the archive's file name and may not contain "
                   "\\ / : * ? \" < > | or control characters.";
    }
    return {};
}

std::string TemporaryArchiveName(const std::string& archivePath) {
    // A drive colon also ends the folder part: "D:TAV1.ZIP" becomes "D:~TAV1.ZIP", and a bare name
    // becomes "~" plus the name.
    const size_t at = archivePath.find_last_of("\\:");
    const size_t cut = at == std::string::npos ? 0 : at + 1;
    return archivePath.substr(0, cut) + "~" + archivePath.substr(cut);
}

std::string ArchivePathProblem(const std::string& archivePath) {
    constexpr size_t kMaxPath = 259;  // Windows' MAX_PATH less its terminating NUL
    constexpr size_t kMaxName = 255;
    const std::string temporary = TemporaryArchiveName(archivePath);
    // The temporary name is one character longer than the archive's, so a temporary path of at
    // most 259 characters leaves the final path at most 258, which the message reports as kMaxPath
    // - 1.
    if (temporary.size() <= kMaxPath && ExtractFileName(temporary).size() <= kMaxName) return {};
    return "Invalid SCIS ID. It is part of the archive's file name and makes the archive's path longer than " +
           std::to_string(kMaxPath - 1) + " characters.";
}

std::string ExtractFileName(const std::string& path) {
    const size_t at = path.find_last_of("\\:");
    // A path with no "\" or ":" is already a file name and comes back whole.
    return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace tavzip
