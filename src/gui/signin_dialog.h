// The sign-in dialog: while the user signs in to the mail provider in the
// browser, a small window says "Sign in to MAILBOX in your browser", shows
// the address (selectable, for a browser that did not open) and offers
// Cancel, and, where the provider allows it, "Use a code instead"; with a
// code it shows "To sign in, open URL and enter the code CODE".
//
// The dialog is shown application-modal but not run in a loop of its own:
// the sign-in's wait ticks the application's events between its slices, so
// the main window stays painted and the buttons answer. Cancel (also the
// frame's close and Escape) cancels that wait; "Use a code instead" is
// answered through CodeChosen.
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

    void ShowBrowserStep(const std::string& text, const std::string& url, bool codeOffered, TWait& wait) override;
    void ShowCode(const std::string& text, TWait& wait) override;
    bool CodeChosen() const override { return codeChosen_; }

    QLabel* lblStep = nullptr;
    QLabel* lblAddress = nullptr;
    QPushButton* btnUseCode = nullptr;
    QPushButton* btnCancel = nullptr;

    // Escape, the frame's close and Cancel: the answer is cancel.
    void reject() override;

private:
    void Present();
    TWait* wait_ = nullptr;  // the sign-in's, while a step is shown
    bool codeChosen_ = false;
};

}  // namespace tavzip
