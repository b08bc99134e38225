/*
 * Converts text between UTF-8 and UTF-16 with the Win32 conversion calls, and returns two texts
 * from the system as UTF-8: the running executable's path and a system error's message. Each
 * conversion calls twice: first to learn the size, then to fill a string of exactly that size.
 */
#include "platform/windows_api.h"

namespace tavzip {

std::wstring WideOf(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    // With no output buffer, the call returns the number of UTF-16 units needed. The string is
    // sized to that number, so the second call fills it with no terminator left over.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string Utf8Of(const wchar_t* wide, size_t length) {
    if (length == 0) return std::string();
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::string Utf8Of(const std::wstring& wide) { return Utf8Of(wide.data(), wide.size()); }

std::string ModuleFileName() {
    // The first try is MAX_PATH units. A result as large as the buffer means the path was cut
    // short, so the size doubles and the call repeats: 260, then 520, then 1040 units.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A return of 0 means the call failed; the caller gets an empty path.
        if (n == 0) return std::string();
        if (n < buffer.size()) return Utf8Of(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::string SystemErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, so it is released with
    // LocalFree. A code with no known message gets "System error N.".
    std::string text = length ? Utf8Of(buffer, length) : "System error " + std::to_string(code) + ".";
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace tavzip
