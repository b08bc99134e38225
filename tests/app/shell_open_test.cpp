// Shell open: the address reaches the opener as one untouched argument, and
// the opener's outcomes map onto the shell's result codes.

#include "platform/shell_open.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/temp_drive.h"

namespace tavzip {
namespace {

class ShellOpenTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = testing::MakeHostTempFolder("shellopen"); }
    void TearDown() override { testing::RemoveHostTree(folder_); }

    // An opener script that records its arguments and exits with status.
    std::string Opener(int status) {
        // The script writes each argument it receives on its own line to the args file and exits
        // with the given status; mode 0755 lets it be run.
        const std::string path = folder_ + "/opener" + std::to_string(status);
        testing::WriteHostFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + folder_ +
                                         "/args'\nexit " + std::to_string(status) + "\n");
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string folder_;
};

TEST_F(ShellOpenTest, TheAddressIsOneArgumentWithoutAShell) {
    // The address holds command substitution, a semicolon, backticks and quotes; an args file
    // equal to the address plus one newline shows it arrived as exactly one argument, unexpanded.
    const std::string address = "https://survey.example.com/upload?action=tavupload&x=$(touch pwned);rm -rf ~ `id` \"q\"";
    EXPECT_GT(ShellOpenDocument(address, Opener(0)), 32);
    EXPECT_EQ(testing::ReadHostFile(folder_ + "/args"), address + "\n");
}

TEST_F(ShellOpenTest, OpenerOutcomesMapToShellResults) {
    // Exit status 0 maps to success, 1 and 3 to no association, 2 to file not found and 4 to
    // access denied.
    const struct {
        int Status;
        int Result;
    } cases[] = {{0, kShellOpenSucceeded}, {1, kShellErrorNoAssociation}, {2, kShellErrorFileNotFound},
                 {3, kShellErrorNoAssociation}, {4, kShellErrorAccessDenied}};
    for (const auto& c : cases) EXPECT_EQ(ShellOpenDocument("x", Opener(c.Status)), c.Result) << c.Status;
}

TEST_F(ShellOpenTest, FailuresToStartMapToShellResults) {
    // An opener path with nothing there counts as no association, while a file that is present but
    // lacks the execute bit counts as access denied.
    EXPECT_EQ(ShellOpenDocument("x", folder_ + "/no-such-opener"), kShellErrorNoAssociation);
    const std::string notExecutable = folder_ + "/plain";
    testing::WriteHostFile(notExecutable, "#!/bin/sh\n");
    chmod(notExecutable.c_str(), 0644);
    EXPECT_EQ(ShellOpenDocument("x", notExecutable), kShellErrorAccessDenied);
}

TEST_F(ShellOpenTest, AnOpenerThatKeepsRunningCountsAsSuccess) {
    const std::string path = folder_ + "/slow";
    testing::WriteHostFile(path, "#!/bin/sh\nsleep 2\n");
    chmod(path.c_str(), 0755);
    // The script sleeps two seconds, beyond the wait given as the third argument, and an opener
    // still running then is reported as success.
    EXPECT_EQ(ShellOpenDocument("x", path, 100), kShellOpenSucceeded);
}

}  // namespace
}  // namespace tavzip
