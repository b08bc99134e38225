// Copy, website and folder selection: the window's three small commands
// that hand the newest archive or the data folder to the user's desktop.
// Copy and website are units of their own (copy_command.h,
// website_command.h); the window hands them its context.

#include "app/copy_command.h"
#include "app/main_window.h"
#include "app/path_rules.h"
#include "app/website_command.h"
#include "platform/file_system.h"
#include "platform/platform_error.h"
#include "platform/run_guard.h"
#include "platform/text.h"

namespace tavzip {

TCommandResult TfrmMain::CopyFile() {
    Assert(services_.Browser != nullptr, "btnCopyClick: no folder browser");
    TWait wait;
    return CopyNewestArchive(Context(wait), *services_.Browser);
}

TCommandResult TfrmMain::btnWebClick() {
    if (busy_ || Text(TControl::edtWeb).empty()) return TCommandResult::crIgnored;
    Assert(services_.Shell != nullptr, "ShellOpen: no shell");
    TWait wait;
    return OpenWebsite(Context(wait), *services_.Shell, Text(TControl::edtWeb));
}

int TfrmMain::ShellOpen(const std::string& document) {
    Assert(services_.Shell != nullptr, "ShellOpen: no shell");
    return tavzip::ShellOpen(View(), *services_.Shell, document);
}

TCommandResult TfrmMain::SelectFolder() {
    Assert(services_.Browser != nullptr, "btnSFolderClick: no folder browser");
    TStBrowser& browser = *services_.Browser;
    // The data browser starts where the data field points, so a correction
    // is one step away; an empty field leaves it where it was left.
    if (!browser.ExecuteFor(texts::DataFolderPrompt, Trim(Text(TControl::edtData)))) {
        SetStatusText("");
        return TCommandResult::crCancelled;
    }
    SetText(TControl::edtData, browser.Folder());
    return CheckDataFolder();
}

}  // namespace tavzip
