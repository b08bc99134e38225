// Small path-text routines shared by the host layer and the archive: wildcard
// matching, the folder part of a path and the folding of path components.
#pragma once

#include <string>
#include <vector>

namespace tavzip {

// "*" matches any run of characters (none included), "?" exactly one, every
// other character itself; the whole name must be consumed. Case-sensitive:
// callers upper-case both sides for Windows-style matching.
//
// Two pointers and the position of the last "*": on a mismatch that star
// swallows one more character and matching resumes after it. Earlier stars
// never need revisiting, so the cost is at most length(name) x length(pattern)
// whatever the number of stars.
bool GlobMatch(const std::string& name, const std::string& pattern);

// The folder part of a path with its separator: everything up to and
// including the last "\" or ":"; empty for a bare name.
std::string FolderOf(const std::string& path);

// s with a "\" appended unless it already ends in one or is empty.
std::string WithBackslash(const std::string& s);

// The components of a path separated by "\" or "/", with empty and "."
// components dropped and each ".." removing the component before it (never
// climbing above the first): a\.\b\..\c gives {"a", "c"}.
std::vector<std::string> FoldPathComponents(const std::string& path);

}  // namespace tavzip
