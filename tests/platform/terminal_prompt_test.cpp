// The password prompt on a real pseudo-terminal: Ctrl-C, kill and Ctrl-Z
// while it waits with echo off give the terminal its echo back; after a
// stop and a continue the input is hidden again and the answer still read.
//
// The prompt runs in a grandchild of the test, in the foreground process
// group of the terminal's own session (forkpty): a stop signal is then
// honoured, as it is for a program started from a shell.

#include "platform/terminal_prompt.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace tavzip {
namespace {

class TPromptOnPty {
public:
    TPromptOnPty() {
        child_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (child_ != 0) return;
        // The session leader: starts the prompt in a process group of its
        // own, hands it the terminal and reports how it ended.
        const pid_t prompter = fork();
        if (prompter == 0) {
            setpgid(0, 0);
            while (tcgetpgrp(STDIN_FILENO) != getpid()) usleep(1000);
            const std::optional<std::string> answer = PromptOnTerminal("Password: ", false);
            _exit(answer && *answer == "secret" ? 0 : 3);
        }
        setpgid(prompter, prompter);
        tcsetpgrp(STDIN_FILENO, prompter);
        std::printf("prompter %d\n", static_cast<int>(prompter));
        std::fflush(stdout);
        int status = 0;
        while (waitpid(prompter, &status, 0) < 0 && errno == EINTR) {
        }
        _exit(WIFSIGNALED(status) ? 100 + WTERMSIG(status) : WEXITSTATUS(status));
    }
    ~TPromptOnPty() {
        if (child_ > 0 && !reaped_) {
            kill(child_, SIGKILL);
            if (prompter_ > 0) kill(prompter_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    // Reads the terminal until the prompt shows; false after 10 s.
    bool WaitForPrompt() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) return false;
            seen_.append(buffer, static_cast<size_t>(n));
            const size_t at = seen_.find("prompter ");
            if (prompter_ == 0 && at != std::string::npos && seen_.find('\n', at) != std::string::npos)
                std::sscanf(seen_.c_str() + at, "prompter %d", &prompter_);
            if (seen_.find("Password: ") != std::string::npos && prompter_ > 0) return true;
        }
        return false;
    }
    bool Echo() const {
        termios t{};
        return tcgetattr(master_, &t) == 0 && (t.c_lflag & ECHO) != 0;
    }
    // Waits up to 5 s for the terminal's echo to become `on`.
    bool EchoBecomes(bool on) const {
        for (int i = 0; i < 500; ++i) {
            if (Echo() == on) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Waits up to 5 s for the prompter's process state (/proc) to be `state`.
    bool PrompterStateBecomes(char state) const {
        for (int i = 0; i < 500; ++i) {
            std::ifstream stat("/proc/" + std::to_string(prompter_) + "/stat");
            std::string pid, name, now;
            stat >> pid >> name >> now;
            if (!now.empty() && now[0] == state) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void Type(const std::string& text) { (void)!write(master_, text.data(), text.size()); }
    // The session leader's exit status: the prompter's, or 100 + its signal.
    int Finish() {
        int status = 0;
        waitpid(child_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t Prompter() const { return prompter_; }

private:
    int master_ = -1;
    pid_t child_ = -1;
    pid_t prompter_ = 0;
    bool reaped_ = false;
    std::string seen_;
};

TEST(TerminalPromptTest, EndingSignalsGiveTheTerminalItsEchoBack) {
    for (const int signal : {SIGINT, SIGTERM}) {
        TPromptOnPty pty;
        ASSERT_TRUE(pty.WaitForPrompt()) << strsignal(signal);
        ASSERT_TRUE(pty.EchoBecomes(false)) << "the answer is typed without echo";
        kill(pty.Prompter(), signal);
        EXPECT_EQ(pty.Finish(), 100 + signal) << "the signal still ends the program: " << strsignal(signal);
        EXPECT_TRUE(pty.Echo()) << strsignal(signal);
    }
}

TEST(TerminalPromptTest, AStopShowsEchoAndTheContinuedPromptHidesItAgain) {
    TPromptOnPty pty;
    ASSERT_TRUE(pty.WaitForPrompt());
    ASSERT_TRUE(pty.EchoBecomes(false));
    kill(pty.Prompter(), SIGTSTP);
    EXPECT_TRUE(pty.EchoBecomes(true)) << "echo is back while the program is stopped";
    EXPECT_TRUE(pty.PrompterStateBecomes('T')) << "and the program stopped";
    kill(pty.Prompter(), SIGCONT);
    EXPECT_TRUE(pty.EchoBecomes(false)) << "the continued prompt hides the input again";
    pty.Type("secret\n");
    EXPECT_EQ(pty.Finish(), 0) << "the answer typed after the stop is read";
    EXPECT_TRUE(pty.Echo());
}

}  // namespace
}  // namespace tavzip
