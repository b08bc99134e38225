// The console of a Windows program: the arguments from the wide command
// line, and standard streams that write UTF-16 to a console and UTF-8
// bytes to anything else.

#include "platform/console_io.h"

#include "platform/windows_api.h"  // before the shell's header, which needs it

#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <ostream>
#include <streambuf>

namespace tavzip {

namespace {

// Collects UTF-8 text and hands it to one standard handle when flushed. A
// console gets it through WriteConsoleW, whole characters only (a sequence
// cut by the buffer's end waits for its rest); a pipe or a file gets the
// bytes.
class TConsoleBuffer : public std::streambuf {
public:
    explicit TConsoleBuffer(DWORD which) : which_(which) {}
    ~TConsoleBuffer() override { Flush(true); }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        pending_ += traits_type::to_char_type(c);
        if (pending_.size() >= 4096) Flush(false);
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<size_t>(count));
        if (pending_.size() >= 4096) Flush(false);
        return count;
    }
    int sync() override { return Flush(true) ? 0 : -1; }

private:
    // Length of pending_ that ends on a whole UTF-8 sequence.
    size_t WholeLength() const {
        size_t end = pending_.size();
        size_t back = 0;
        while (back < 3 && back < end && (static_cast<unsigned char>(pending_[end - 1 - back]) & 0xC0) == 0x80) ++back;
        if (back < end) {
            const auto lead = static_cast<unsigned char>(pending_[end - 1 - back]);
            const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (need > back + 1) return end - 1 - back;  // the sequence is not complete yet
        }
        return end;
    }

    bool Flush(bool all) {
        if (pending_.empty()) return true;
        HANDLE handle = GetStdHandle(which_);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
            pending_.clear();
            return true;
        }
        const size_t length = all ? pending_.size() : WholeLength();
        bool ok = true;
        DWORD mode = 0;
        if (GetConsoleMode(handle, &mode)) {
            const std::wstring wide = WideOf(pending_.substr(0, length));
            size_t done = 0;
            while (ok && done < wide.size()) {
                DWORD written = 0;
                const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
                ok = WriteConsoleW(handle, wide.data() + done, chunk, &written, nullptr) && written > 0;
                done += written;
            }
        } else {
            size_t done = 0;
            while (ok && done < length) {
                DWORD written = 0;
                ok = WriteFile(handle, pending_.data() + done, static_cast<DWORD>(length - done), &written, nullptr) &&
                     written > 0;
                done += written;
            }
        }
        pending_.erase(0, length);
        return ok;
    }

    DWORD which_;
    std::string pending_;
};

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(Utf8Of(wide[i], wcslen(wide[i])));
    LocalFree(wide);
    return arguments;
}

const char* FolderArgumentHelp() { return "FOLDER is a folder path (E:\\Copies, C:\\Pelmark)."; }

std::ostream& ConsoleOut() {
    static TConsoleBuffer buffer(STD_OUTPUT_HANDLE);
    static std::ostream stream(&buffer);
    return stream;
}

std::ostream& ConsoleErr() {
    static TConsoleBuffer buffer(STD_ERROR_HANDLE);
    static std::ostream stream(&buffer);
    stream.setf(std::ios::unitbuf);  // errors show at once, as std::cerr's do
    return stream;
}

}  // namespace tavzip
