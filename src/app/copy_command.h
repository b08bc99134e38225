// The copy command: copies the newest archive to a folder the user picks.
#pragma once

#include "app/command_context.h"
#include "app/folder_browser.h"

namespace tavzip {

// Refuses an empty archive list with a message instead of reading past its
// end; the list is empty after a failed archive command even when the Copy
// button is still enabled. It copies the newest archive (by the date and
// time in its name), under the program folder's lock, and a copy that fails
// leaves the destination as it was; the cause goes to the view beside the
// usual message. A folder picking the user cancels empties the status bar.
TCommandResult CopyNewestArchive(const TCommandContext& context, TStBrowser& browser);

}  // namespace tavzip
