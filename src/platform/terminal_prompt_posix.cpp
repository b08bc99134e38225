// Terminal prompt: opens /dev/tty, turns echo off with termios for secret
// answers and always restores the previous settings, also when reading
// fails. The answer is read byte by byte so that nothing beyond the line is
// consumed.
//
// While echo is off, SIGINT, SIGTERM and SIGTSTP (Ctrl-C, kill, Ctrl-Z)
// first give the terminal its settings back and then take their usual
// course; if the process lives on (continued after a stop, or a handler of
// the caller's returned), the prompt hides the input again.

#include "platform/terminal_prompt.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "platform/terminal_line.h"

namespace tavzip {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGTSTP};

// The state the signal handler needs; set only while echo is off. One
// prompt at a time: a terminal has one line being typed.
int hiddenFd = -1;
termios shownSettings{};
termios hiddenSettings{};
struct sigaction previousActions[3];

int SignalIndex(int signal) {
    for (int i = 0; i < 3; ++i)
        if (kSignals[i] == signal) return i;
    return -1;
}

void InstallHandler(int signal);

// Async-signal-safe: tcsetattr, sigaction, sigprocmask and raise only.
void RestoreTerminalAndPassOn(int signal) {
    const int savedErrno = errno;
    tcsetattr(hiddenFd, TCSANOW, &shownSettings);
    const int index = SignalIndex(signal);
    sigaction(signal, &previousActions[index], nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);  // ends or stops the process, or runs the caller's handler
    // Still here: continued after a stop, or the signal was handled.
    InstallHandler(signal);
    tcsetattr(hiddenFd, TCSANOW, &hiddenSettings);
    errno = savedErrno;
}

void InstallHandler(int signal) {
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndPassOn;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: the read loop retries on EINTR
    sigaction(signal, &action, nullptr);
}

// Keeps echo off on fd for its lifetime, with the signal handlers above.
class THiddenInput {
public:
    THiddenInput(int fd, const termios& shown) {
        shownSettings = shown;
        hiddenSettings = shown;
        hiddenSettings.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
        hiddenSettings.c_lflag |= ICANON;
        hiddenFd = fd;
        for (int i = 0; i < 3; ++i) {
            sigaction(kSignals[i], nullptr, &previousActions[i]);
            if (previousActions[i].sa_handler != SIG_IGN) InstallHandler(kSignals[i]);
        }
        tcsetattr(fd, TCSAFLUSH, &hiddenSettings);
    }
    ~THiddenInput() {
        tcsetattr(hiddenFd, TCSAFLUSH, &shownSettings);
        for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previousActions[i], nullptr);
        hiddenFd = -1;
    }
    THiddenInput(const THiddenInput&) = delete;
    THiddenInput& operator=(const THiddenInput&) = delete;
};

std::optional<std::string> ReadLineFrom(int fd) {
    return ReadLineWith<char>([fd](char& c) {
        for (;;) {
            const ssize_t n = read(fd, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            return n > 0;
        }
    });
}

}  // namespace

std::optional<std::string> PromptOnTerminal(const std::string& prompt, bool echo) {
    const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    (void)!write(fd, prompt.data(), prompt.size());
    termios saved{};
    const bool canHide = !echo && tcgetattr(fd, &saved) == 0;
    std::optional<std::string> answer;
    if (canHide) {
        {
            THiddenInput hidden(fd, saved);
            answer = ReadLineFrom(fd);
        }
        (void)!write(fd, "\n", 1);
    } else {
        answer = ReadLineFrom(fd);
    }
    close(fd);
    return answer;
}

std::optional<std::string> ReadStandardInputLine() {
    std::cout.flush();
    return ReadLineFrom(STDIN_FILENO);
}

}  // namespace tavzip
