// The sign-in dialog: while the user signs in to the mail provider in the
// browser, a small window says "Sign in to MAILBOX in your browser", shows
// the address (in a read-only field, whole and selectable, with "Copy
// address", for a browser that did not open) and offers Cancel, and, where
// the provider allows it, "Use a code instead". With a code it shows the
// page to open the same way and the code large, in a fixed-width face with
// its letters spaced, with "Copy code". The dialog takes the size its texts
// need. Every text is plain text: the address and the code come from the
// sign-in service.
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
class QLineEdit;
class QPushButton;

namespace tavzip {

class TfrmSignIn : public QDialog, public TSignInPrompt {
    Q_OBJECT
public:
    explicit TfrmSignIn(QWidget* parent = nullptr);

    void ShowBrowserStep(const std::string& text, const std::string& url, bool codeOffered, TWait& wait) override;
    void ShowCode(const std::string& text, const std::string& page, const std::string& code, TWait& wait) override;
    bool CodeChosen() const override { return codeChosen_; }

    QLabel* lblStep = nullptr;
    QLabel* lblAddress = nullptr;  // the caption above the address
    QLineEdit* edtAddress = nullptr;
    QPushButton* btnCopyAddress = nullptr;
    QLabel* lblCode = nullptr;
    QPushButton* btnCopyCode = nullptr;
    QPushButton* btnUseCode = nullptr;
    QPushButton* btnCancel = nullptr;

    // Escape, the frame's close and Cancel: the answer is cancel.
    void reject() override;

private:
    void CreateControls();
    // Shows address in the address row (hidden when empty), and code in the
    // code row (hidden when empty).
    void ShowAddressAndCode(const QString& caption, const QString& address, const QString& code);
    void Present();
    TWait* wait_ = nullptr;  // the sign-in's, while a step is shown
    bool codeChosen_ = false;
};

}  // namespace tavzip
