// The sign-in dialog (see signin_dialog.h). Client area 420 x 150, the
// button face as background, centred on the screen when shown.

#include "gui/signin_dialog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "gui/form_style.h"
#include "gui/qt_text.h"

namespace tavzip {

TfrmSignIn::TfrmSignIn(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmSignIn"));
    setWindowTitle(QStringLiteral("Mail Sign-in"));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(420, 150);
    setFont(FormFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    lblStep = new QLabel(this);
    lblStep->setObjectName(QStringLiteral("lblStep"));
    lblStep->setWordWrap(true);
    Place(lblStep, 12, 12, 396, 40);

    lblAddress = new QLabel(this);
    lblAddress->setObjectName(QStringLiteral("lblAddress"));
    lblAddress->setWordWrap(true);
    lblAddress->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lblAddress->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(lblAddress, 12, 56, 396, 48);

    btnUseCode = new QPushButton(QStringLiteral("Use a code instead"), this);
    btnUseCode->setObjectName(QStringLiteral("btnUseCode"));
    btnUseCode->setAutoDefault(false);
    btnUseCode->hide();
    Place(btnUseCode, 12, 116, 140, 25);

    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    Place(btnCancel, 333, 116, 75, 25);

    connect(btnUseCode, &QPushButton::clicked, this, [this] { codeChosen_ = true; });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSignIn::Present() {
    if (isVisible()) return;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
    QCoreApplication::processEvents();
}

void TfrmSignIn::ShowBrowserStep(const std::string& text, const std::string& url, bool codeOffered, TWait& wait) {
    lblStep->setText(ToQString(text));
    // Long addresses are cut for the eye; the whole one can be selected.
    lblAddress->setText(ToQString("If no browser opens, go to: " + url));
    btnUseCode->setVisible(codeOffered);
    wait_ = &wait;
    codeChosen_ = false;
    Present();
}

void TfrmSignIn::ShowCode(const std::string& text, TWait& wait) {
    lblStep->setText(ToQString(text));
    lblAddress->clear();
    btnUseCode->hide();
    wait_ = &wait;
    codeChosen_ = false;
    Present();
}

void TfrmSignIn::reject() {
    if (wait_ != nullptr) wait_->Cancel();
    hide();
}

}  // namespace tavzip
