// The sign-in dialog (see signin_dialog.h). Laid out in rows: the step,
// the address with its copy button, the code with its copy button, then
// "Use a code instead" and Cancel; rows not in use are hidden and the
// dialog shrinks or grows to the rest. The button face is the background;
// the dialog is centred on the screen when shown.

#include "gui/signin_dialog.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/form_style.h"
#include "gui/qt_text.h"

namespace tavzip {

namespace {

// The width the step text wraps at, at least, and the widest the address
// field grows to show a long address (the rest scrolls).
constexpr int kTextWidth = 396;
constexpr int kAddressWidthMax = 640;

// Labels show plain text, so a step text or address from outside is shown as written and never
// read as rich text with a clickable link.
QLabel* PlainLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// With autoDefault off, no button becomes the dialog's default as it takes focus, so Enter does
// not fire a copy or Cancel button.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setMinimumSize(75, 25);
    return button;
}

}  // namespace

TfrmSignIn::TfrmSignIn(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmSignIn"));
    setWindowTitle(QStringLiteral("Mail Sign-in"));
    // Blocks input to the program's other windows while the dialog is shown, even though Present
    // shows it without a modal loop of its own.
    setWindowModality(Qt::ApplicationModal);
    setFont(FormFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    CreateControls();

    // Only records the choice; the dialog stays open, and ShowBrowserStep and ShowCode reset the
    // flag to false each time they show a step.
    connect(btnUseCode, &QPushButton::clicked, this, [this] { codeChosen_ = true; });
    // Goes to the overridden reject below, as Escape does in a QDialog, so any cancel reaches the
    // wait.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSignIn::CreateControls() {
    lblStep = PlainLabel(this, "lblStep");
    lblStep->setWordWrap(true);
    lblStep->setMinimumWidth(kTextWidth);

    lblAddress = PlainLabel(this, "lblAddress");
    edtAddress = new QLineEdit(this);
    edtAddress->setObjectName(QStringLiteral("edtAddress"));
    edtAddress->setReadOnly(true);
    edtAddress->setAccessibleName(QStringLiteral("Sign-in address"));
    btnCopyAddress = Button(this, "btnCopyAddress", QStringLiteral("Copy &address"));
    lblAddress->setBuddy(edtAddress);

    lblCode = PlainLabel(this, "lblCode");
    // A large, bold fixed-width font with extra letter spacing keeps the code's characters apart;
    // selectable, so it can also be copied by hand.
    QFont codeFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    codeFont.setPointSize(20);
    codeFont.setBold(true);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    lblCode->setFont(codeFont);
    lblCode->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lblCode->setAccessibleName(QStringLiteral("Code"));
    btnCopyCode = Button(this, "btnCopyCode", QStringLiteral("Copy c&ode"));

    btnUseCode = Button(this, "btnUseCode", QStringLiteral("Use a code instead"));
    btnUseCode->hide();
    btnCancel = Button(this, "btnCancel", QStringLiteral("Cancel"));

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(12, 12, 12, 9);
    rows->setSpacing(6);
    rows->setSizeConstraint(QLayout::SetFixedSize);  // the size the texts need
    rows->addWidget(lblStep);
    rows->addWidget(lblAddress);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(edtAddress, 1);
    addressRow->addWidget(btnCopyAddress);
    rows->addLayout(addressRow);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(lblCode, 1);
    // Centred vertically because the 20-point code makes its row taller than the button.
    codeRow->addWidget(btnCopyCode, 0, Qt::AlignVCenter);
    rows->addLayout(codeRow);
    // Added to the spacing of 6, this leaves a gap of 12 above the button row.
    rows->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnUseCode);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    rows->addLayout(buttons);

    // Copies the whole address, including any part scrolled out of view in the narrower field.
    connect(btnCopyAddress, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(edtAddress->text()); });
    connect(btnCopyCode, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(lblCode->text()); });
}

// An empty address hides its caption, field and copy button together; an empty code hides the code
// and its button.
void TfrmSignIn::ShowAddressAndCode(const QString& caption, const QString& address, const QString& code) {
    const bool hasAddress = !address.isEmpty();
    lblAddress->setText(caption);
    edtAddress->setText(address);
    edtAddress->setCursorPosition(0);  // the start of a long address shows
    // For example, text 150 px wide wants 162 px and is raised to 200; text 900 px wide wants 912
    // px and is held at 640, and the rest scrolls.
    const int wanted = edtAddress->fontMetrics().horizontalAdvance(address) + 12;
    edtAddress->setMinimumWidth(std::clamp(wanted, 200, kAddressWidthMax));
    for (QWidget* w : {static_cast<QWidget*>(lblAddress), static_cast<QWidget*>(edtAddress),
                       static_cast<QWidget*>(btnCopyAddress)})
        w->setVisible(hasAddress);
    lblCode->setText(code);
    lblCode->setVisible(!code.isEmpty());
    btnCopyCode->setVisible(!code.isEmpty());
}

// A dialog already shown only takes the new texts: it is neither resized here nor moved back to
// the centre.
void TfrmSignIn::Present() {
    if (isVisible()) return;
    // Sizing first means rect() below is the new size, so the centre computed is right.
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
    // Lets the dialog paint before control returns to the caller.
    QCoreApplication::processEvents();
}

// Only a pointer to wait is kept, so the wait must outlive the shown step until it is cancelled or
// replaced.
void TfrmSignIn::ShowBrowserStep(const std::string& text, const std::string& url, bool codeOffered, TWait& wait) {
    lblStep->setText(ToQString(text));
    ShowAddressAndCode(QStringLiteral("If no browser opens, go to:"), ToQString(url), QString());
    btnUseCode->setVisible(codeOffered);
    wait_ = &wait;
    codeChosen_ = false;
    Present();
}

// The first text is not used; this step has its own fixed wording.
void TfrmSignIn::ShowCode(const std::string&, const std::string& page, const std::string& code, TWait& wait) {
    lblStep->setText(QStringLiteral("To sign in, open this address and enter the code below."));
    ShowAddressAndCode(QString(), ToQString(page), ToQString(code));
    // The address shows without a caption, since the step text already names it.
    lblAddress->hide();
    btnUseCode->hide();
    wait_ = &wait;
    codeChosen_ = false;
    Present();
}

// QDialog::reject is not called, so no result is set and rejected() is not emitted; cancelling the
// stored wait is how the choice is reported.
void TfrmSignIn::reject() {
    if (wait_ != nullptr) wait_->Cancel();
    hide();
}

}  // namespace tavzip
