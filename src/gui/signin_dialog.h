// The sign-in dialog: while the user signs in to the mail provider in the
// browser, a small window says "Sign in to MAILBOX in your browser", shows
// the address (selectable, for a browser that did not open) and offers
// Cancel, and, where the provider allows it, "Use a code instead"; with a
// code it shows "To sign in, open URL and enter the code CODE".
//
// The dialog is shown application-modal but not run in a loop of its own:
// the sign-in asks Poll about ten times a second, which handles pending
// events, so the main window stays painted and the buttons answer. Closing
// by the frame or Escape counts as Cancel.
#pragma once

#include <QDialog>

#include "signin/signin.h"

class QLabel;
class QPushButton;

namespace tavzip {

class TfrmSignIn : public QDialog, public TSignInPrompt {
    Q_OBJECT
public:
    explicit TfrmSignIn(QWidget* parent = nullptr);

    void ShowBrowserStep(const std::string& text, const std::string& url, bool codeOffered) override;
    void ShowCode(const std::string& text) override;
    TSignInWait Poll() override;

    QLabel* lblStep = nullptr;
    QLabel* lblAddress = nullptr;
    QPushButton* btnUseCode = nullptr;
    QPushButton* btnCancel = nullptr;

    // Escape, the frame's close and Cancel: the answer is cancel.
    void reject() override;

private:
    void Present();
    TSignInWait answer_ = TSignInWait::swContinue;
};

}  // namespace tavzip
