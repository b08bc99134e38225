// The archive command: packs the three data files of the Backup folder into
// a new dated archive next to the program, one automatic save per file, and
// then removes the archives listed earlier.
//
// A failed run never costs the last good archive, and never leaves a
// damaged one where the other commands would take it:
// - the archive is built under a temporary name in the program's folder
//   ("~" before its file name, which the archive scan does not take for an
//   archive) and takes its own name, replacing whatever stands there, only
//   when all three files are in it and saved; a failed run removes it, and
//   the next run removes one that a killed run left;
// - the listed archives are deleted only after that rename, so a failure
//   leaves them, and the list, as they were;
// - the zipper reports a file it could not compress through its item
//   failure event and leaves the file out; the command watches that event
//   and also checks that each file is in the archive, so an archive that
//   lacks a file is never called a success;
// - the zipper lets go of its archive before the rename (a file held open
//   cannot be renamed everywhere), so no archive stays open between runs.
// Whatever would make the run fail before it writes (an SCIS ID that cannot
// stand in a file name or makes the path too long, a data file missing or
// not a regular file) is refused before anything is created or deleted. The
// cause of a failure goes to the view beside the usual message; the window
// shows the message alone, the command line both.

#include "app/main_window.h"
#include "app/path_rules.h"
#include "platform/file_system.h"
#include "platform/run_guard.h"
#include "platform/scope_guard.h"

namespace tavzip {

void TfrmMain::ReleaseArchive() {
    try {
        AbZipper1_.SetFileName("");
    } catch (const std::exception&) {
        // The old archive could not be written once more; the zipper has let
        // go of it either way.
    }
}

TCommandResult TfrmMain::ZipFiles() {
    if (ExeFolder.empty()) {  // no drive holds the program: nowhere to write
        View().Beep();
        View().ShowErrorMessage(texts::NoProgramFolder);
        return TCommandResult::crFailed;
    }
    std::string problem = ScisIdProblem(ScisId);
    const TLocalDateTime now = Now();
    const std::string fileName =
        ExeFolder + ArchiveFileName(ScisId, now.year, now.month, now.day, now.hour, now.minute);
    if (problem.empty()) problem = ArchivePathProblem(fileName);
    if (!problem.empty()) {
        View().Beep();
        View().ShowErrorMessage(problem);
        return TCommandResult::crFailed;
    }

    for (size_t i = 0; i <= 2; ++i) {
        const std::string path = BackupFolder + DataFileNames[i];
        if (!FileExists(path)) {
            View().Beep();
            View().ShowErrorMessage(texts::UnableToLocate + path);
            return TCommandResult::crFailed;
        }
        if (!IsRegularFile(path)) {
            View().Beep();
            View().ShowErrorMessage(texts::UnableToUse + path + texts::NotARegularFile);
            return TCommandResult::crFailed;
        }
    }

    // One zip or copy at a time in the program's folder: another run's
    // unfinished archive is never taken for a killed run's leftover, and two
    // runs never write one name. A folder where no lock file can be made is
    // one the archive cannot be written to either.
    const TFolderLock lock(ExeFolder, kRunLockFileName);
    if (lock.State() == TFolderLock::TState::lsBusy) {
        View().Beep();
        View().ShowErrorMessage(texts::AnotherRun);
        return TCommandResult::crFailed;
    }
    if (!lock.Held()) {
        View().Beep();
        View().ShowErrorMessage(texts::UnableToCreate + fileName + "\r\n" + lock.Reason() + "\r\n" +
                                texts::ProgramFolderNotWritable(ExeFolder));
        return TCommandResult::crFailed;
    }

    ReleaseArchive();
    // A run that fails removes its own unfinished archive; one that was
    // killed cannot, and the next run removes what it left. With the lock
    // held no other run is building one here, so every unfinished archive
    // of this program in the folder is a leftover.
    for (const TSearchRec& left : FindFiles(ExeFolder + "~TAV*.ZIP", 0))
        if (IsTemporaryArchiveName(left)) DeleteFile(ExeFolder + left.Name);
    const std::string building = TemporaryArchiveName(fileName);
    // A link at the temporary name (one leading nowhere is not listed above)
    // goes; the zipper then makes the file new, following nothing.
    DeleteFile(building);
    // Interrupted from here on, the program removes the unfinished archive.
    const TRemoveOnInterrupt unfinished(building);
    try {
        AbZipper1_.SetFileName(building);
    } catch (const std::exception& e) {
        DeleteFile(building);
        View().Beep();
        View().ShowErrorMessage(texts::UnableToCreate + fileName + "\r\n" + e.what());
        return TCommandResult::crFailed;
    }

    bool added = false;
    std::string cause;
    SetCursor(TCursorShape::crHourGlass);
    {
        TScopeGuard restore([this] {
            SetCursor(TCursorShape::crDefault);
            ClearMeters();
            SetStatusText("");
        });
        try {
            itemFailed_ = false;
            for (size_t i = 0; i <= 2; ++i) {
                const std::string path = BackupFolder + DataFileNames[i];
                SetStatusText(texts::Compressing + path);
                View().RepaintStatusBar();
                AbZipper1_.AddMatchingFiles(path, 0);
                if (itemFailed_) {
                    const TAbArchive* archive = AbZipper1_.Archive();
                    cause = path + ": " + (archive != nullptr ? archive->ItemFailureCause : std::string());
                    break;
                }
            }
            const TAbArchive* archive = AbZipper1_.Archive();
            added = !itemFailed_ && archive != nullptr;
            for (size_t i = 0; added && i <= 2; ++i) {
                const int index = archive->IndexOfName(DataFileNames[i]);
                added = index >= 0 && archive->ItemAt(index)->PendingAction != iaFailed;
                if (!added) cause = BackupFolder + DataFileNames[i] + ": not found when it was to be added";
            }
            if (added) AbZipper1_.SetFileName("");  // saved already; the file is let go for the rename
        } catch (const std::exception& e) {
            added = false;
            if (cause.empty()) cause = e.what();
        }
    }
    ReleaseArchive();
    if (added && !RenameFileReplacing(building, fileName)) {
        added = false;
        cause = "The new archive could not take the name " + fileName +
                " (a read-only file or a folder of that name stands in the way).";
    }

    if (!added) {
        DeleteFile(building);
        View().Beep();
        View().ShowFailure(texts::UnableToCreate + fileName, cause);
        return TCommandResult::crFailed;
    }

    // Only now, with the new archive in place, do the earlier ones go. A
    // read-only one stays (the drive layer refuses to delete it), and is
    // listed again below. A run within the same minute has replaced the
    // archive of its own name, which is kept.
    for (const std::string& path : ArchiveList.Items())
        if (TArchiveList::Compare(path, fileName) != 0) DeleteFile(path);
    ArchiveList.Clear();
    View().ShowMessage("Archive " + fileName + " created successfully.");
    ScanArchives();
    UpdateButtons();
    return TCommandResult::crSucceeded;
}

}  // namespace tavzip
