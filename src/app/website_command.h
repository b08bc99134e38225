// The website command: opens the upload page through the shell, and the
// shell's own way of saying why a document did not open.
#pragma once

#include <string>

#include "app/command_context.h"
#include "app/shell.h"

namespace tavzip {

// Opens document through shell; shows the shell's error if any. Returns the
// shell's result (above 32 when it opened).
int ShellOpen(TMainWindowView& view, TShell& shell, const std::string& document);

// Opens the upload page at address; an empty address opens nothing.
TCommandResult OpenWebsite(const TCommandContext& context, TShell& shell, const std::string& address);

}  // namespace tavzip
