// The Windows API for the Win32 host sides of this layer, and the text
// conversions at its wide functions. Included only by code that is built for
// Windows alone: the NAME_win32.cpp files of this layer, the Win32 windows
// (src/gui_win32, headers included) and their tests. Portable code never
// includes it.
//
// <windows.h> defines macros such as DeleteFile and CopyFile that would
// rename this layer's own functions of the same names; they are removed
// here, so the Win32 sides call the wide functions by their full names.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef CopyFile
#undef DeleteFile
#undef GetCurrentDirectory
#undef GetDiskFreeSpace
#undef GetDiskFreeSpaceEx
#undef GetDriveType
#undef GetTempFileName
#undef GetTempPath

#include <string>

namespace tavzip {

// UTF-8 inside the program, UTF-16 at the system's wide functions. Invalid
// UTF-8 becomes U+FFFD, so a name never silently turns into another one.
std::wstring WideOf(const std::string& utf8);
std::string Utf8Of(const std::wstring& wide);
std::string Utf8Of(const wchar_t* wide, size_t length);

// The full path of the running executable (GetModuleFileNameW); empty
// when the system cannot tell.
std::string ModuleFileName();

// The system's text for an error number (FormatMessageW), without the line
// end it carries.
std::string SystemErrorText(DWORD code);

}  // namespace tavzip
