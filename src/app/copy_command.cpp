// The copy command, under the program folder's lock so that no zip replaces
// or deletes the archive while it is copied.

#include "app/copy_command.h"

#include "app/main_window.h"
#include "app/path_rules.h"
#include "platform/file_system.h"
#include "platform/run_guard.h"

namespace tavzip {

TCommandResult CopyNewestArchive(const TCommandContext& context, TStBrowser& browser) {
    TMainWindowView& view = context.View;
    const TInstallation& installation = context.Installation;
    if (installation.ArchiveList.Empty()) {
        view.ShowMessage(texts::NoArchiveToCopy);
        return TCommandResult::crFailed;
    }
    const std::string source = installation.ArchiveList.Newest();
    const std::string name = ExtractFileName(source);
    if (!browser.ExecuteFor(texts::CopyPrompt)) {
        context.Status.SetStatusText("");
        return TCommandResult::crCancelled;
    }
    const std::string destination = EnsureBackslash(browser.Folder()) + name;
    // A program folder where no lock file can be made is one where no zip
    // can run.
    const TFolderLock lock(installation.ExeFolder, kRunLockFileName);
    if (lock.State() == TFolderLock::TState::lsBusy) {
        view.Beep();
        view.ShowErrorMessage(texts::AnotherRun);
        return TCommandResult::crFailed;
    }
    std::string cause;
    if (tavzip::CopyFile(source, destination, false, &cause)) {
        view.ShowMessage("File " + source + " copied successfully to " + destination);
        return TCommandResult::crSucceeded;
    }
    view.Beep();
    view.ShowFailure("Unable to copy file " + source + " to " + destination, cause);
    return TCommandResult::crFailed;
}

}  // namespace tavzip
