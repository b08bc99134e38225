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

namespace {

// Ends a command that refuses to go on: a beep and the error message.
TCommandResult Refuse(TMainWindowView& view, const std::string& message) {
    view.Beep();
    view.ShowErrorMessage(message);
    return TCommandResult::crFailed;
}

// Why the three data files of the Backup folder cannot be packed: the first
// one that is missing or is not a regular file; empty when all three can.
std::string DataFilesProblem(const std::string& backupFolder) {
    for (size_t i = 0; i <= 2; ++i) {
        const std::string path = backupFolder + DataFileNames[i];
        if (!FileExists(path)) return texts::UnableToLocate + path;
        if (!IsRegularFile(path)) return texts::UnableToUse + path + texts::NotARegularFile;
    }
    return {};
}

// Why the run may not write in the program's folder: another run holds its
// lock, or no lock file can be made there (and so no archive either); empty
// when the lock is held.
std::string LockProblem(const TFolderLock& lock, const std::string& fileName, const std::string& exeFolder) {
    if (lock.State() == TFolderLock::TState::lsBusy) return texts::AnotherRun;
    if (!lock.Held())
        return texts::UnableToCreate + fileName + "\r\n" + lock.Reason() + "\r\n" +
               texts::ProgramFolderNotWritable(exeFolder);
    return {};
}

// Removes what killed runs left: every unfinished archive of this program in
// the folder (with the lock held no other run is building one here), and
// whatever stands at the temporary name building, a link leading nowhere
// included (the search does not list one), so that the zipper makes the file
// new, following nothing.
void RemoveLeftovers(const std::string& exeFolder, const std::string& building) {
    for (const TSearchRec& left : FindFiles(exeFolder + "~TAV*.ZIP", 0))
        if (IsTemporaryArchiveName(left)) DeleteFile(exeFolder + left.Name);
    DeleteFile(building);
}

// Why an archive that the zipper reports complete still cannot be called a
// success: the first data file it does not hold, or holds as failed; empty
// when all three are in it.
std::string MissingItemCause(const TAbArchive& archive, const std::string& backupFolder) {
    for (size_t i = 0; i <= 2; ++i) {
        const int index = archive.IndexOfName(DataFileNames[i]);
        if (index < 0 || archive.ItemAt(index)->PendingAction == iaFailed)
            return backupFolder + DataFileNames[i] + ": not found when it was to be added";
    }
    return {};
}

// Deletes the archives listed before this run, except the one of its own
// name (a run within the same minute replaced it, and it is kept). A
// read-only one stays (the drive layer refuses to delete it).
void DeleteEarlierArchives(const TArchiveList& list, const std::string& fileName) {
    for (const std::string& path : list.Items())
        if (TArchiveList::Compare(path, fileName) != 0) DeleteFile(path);
}

}  // namespace

void TfrmMain::ReleaseArchive() {
    try {
        AbZipper1_.SetFileName("");
    } catch (const std::exception&) {
        // The old archive could not be written once more; the zipper has let
        // go of it either way.
    }
}

std::string TfrmMain::NewArchivePath() const {
    const TLocalDateTime now = Now();
    return installation_.ExeFolder + ArchiveFileName(ScisId, now.year, now.month, now.day, now.hour, now.minute);
}

std::string TfrmMain::OpenNewArchive(const std::string& building, const std::string& fileName) {
    try {
        AbZipper1_.SetFileName(building);
        return {};
    } catch (const std::exception& e) {
        DeleteFile(building);
        return texts::UnableToCreate + fileName + "\r\n" + e.what();
    }
}

bool TfrmMain::AddDataFiles(std::string& cause) {
    SetCursor(TCursorShape::crHourGlass);
    TScopeGuard restore([this] {
        SetCursor(TCursorShape::crDefault);
        ClearMeters();
        SetStatusText("");
    });
    try {
        itemFailed_ = false;
        for (size_t i = 0; i <= 2; ++i) {
            const std::string path = installation_.BackupFolder + DataFileNames[i];
            SetStatusText(texts::Compressing + path);
            View().RepaintStatusBar();
            AbZipper1_.AddMatchingFiles(path, 0);
            if (itemFailed_) {
                const TAbArchive* archive = AbZipper1_.Archive();
                cause = path + ": " + (archive != nullptr ? archive->ItemFailureCause : std::string());
                return false;
            }
        }
        const TAbArchive* archive = AbZipper1_.Archive();
        if (archive == nullptr) return false;
        cause = MissingItemCause(*archive, installation_.BackupFolder);
        if (!cause.empty()) return false;
        AbZipper1_.SetFileName("");  // saved already; the file is let go for the rename
        return true;
    } catch (const std::exception& e) {
        if (cause.empty()) cause = e.what();
        return false;
    }
}

bool TfrmMain::BuildArchive(const std::string& building, const std::string& fileName, std::string& cause) {
    bool added = AddDataFiles(cause);
    ReleaseArchive();
    if (added && !RenameFileReplacing(building, fileName)) {
        added = false;
        cause = "The new archive could not take the name " + fileName +
                " (a read-only file or a folder of that name stands in the way).";
    }
    return added;
}

TCommandResult TfrmMain::ZipFiles() {
    if (installation_.ExeFolder.empty()) return Refuse(View(), texts::NoProgramFolder);  // no drive holds the program
    std::string problem = ScisIdProblem(ScisId);
    const std::string fileName = NewArchivePath();
    if (problem.empty()) problem = ArchivePathProblem(fileName);
    if (problem.empty()) problem = DataFilesProblem(installation_.BackupFolder);
    if (!problem.empty()) return Refuse(View(), problem);

    // One zip or copy at a time in the program's folder: another run's
    // unfinished archive is never taken for a killed run's leftover, and two
    // runs never write one name.
    const TFolderLock lock(installation_.ExeFolder, kRunLockFileName);
    problem = LockProblem(lock, fileName, installation_.ExeFolder);
    if (!problem.empty()) return Refuse(View(), problem);

    ReleaseArchive();
    // A run that fails removes its own unfinished archive; one that was
    // killed cannot, and the next run removes what it left.
    const std::string building = TemporaryArchiveName(fileName);
    RemoveLeftovers(installation_.ExeFolder, building);
    // Interrupted from here on, the program removes the unfinished archive.
    const TRemoveOnInterrupt unfinished(building);
    problem = OpenNewArchive(building, fileName);
    if (!problem.empty()) return Refuse(View(), problem);

    std::string cause;
    if (!BuildArchive(building, fileName, cause)) {
        DeleteFile(building);
        View().Beep();
        View().ShowFailure(texts::UnableToCreate + fileName, cause);
        return TCommandResult::crFailed;
    }

    // Only now, with the new archive in place, do the earlier ones go; one
    // that stays is listed again by the scan below.
    DeleteEarlierArchives(installation_.ArchiveList, fileName);
    installation_.ArchiveList.Clear();
    View().ShowMessage("Archive " + fileName + " created successfully.");
    ScanArchives();
    UpdateButtons();
    return TCommandResult::crSucceeded;
}

}  // namespace tavzip
