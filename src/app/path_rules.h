// Small path rules of the main window: archive names, trailing backslashes
// and the SCIS ID's place in a file name.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace tavzip {

// Whether a directory entry is an archive of this program: the upper-cased
// name begins with "TAV", ends in ".ZIP", has ten decimal digits just before
// ".ZIP" (so at least 17 characters), and the entry is a regular file: not a
// directory, not a link (which would hand out whatever it points to), not a
// pipe or device.
// The hyphen and the SCIS ID are not tested; lower-case names qualify.
bool IsArchiveName(const TSearchRec& entry);

// How far from its end an archive name's date stamp begins: the ten digits
// yymmddhhmm and ".ZIP".
constexpr size_t kStampFromEnd = 14;

// Whether an archive's file name carries a stamp of the two-digit year yy:
// the name begins with "TAV", is long enough to hold a stamp, and the stamp's
// first two characters are yy.
bool ArchiveNameOfYear(const std::string& fileName, const std::string& yy);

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

// The name an archive is built under until it is complete: its path with
// "~" before the file name ("C:\TAVZIP\~TAV123-2612150930.ZIP"), in the same
// folder (so the final rename stays on one drive), still a ".ZIP" (so the
// zipper makes a zip of it), and not an archive for IsArchiveName.
std::string TemporaryArchiveName(const std::string& archivePath);

// Whether a directory entry is an unfinished archive of this program: "~",
// "TAV", an SCIS ID, "-", ten digits and ".ZIP" (letter case aside), and not
// a folder. Only these are removed as left over by an earlier run; another
// name beginning with "~TAV" is none of the program's business.
bool IsTemporaryArchiveName(const TSearchRec& entry);

// The lock file a zip or copy holds in the program's folder while it runs.
inline const std::string kRunLockFileName = "~TAVZIP.LCK";

// Empty when an archive (and its temporary name) at archivePath can be made;
// otherwise the message refusing the SCIS ID: a path may not pass 259
// characters, nor a file name 255, which a long ID can reach.
std::string ArchivePathProblem(const std::string& archivePath);

// The file name part of a path (after the last "\" or ":").
std::string ExtractFileName(const std::string& path);

}  // namespace tavzip
