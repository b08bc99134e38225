// Console prompt: the console's own input and output (CONIN$, CONOUT$), so
// that standard input and output stay free for data. Echo is turned off in
// the input mode for secret answers and the previous mode always restored.
// The answer is read as UTF-16 and handed on as UTF-8.
#include "platform/terminal_prompt.h"

#include "platform/console_io.h"
#include "platform/terminal_line.h"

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
    const std::optional<std::wstring> line = ReadLineWith<wchar_t>([input](wchar_t& c) {
        DWORD n = 0;
        return ReadConsoleW(input, &c, 1, &n, nullptr) && n != 0;
    });
    if (!line) return std::nullopt;
    return Utf8Of(*line);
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
    return ReadLineWith<char>([input](char& c) {
        DWORD n = 0;
        return ReadFile(input, &c, 1, &n, nullptr) && n != 0;
    });
}

}  // namespace tavzip
