// Shell open through ShellExecuteW, whose result is the number the
// program's messages expect: above 32 is success, 0 to 32 an error.
// The default opener stands for the shell's own association; any other
// opener names a program that the shell starts with the document as its
// one parameter. The shell returns once the handler has started, so there
// is nothing to wait for.
#include "platform/shell_open.h"

#include "platform/windows_api.h"

#include <objbase.h>
#include <shellapi.h>

namespace tavzip {

namespace {

// The document as one command-line parameter: quoted, with the backslashes
// before a quote and the quotes themselves escaped.
std::wstring QuotedParameter(const std::wstring& text) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
        else out.append(backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

}  // namespace

int ShellOpenDocument(const std::string& document, const std::string& opener, int /*waitMilliseconds*/) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    HINSTANCE result;
    if (opener.empty() || opener == "xdg-open") {
        result = ShellExecuteW(nullptr, L"open", WideOf(document).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } else {
        result = ShellExecuteW(nullptr, L"open", WideOf(opener).c_str(), QuotedParameter(WideOf(document)).c_str(),
                               nullptr, SW_SHOWNORMAL);
    }
    const auto code = reinterpret_cast<intptr_t>(result);
    return code > 32 ? kShellOpenSucceeded : static_cast<int>(code);
}

}  // namespace tavzip
