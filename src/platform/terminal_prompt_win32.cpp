// Console prompt: the console's own input and output (CONIN$, CONOUT$), so
// that standard input and output stay free for data. Echo is turned off in
// the input mode for secret answers and the previous mode always restored.
// The answer is read as UTF-16 and handed on as UTF-8.
#include "platform/terminal_prompt.h"

#include "platform/console_io.h"

#include <iostream>

#include "platform/windows_api.h"

namespace tavzip {

namespace {

class THandle {
public:
    explicit THandle(HANDLE handle) : handle_(handle) {}
    ~THandle() {
        if (Valid()) CloseHandle(handle_);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

HANDLE OpenConsole(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

std::optional<std::string> ReadConsoleLine(HANDLE input) {
    std::wstring line;
    bool any = false;
    for (;;) {
        wchar_t c = 0;
        DWORD n = 0;
        if (!ReadConsoleW(input, &c, 1, &n, nullptr) || n == 0) break;
        any = true;
        if (c == L'\n') break;
        line += c;
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    return Utf8Of(line);
}

}  // namespace

std::optional<std::string> PromptOnTerminal(const std::string& prompt, bool echo) {
    THandle input(OpenConsole(L"CONIN$"));
    THandle output(OpenConsole(L"CONOUT$"));
    if (!input.Valid() || !output.Valid()) return std::nullopt;
    DWORD saved = 0;
    if (!GetConsoleMode(input.Get(), &saved)) return std::nullopt;
    const std::wstring text = WideOf(prompt);
    DWORD written = 0;
    WriteConsoleW(output.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    const bool hide = !echo;
    if (hide) SetConsoleMode(input.Get(), (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
    std::optional<std::string> answer = ReadConsoleLine(input.Get());
    if (hide) {
        SetConsoleMode(input.Get(), saved);
        WriteConsoleW(output.Get(), L"\r\n", 2, &written, nullptr);
    }
    return answer;
}

std::optional<std::string> ReadStandardInputLine() {
    ConsoleOut().flush();  // a prompt written before shows first
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == INVALID_HANDLE_VALUE || input == nullptr) return std::nullopt;
    std::string line;
    bool any = false;
    for (;;) {
        char c = 0;
        DWORD n = 0;
        if (!ReadFile(input, &c, 1, &n, nullptr) || n == 0) break;
        any = true;
        if (c == '\n') break;
        line += c;
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace tavzip
