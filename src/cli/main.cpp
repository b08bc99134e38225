// tavzip-cli: the main window's commands for administrators and scripts.
// Arguments and output are UTF-8 on every host (console_io.h).

#include <ostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "platform/console_io.h"
#include "platform/system_locale.h"

int main(int argc, char** argv) {
    tavzip::UseHostLocale();  // archive names collate as in the window
    const std::vector<std::string> arguments = tavzip::ProgramArguments(argc, argv);
    std::ostream& out = tavzip::ConsoleOut();
    std::ostream& err = tavzip::ConsoleErr();
    std::string error;
    const std::optional<tavzip::cli::TOptions> options = tavzip::cli::ParseCommandLine(arguments, error);
    if (!options) {
        err << "tavzip-cli: " << error << "\n\n" << tavzip::cli::UsageText();
        err.flush();
        return tavzip::cli::kExitUsage;
    }
    const int status = tavzip::cli::RunCommand(*options, out, err);
    out.flush();
    err.flush();
    return status;
}
