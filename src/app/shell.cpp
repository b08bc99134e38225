/*
 * Forwards a document to the platform's shell opener through one shared THostShell instance.
 */
#include "app/shell.h"

#include "platform/shell_open.h"

namespace tavzip {

int THostShell::Open(const std::string& document) { return ShellOpenDocument(document); }

TShell& HostShell() {
    static THostShell shell;
    return shell;
}

}  // namespace tavzip
