// Copy, website and folder selection: the three small commands that hand
// the newest archive or the data folder to the user's desktop.
//
// Copy refuses an empty archive list with a message instead of reading
// past its end; the list is empty after a failed archive command even when
// the Copy button is still enabled. It copies the newest archive (by the
// date and time in its name), under the program folder's lock, and a copy
// that fails leaves the destination as it was (see CopyFile); the cause goes
// to the view beside the usual message.

#include "app/main_window.h"
#include "app/path_rules.h"
#include "platform/file_system.h"
#include "platform/platform_error.h"
#include "platform/run_guard.h"
#include "platform/text.h"

namespace tavzip {

TCommandResult TfrmMain::CopyFile() {
    Assert(services_.Browser != nullptr, "btnCopyClick: no folder browser");
    if (installation_.ArchiveList.Empty()) {
        View().ShowMessage(texts::NoArchiveToCopy);
        return TCommandResult::crFailed;
    }
    const std::string source = installation_.ArchiveList.Newest();
    const std::string name = ExtractFileName(source);
    TStBrowser& browser = *services_.Browser;
    if (!browser.ExecuteFor(texts::CopyPrompt)) {
        SetStatusText("");
        return TCommandResult::crCancelled;
    }
    const std::string destination = EnsureBackslash(browser.Folder()) + name;
    // No zip may replace or delete the archive while it is copied. A program
    // folder where no lock file can be made is one where no zip can run.
    const TFolderLock lock(installation_.ExeFolder, kRunLockFileName);
    if (lock.State() == TFolderLock::TState::lsBusy) {
        View().Beep();
        View().ShowErrorMessage(texts::AnotherRun);
        return TCommandResult::crFailed;
    }
    std::string cause;
    if (tavzip::CopyFile(source, destination, false, &cause)) {
        View().ShowMessage("File " + source + " copied successfully to " + destination);
        return TCommandResult::crSucceeded;
    }
    View().Beep();
    View().ShowFailure("Unable to copy file " + source + " to " + destination, cause);
    return TCommandResult::crFailed;
}

TCommandResult TfrmMain::btnWebClick() {
    if (busy_) return TCommandResult::crIgnored;
    const std::string& address = Text(TControl::edtWeb);
    if (address.empty()) return TCommandResult::crIgnored;
    return ShellOpen(address) > 32 ? TCommandResult::crSucceeded : TCommandResult::crFailed;
}

int TfrmMain::ShellOpen(const std::string& document) {
    Assert(services_.Shell != nullptr, "ShellOpen: no shell");
    const int result = services_.Shell->Open(document);
    if (result > 32) return result;
    std::string text;
    switch (result) {
        case 0: text = "Error: Out of memory"; break;
        case 2: text = "Error: File not found"; break;
        case 3: text = "Error: Directory not found"; break;
        case 11: text = "Error: Wrong format in EXE"; break;
        default: text = "Error Nr: " + std::to_string(result) + " in ShellExecute"; break;
    }
    View().ShowMessageBox("Error", text);
    return result;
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
