// TCommandContext: what a command of the program is handed when it runs.
//
// A command reads the installation as the data folder check found it
// (never writes it), reports through the view (messages, questions) and the
// status (status bar text, cursor), and waits through the wait, which keeps
// the window alive and ends at once when the user stops the command. The
// window hands its own; the command line hands its console's.
#pragma once

#include <string>

#include "app/installation.h"
#include "app/main_window_view.h"
#include "platform/wait.h"

namespace tavzip {

// How a command ended; the window ignores it, the command line turns it
// into its exit status.
enum class TCommandResult { crSucceeded, crFailed, crCancelled, crIgnored };

// The status bar and the cursor, kept by whoever shows them.
class TCommandStatus {
public:
    virtual ~TCommandStatus() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetCursor(TCursorShape cursor) = 0;
};

// The status of a command run without a window: straight to the view.
class TViewStatus : public TCommandStatus {
public:
    explicit TViewStatus(TMainWindowView& view) : view_(view) {}
    void SetStatusText(const std::string& text) override { view_.StatusTextChanged(text); }
    void SetCursor(TCursorShape cursor) override { view_.SetCursor(cursor); }

private:
    TMainWindowView& view_;
};

struct TCommandContext {
    const TInstallation& Installation;
    TMainWindowView& View;
    TCommandStatus& Status;
    TWait& Wait;
};

}  // namespace tavzip
