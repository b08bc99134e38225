// Terminal prompt: opens /dev/tty, turns echo off with termios for secret
// answers and always restores the previous settings, also when reading
// fails. The answer is read byte by byte so that nothing beyond the line is
// consumed.

#include "platform/terminal_prompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

namespace tavzip {

namespace {

std::optional<std::string> ReadLineFrom(int fd) {
    std::string line;
    bool any = false;
    for (;;) {
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        any = true;
        if (c == '\n') break;
        line += c;
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::optional<std::string> PromptOnTerminal(const std::string& prompt, bool echo) {
    const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    (void)!write(fd, prompt.data(), prompt.size());
    termios saved{};
    const bool canHide = !echo && tcgetattr(fd, &saved) == 0;
    if (canHide) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
        quiet.c_lflag |= ICANON;
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    std::optional<std::string> answer = ReadLineFrom(fd);
    if (canHide) {
        tcsetattr(fd, TCSAFLUSH, &saved);
        (void)!write(fd, "\n", 1);
    }
    close(fd);
    return answer;
}

std::optional<std::string> ReadStandardInputLine() {
    std::cout.flush();
    return ReadLineFrom(STDIN_FILENO);
}

}  // namespace tavzip
