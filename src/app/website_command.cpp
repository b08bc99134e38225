// The website command. The shell's answer says whether the page opened
// (ShellOpenSucceeded); otherwise its code names the cause, shown in a box
// of its own.

#include "app/website_command.h"

#include "platform/shell_open.h"

namespace tavzip {

int ShellOpen(TMainWindowView& view, TShell& shell, const std::string& document) {
    const int result = shell.Open(document);
    if (ShellOpenSucceeded(result)) return result;
    std::string text;
    switch (result) {
        case 0: text = "Error: Out of memory"; break;
        case 2: text = "Error: File not found"; break;
        case 3: text = "Error: Directory not found"; break;
        case 11: text = "Error: Wrong format in EXE"; break;
        default: text = "Error Nr: " + std::to_string(result) + " in ShellExecute"; break;
    }
    view.ShowMessageBox("Error", text);
    return result;
}

TCommandResult OpenWebsite(const TCommandContext& context, TShell& shell, const std::string& address) {
    if (address.empty()) return TCommandResult::crIgnored;
    return ShellOpenSucceeded(ShellOpen(context.View, shell, address)) ? TCommandResult::crSucceeded : TCommandResult::crFailed;
}

}  // namespace tavzip
