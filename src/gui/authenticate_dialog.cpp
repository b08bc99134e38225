// The mail authentication dialog (see authenticate_dialog.h).
//
// Client area 401 x 214 in a fixed dialog frame, centred on the screen
// when shown, button-face background. Tab order is OK, Cancel, user name,
// password; the user-name field still holds the focus when the dialog
// opens, so typing starts there.

#include "gui/authenticate_dialog.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "gui/form_style.h"
#include "gui/qt_text.h"

namespace tavzip {

TfrmAuthenticate::TfrmAuthenticate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmAuthenticate"));
    setWindowTitle(QString::fromLatin1(TAuthenticateRules::Caption));
    setFixedSize(401, 214);
    setFont(FormFont());
    QPalette pal = palette();
    // The dialog is painted in the button-face colour, and autoFillBackground makes that Window
    // colour actually show.
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Place(Bevel1, 8, 8, 385, 161);

    ledUser = new QLineEdit(this);
    ledUser->setObjectName(QStringLiteral("ledUser"));
    ledUser->setToolTip(QString::fromLatin1(TAuthenticateRules::UserHint));
    Place(ledUser, 80, 40, 297, 21);
    lblUser = new QLabel(QString::fromLatin1(TAuthenticateRules::UserLabel), this);
    lblUser->setTextFormat(Qt::PlainText);
    lblUser->setBuddy(ledUser);
    PlaceLabelLeft(lblUser, ledUser);

    ledPassw = new QLineEdit(this);
    ledPassw->setObjectName(QStringLiteral("ledPassw"));
    ledPassw->setToolTip(QString::fromLatin1(TAuthenticateRules::PasswordHint));
    ledPassw->setEchoMode(QLineEdit::Password);
    // The mask character is "*" on every style, not the style's bullet.
    ledPassw->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    Place(ledPassw, 80, 96, 177, 21);
    lblPassw = new QLabel(QString::fromLatin1(TAuthenticateRules::PasswordLabel), this);
    lblPassw->setTextFormat(Qt::PlainText);
    lblPassw->setBuddy(ledPassw);
    PlaceLabelLeft(lblPassw, ledPassw);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK is the default button, so Enter presses it, but only while it is enabled. With
    // autoDefault off on both buttons, tabbing to Cancel does not make Cancel the default.
    btnOK->setDefault(true);
    btnOK->setAutoDefault(false);
    btnOK->setEnabled(false);
    Place(btnOK, 123, 180, 75, 25);

    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    Place(btnCancel, 203, 180, 75, 25);

    // The chain runs OK, Cancel, user name, password and then wraps round to OK.
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, ledUser);
    setTabOrder(ledUser, ledPassw);

    // Both edits call the same check because OK depends on both texts together.
    connect(ledUser, &QLineEdit::textChanged, this, [this] { ledUserChange(); });
    connect(ledPassw, &QLineEdit::textChanged, this, [this] { ledUserChange(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Call this only after the edit has been placed, since the label's position comes from the edit's
// geometry.
void TfrmAuthenticate::PlaceLabelLeft(QLabel* label, const QLineEdit* edit) {
    label->adjustSize();
    const QRect e = edit->geometry();
    // The label's right edge sits three pixels left of the edit, and its vertical position centres
    // it on the edit: for ledUser at left 80, a 40-pixel-wide label goes to x = 80 - 3 - 40 = 37,
    // and with a 21-pixel edit and a 13-pixel label its top is the edit's top plus 4.
    label->move(e.left() - 3 - label->width(), e.top() + (e.height() - label->height()) / 2);
}

void TfrmAuthenticate::ledUserChange() {
    btnOK->setEnabled(TAuthenticateRules::OkEnabled(ToStdString(ledUser->text()), ToStdString(ledPassw->text())));
}

void TfrmAuthenticate::showEvent(QShowEvent* event) {
    // primaryScreen can be null, and then the dialog keeps Qt's own placement. The frame size is
    // used so that the whole window, frame included, is centred.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    QDialog::showEvent(event);
    // Focus is set after the base showEvent, so the user-name field gets it even though OK comes
    // first in the tab order.
    ledUser->setFocus(Qt::ActiveWindowFocusReason);
}

// exec blocks until the dialog closes. user and password are written only when the dialog is
// accepted; after Cancel or Escape they keep the caller's values.
bool TfrmAuthenticate::GetCredentials(std::string& user, std::string& password) {
    if (exec() != QDialog::Accepted) return false;
    user = ToStdString(ledUser->text());
    password = ToStdString(ledPassw->text());
    return true;
}

}  // namespace tavzip
