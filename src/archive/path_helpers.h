// Small path and file helpers shared by the archive model, the zip reader,
// the save procedure and the paged swap stream: classifying and taking apart
// paths, finding files by wildcard masks, asking about drives, forming
// temporary file names and turning counts into progress percentages.
//
// Paths use "\" as separator and may start with a drive letter and ":" or
// with a UNC prefix "\\". None of these raise except ShortPathOf.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavzip {

// 2 (absolute) when p contains "\\" or ":", else 1 (relative) when it
// contains "\" or "/", else 0 (a bare name).
int PathKind(const std::string& p);

// p + "\" unless p is empty or ends in NUL, ":" or "\".
std::string WithTrailingBackslash(const std::string& p);

// p without its drive ("C:\") or UNC server and share ("\\server\share\");
// "/" becomes "\".
std::string RemoveDrivePart(const std::string& p);

// p without any leading "..\" pieces.
std::string StripLeadingDots(const std::string& p);

// p with every element replaced by its 8.3 short name (this host has none, so
// the long names stand). Raises EAbException "Path not found" for a missing
// folder and EAbFileNotFound for a missing file.
std::string ShortPathOf(const std::string& p);

// Whether p is an existing folder; false for any wildcard.
bool FolderExists(const std::string& p);

// Appends to list the full names of the entries matching mask's file-name part
// in mask's folder (attribute mask as the directory search takes it), and with
// recurse those of every subfolder too.
void FindMatchingFiles(const std::string& mask, int32_t attributes, std::vector<std::string>& list, bool recurse);
// The same for several masks separated by ";" (each trimmed), in order.
void FindMatchingFilesMulti(const std::string& masks, int32_t attributes, std::vector<std::string>& list,
                            bool recurse);

// "*" any run of characters, "?" one character, anything else itself; the
// whole name must be consumed. "*" and "*.*" match every non-empty name; an
// empty name matches only an empty pattern. Linear in practice: a failed "*"
// resumes from the last star only, never backtracking further.
bool WildcardMatch(const std::string& name, const std::string& pattern);

// Whether the drive that path names is removable; false without a drive.
bool DriveIsRemovable(const std::string& path);

// Free bytes on path's drive, capped at 2147483647; -1 when unknown or when
// path is not absolute. The drive's type chooses the query, which measures
// the file system of the folder holding path (a folder of the drive may
// hold another file system than its root).
int32_t DriveFreeSpace(const std::string& path);

// A temporary file name beginning with "VMS" in folder (or in the system's
// temporary folder when folder does not exist). With create a new empty file
// of a unique name is made; without, the name for the number 1 is formed.
std::string MakeTempName(const std::string& folder, bool create);
// The folder temporary files go to: folder when it exists, else the
// system's temporary folder.
std::string TempFolderFor(const std::string& folder);

// part of total in percent, one byte 0..100; large values are scaled down by
// 256 first so the product cannot overflow.
uint8_t Percentage(int32_t part, int32_t total);

}  // namespace tavzip
