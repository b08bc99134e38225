// Opening a document or web address with the desktop's default handler.
//
// The host's URL opener (xdg-open) is started directly with the address as
// its one argument: no shell stands in between, so no character of the
// address can change what runs. The answer uses the result convention of
// the Windows shell's open operation, which the program's messages expect:
// a value above 32 is success, 0 out of memory, 2 file not found, 3 path not
// found, 5 access denied, 11 bad program format, 31 no program associated.
#pragma once

#include <string>

namespace tavzip {

constexpr int kShellOpenSucceeded = 42;
// Whether a result of ShellOpenDocument (or the Windows shell's open) says
// the document was handed on.
constexpr bool ShellOpenSucceeded(int result) { return result > 32; }
constexpr int kShellErrorOutOfMemory = 0;
constexpr int kShellErrorFileNotFound = 2;
constexpr int kShellErrorPathNotFound = 3;
constexpr int kShellErrorAccessDenied = 5;
constexpr int kShellErrorBadFormat = 11;
constexpr int kShellErrorNoAssociation = 31;

// Opens document with the opener program (looked up on PATH when it holds no
// "/"). Waits up to waitMilliseconds for the opener to finish and maps its
// exit status: 0 -> success, 2 (file does not exist) -> 2, 1 (bad
// arguments) and 3 (no handler found) -> 31, 4 (the handler failed) and a
// signal -> 5. An opener still running after the wait has handed the
// address on and counts as success; it is reaped by a later call.
// Failures to start: ENOENT -> 31 (no opener), EACCES -> 5, ENOEXEC -> 11,
// ENOMEM -> 0.
int ShellOpenDocument(const std::string& document, const std::string& opener = "xdg-open",
                      int waitMilliseconds = 5000);

}  // namespace tavzip
