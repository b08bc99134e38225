// The commands of tavzip-cli, run on the main window's logic with console
// services, so that they show the window's messages and follow its rules.
#pragma once

#include <iosfwd>

#include "cli/command_line.h"

namespace tavzip::cli {

// Exit statuses.
constexpr int kExitSucceeded = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int RunCommand(const TOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tavzip::cli
