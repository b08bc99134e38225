// tavzip-cli: the main window's commands for administrators and scripts.

#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "platform/system_locale.h"

int main(int argc, char** argv) {
    tavzip::UseHostLocale();  // archive names collate as in the window
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const std::optional<tavzip::cli::TOptions> options = tavzip::cli::ParseCommandLine(arguments, error);
    if (!options) {
        std::cerr << "tavzip-cli: " << error << "\n\n" << tavzip::cli::UsageText();
        return tavzip::cli::kExitUsage;
    }
    return tavzip::cli::RunCommand(*options, std::cout, std::cerr);
}
