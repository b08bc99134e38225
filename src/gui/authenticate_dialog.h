// The mail authentication dialog: a user name, a password (each character
// shown as "*"), OK and Cancel.
//
// A fresh dialog is made for every send: both fields start empty and OK
// starts disabled; ledUserChange enables OK exactly when both fields hold
// at least one character (blanks count). Enter presses OK when it is
// enabled, Escape and the window frame's close cancel. Only a dialog closed
// with OK hands its two texts to the caller.
#pragma once

#include <QDialog>

#include "app/credentials_dialog.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavzip {

class TfrmAuthenticate : public QDialog, public TCredentialsDialog {
    Q_OBJECT
public:
    explicit TfrmAuthenticate(QWidget* parent = nullptr);

    bool GetCredentials(std::string& user, std::string& password) override;

    // The controls, named as the form names them (the tests drive them).
    QFrame* Bevel1 = nullptr;
    QLabel* lblUser = nullptr;
    QLineEdit* ledUser = nullptr;
    QLabel* lblPassw = nullptr;
    QLineEdit* ledPassw = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ledUserChange();
    // Puts an edit's caption on its left, three pixels away, centred on it.
    static void PlaceLabelLeft(QLabel* label, const QLineEdit* edit);
};

}  // namespace tavzip
