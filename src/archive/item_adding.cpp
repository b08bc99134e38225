// Adding, freshening, replacing and renaming items of an archive.
//
// Files become items by mask: each match is made into an item by the
// format's MakeItem and offered to AddItem. An offered item whose stored name
// is already held (ASCII case ignored) turns into a freshen or replace of the
// held item, or into an item failure, under the store options. A freshen
// queues work only when the source file's DOS time stamp or size differs
// from what the item records. With AutoSave every queued change is committed
// inside the operation that queued it.
#include <algorithm>

#include "archive/archive.h"
#include "archive/archive_errors.h"
#include "archive/folder_scope.h"
#include "archive/path_helpers.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/scope_guard.h"
#include "platform/text.h"

namespace tavzip {

namespace {

// Takes s by value and returns the copy with every from replaced by to.
std::string Slashes(std::string s, char from, char to) {
    std::replace(s.begin(), s.end(), from, to);
    return s;
}

}  // namespace

void TAbArchive::AddByMask(const std::string& mask, int32_t searchAttributes) {
    AddByMaskExcluding(mask, "", searchAttributes);
}

void TAbArchive::AddByMaskExcluding(const std::string& mask, const std::string& exclusionMask,
                                    int32_t searchAttributes) {
    CheckUsable();
    // A '*' or '?' anywhere makes the mask wild, which changes how found paths are compared with
    // the archive's own path.
    const bool wild = mask.find_first_of("*?") != std::string::npos;
    // Masks of path kinds 0 and 1 are searched from BaseDirectory; any other kind is searched as
    // given.
    const int kind = PathKind(mask);
    const std::string theMask = Slashes(mask, '/', '\\');
    const std::string theExclusion = Slashes(exclusionMask, '/', '\\');

    auto addFound = [&] {
        // The directory bit is removed from the search attributes, so only files become items.
        const int32_t attrs = searchAttributes & ~faDirectory;
        const bool recurse = StoreOptions.Contains(soRecurse);
        std::vector<std::string> excluded, found;
        // The exclusion list is gathered with the same attributes and recursion as the main
        // search.
        if (!theExclusion.empty()) FindMatchingFilesMulti(theExclusion, attrs, excluded, recurse);
        FindMatchingFilesMulti(theMask, attrs, found, recurse);
        for (const std::string& path : found) {
            // A found path is dropped when it equals an excluded path, ignoring case.
            if (std::any_of(excluded.begin(), excluded.end(),
                            [&](const std::string& e) { return SameText(e, path); }))
                continue;
            // The archive file never adds itself. With a wildcard, the found path is prefixed with
            // the base directory before comparing; otherwise it is compared as found.
            if (wild ? WithTrailingBackslash(BaseDirectory()) + path == ArchivePath() : path == ArchivePath())
                continue;
            // Each match goes through AddItem, so duplicate, freshen and replace handling applies
            // file by file.
            AddItem(MakeItem(path));
        }
    };
    // The scope restores the current folder even when the search or AddItem throws.
    if (kind == 0 || kind == 1) {
        TAbFolderScope scope(BaseDirectory());
        addFound();
    } else {
        addFound();
    }
}

void TAbArchive::AddItem(std::unique_ptr<TAbArchiveItem> item) {
    CheckUsable();
    // Items pending deletion do not block the name, so a name being deleted can be added again.
    if (Items.HasLiveItemNamed(item->Name())) {
        // soFreshen is tested before soReplace, so when both are set a freshen wins.
        if (StoreOptions.Contains(soFreshen))
            FreshenItem(*item);
        else if (StoreOptions.Contains(soReplace))
            ReplaceItem(*item);
        else
            NotifyItemFailure(*item, ptAdd, ecVantrel, AbDuplicateName);
        return;  // the offered item is destroyed here
    }
    bool confirm = true;
    ConfirmItem(*item, ptAdd, confirm);
    if (!confirm) return;
    // The guard ends the busy state on every exit, including a throwing Commit.
    BeginBusy();
    TScopeGuard busy([this] { EndBusy(); });
    // The action is set before Append takes ownership, because the unique_ptr is moved away
    // afterwards.
    item->PendingAction = iaAdd;
    Items.Append(std::move(item));
    hasChanges_ = true;
    if (AutoSave) Commit();
}

void TAbArchive::FreshenItem(TAbArchiveItem& item) {
    CheckUsable();
    // A name not held makes this do nothing. The offered item contributes only its SourcePath, and
    // only when that path is of kind 2.
    const int i = IndexOfName(item.Name());
    if (i == -1) return;
    if (PathKind(item.SourcePath) == 2) ItemAt(i)->SourcePath = item.SourcePath;
    FreshenItemAt(i);
}

// An item's earlier queued change is committed first, so the new action does not overwrite it.
void TAbArchive::CommitPending(TAbArchiveItem& item) {
    if (item.PendingAction != iaNone) Commit();
}

void TAbArchive::FreshenItemAt(int index) {
    CheckUsable();
    TAbArchiveItem* e = ItemAt(index);
    CommitPending(*e);
    BeginBusy();
    TScopeGuard busy([this] { EndBusy(); });
    ResolveSourcePath(*e);
    bool changed = false;
    // A failure while checking the source is reported as an item failure instead of propagating;
    // changed stays false, so nothing is queued.
    try {
        changed = SourceChanged(*e);
    } catch (const std::exception& error) {
        int32_t code = 0;
        const TAbErrorClass errorClass = ErrorClassOf(error, code);
        NotifyItemFailure(*e, ptFreshen, errorClass, code);
    }
    if (!changed) return;
    bool confirm = true;
    ConfirmItem(*e, ptFreshen, confirm);
    if (!confirm) return;
    e->PendingAction = iaFreshen;
    hasChanges_ = true;
    if (AutoSave) Commit();
}

void TAbArchive::ResolveSourcePath(TAbArchiveItem& item) {
    const std::string name = item.Name();
    // Kind 0 names under soRecurse are searched for through the base directory's tree, and the
    // first match is used; with no match SourcePath becomes empty. Otherwise a set base directory
    // prefixes the name, and without one a kind 2 SourcePath is kept, else the name is used.
    if (StoreOptions.Contains(soRecurse) && PathKind(name) == 0) {
        std::vector<std::string> found;
        {
            // The braces end the scope, restoring the folder, before the result is turned into a
            // full path.
            TAbFolderScope scope(BaseDirectory());
            FindMatchingFiles(name, faReadOnly | faHidden | faSysFile | faVolumeID | faArchive, found, true);
        }
        item.SourcePath = found.empty() ? std::string() : WithTrailingBackslash(BaseDirectory()) + found.front();
    } else if (!BaseDirectory().empty()) {
        item.SourcePath = WithTrailingBackslash(BaseDirectory()) + name;
    } else if (PathKind(item.SourcePath) != 2) {
        item.SourcePath = name;
    }
    // The chosen path always ends with backslash separators.
    item.SourcePath = Slashes(item.SourcePath, '/', '\\');
}

bool TAbArchive::SourceChanged(TAbArchiveItem& item) {
    TAbFolderScope scope(BaseDirectory());
    TFileStream file(item.SourcePath, fmOpenRead | fmShareDenyWrite);
    const int32_t stamp = FileAge(item.SourcePath);
    // FileAge packs the date in the high 16 bits and the time in the low 16. A stamp of 0x5A2B6C3D
    // gives date 0x5A2B and time 0x6C3D.
    const auto date = static_cast<uint16_t>(static_cast<uint32_t>(stamp) >> 16);
    const auto time = static_cast<uint16_t>(static_cast<uint32_t>(stamp) & 0xFFFF);
    // The size is compared only when both date and time match.
    if (date != item.DosDate() || time != item.DosTime()) return true;
    return file.Size() != item.OriginalSize();
}

void TAbArchive::ReplaceItem(TAbArchiveItem& item) {
    CheckUsable();
    const int i = IndexOfName(item.Name());
    if (i != -1) ReplaceItemAt(i);
}

// Unlike a freshen, a replace does not compare the source; after confirmation it always queues
// iaReplace.
void TAbArchive::ReplaceItemAt(int index) {
    CheckUsable();
    TAbArchiveItem* e = ItemAt(index);
    CommitPending(*e);
    BeginBusy();
    TScopeGuard busy([this] { EndBusy(); });
    ResolveSourcePath(*e);
    bool confirm = true;
    ConfirmItem(*e, ptReplace, confirm);
    if (!confirm) return;
    e->PendingAction = iaReplace;
    hasChanges_ = true;
    if (AutoSave) Commit();
}

void TAbArchive::RenameItem(TAbArchiveItem& item, const std::string& newName) {
    CheckUsable();
    // The duplicate check uses the stored form of newName, the form the item will carry.
    const std::string stored = MakeStoredName(newName);
    if (Items.HasLiveItemNamed(stored)) {
        NotifyItemFailure(item, ptMove, ecVantrel, AbDuplicateName);
        return;
    }
    CommitPending(item);
    BeginBusy();
    TScopeGuard busy([this] { EndBusy(); });
    bool confirm = true;
    ConfirmItem(item, ptMove, confirm);
    if (!confirm) return;
    // The old name is captured before SetName, because Rehash needs it to find the chain the item
    // still sits in.
    const std::string oldName = item.Name();
    item.SetName(stored);
    Items.Rehash(&item, oldName);
    item.PendingAction = iaMove;
    hasChanges_ = true;
    if (AutoSave) Commit();
}

}  // namespace tavzip
