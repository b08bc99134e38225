// The archive command: deletes the archives listed earlier, creates the new
// dated archive next to the program and adds the three data files of the
// Backup folder to it, one automatic save per file.
//
// Two guards beyond the zipper's own errors:
// - the zipper reports a file it could not compress through its item
//   failure event and leaves the file out; the command watches that event
//   and, after the three additions, also checks that each file is in the
//   archive, so an archive that lacks a file is never called a success;
// - the zipper's previous archive is released before the listed archives
//   are deleted, since it keeps its file open between commands.
// The SCIS ID becomes part of the file name, so an ID that could not stand
// in a Windows file name is refused before anything is deleted.

#include "app/main_window.h"
#include "app/path_rules.h"
#include "platform/file_system.h"
#include "platform/scope_guard.h"

namespace tavzip {

void TfrmMain::ReleaseArchive() {
    try {
        AbZipper1_.SetFileName("");
    } catch (const std::exception&) {
        // The old archive could not be written once more; it is about to be
        // deleted, and the zipper has let go of it either way.
    }
}

TCommandResult TfrmMain::ZipFiles() {
    if (ExeFolder.empty()) {  // no drive holds the program: nowhere to write
        View().Beep();
        View().ShowErrorMessage(texts::NoProgramFolder);
        return TCommandResult::crFailed;
    }
    const std::string problem = ScisIdProblem(ScisId);
    if (!problem.empty()) {
        View().Beep();
        View().ShowErrorMessage(problem);
        return TCommandResult::crFailed;
    }

    if (!ArchiveList.Empty()) {
        ReleaseArchive();
        for (const std::string& path : ArchiveList.Items()) DeleteFile(path);  // a failure leaves the file
        ArchiveList.Clear();
        SetEnabled(TControl::btnSend, false);
    }

    const TLocalDateTime now = Now();
    const std::string fileName =
        ExeFolder + ArchiveFileName(ScisId, now.year, now.month, now.day, now.hour, now.minute);
    try {
        AbZipper1_.SetFileName(fileName);
    } catch (const std::exception& e) {
        View().ShowException(e.what());
        return TCommandResult::crFailed;
    }

    for (size_t i = 0; i <= 2; ++i) {
        if (!FileExists(BackupFolder + DataFileNames[i])) {
            View().Beep();
            View().ShowErrorMessage(texts::UnableToLocate + BackupFolder + DataFileNames[i]);
            return TCommandResult::crFailed;
        }
    }

    bool added = false;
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
                if (itemFailed_) break;
            }
            const TAbArchive* archive = AbZipper1_.Archive();
            added = !itemFailed_ && archive != nullptr;
            for (size_t i = 0; added && i <= 2; ++i) {
                const int index = archive->IndexOfName(DataFileNames[i]);
                added = index >= 0 && archive->ItemAt(index)->PendingAction != iaFailed;
            }
        } catch (const std::exception&) {
            added = false;
        }
    }

    if (!added) {
        View().Beep();
        View().ShowErrorMessage(texts::UnableToCreate + AbZipper1_.FileName());
        return TCommandResult::crFailed;
    }
    View().ShowMessage("Archive " + AbZipper1_.FileName() + " created successfully.");
    ScanArchives();
    UpdateButtons();
    return TCommandResult::crSucceeded;
}

}  // namespace tavzip
