// Small path rules of the main window: archive names, trailing backslashes
// and the SCIS ID's place in a file name.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace tavzip {

// Whether a directory entry is an archive of this program: the upper-cased
// name begins with "TAV", ends in ".ZIP", has ten decimal digits just before
// ".ZIP" (so at least 17 characters), and the entry is not a directory.
// The hyphen and the SCIS ID are not tested; lower-case names qualify.
bool IsArchiveName(const TSearchRec& entry);

// "" stays ""; "D:" becomes "D:\"; other paths shorter than three
// characters stay; longer ones get a backslash unless they end in one.
std::string EnsureBackslash(const std::string& path);

// The archive's file name: "TAV" + scisId + "-" + yymmdd + hhmm + ".ZIP".
std::string ArchiveFileName(const std::string& scisId, int year, int month, int day, int hour, int minute);

// Empty when scisId may stand in a Windows file name; otherwise the error
// message that refuses it. Refused: \ / : * ? " < > | and control
// characters (below 32), so an ID can never lead the archive out of the
// program's folder.
std::string ScisIdProblem(const std::string& scisId);

// The file name part of a path (after the last "\" or ":").
std::string ExtractFileName(const std::string& path);

}  // namespace tavzip
