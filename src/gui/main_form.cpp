// The main window on screen (see main_form.h).
//
// Geometry is the designed one: a fixed client area of 504 x 414 at
// (34, 62), every control at its client position and size, labels without
// a size sized to their text. The background is sky blue, field captions
// are bold, the font is "MS Sans Serif" 8. Buttons show their hints as
// tooltips; the edit fields carry theirs (property "hint") without showing
// them. Tab order: edtID, edtWeb, edtData, btnSFolder, btnCheck, btnZip,
// btnSend, btnWeb, btnCopy, btnClose.
//
// Texts set by the logic are shown with the widget's signals blocked, so a
// change the logic makes never comes back to it as a user edit; only
// textEdited (typing, pasting) reaches TfrmMain::UserEdited.

#include "gui/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QValidator>

#include "app/build_settings.h"
#include "gui/authenticate_dialog.h"
#include "gui/signin_dialog.h"
#include "gui/form_style.h"
#include "gui/glyphs.h"
#include "gui/meter_widget.h"
#include "gui/qt_text.h"

namespace tavzip {

namespace {

// Upper-cases everything typed or pasted into an edit, as a field whose
// input is upper-cased does; the edit then holds only the upper-case text.
class TUpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
    void fixup(QString& input) const override { input = input.toUpper(); }
};

}  // namespace

TMainForm::TMainForm(TMainFormSettings settings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      browser_(this) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(ToQString(ApplicationTitle()));
    // The task bar entry: the title alone, while the caption adds the version.
    setWindowIconText(ToQString(ApplicationTitle()));
    setWindowIcon(ProgramIcon());
    setFont(FormFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, SkyBlue());
    setPalette(pal);
    setAutoFillBackground(true);
    move(34, 62);
    setFixedSize(504, 414);

    CreateControls();

    // The authentication dialog is made without owner, as the mail command
    // asks.
    logic_ = std::make_unique<TfrmMain>(WindowServices(
        *this, browser_, settings, [] { return std::make_unique<TfrmAuthenticate>(); },
        [] { return std::make_unique<TfrmSignIn>(); }));
    logic_->OnClose = [this] { close(); };
    logic_->ShowAll();
}

TMainForm::~TMainForm() {
    // The logic reports to this view while it winds down; let it go first.
    logic_.reset();
    if (cursorOverridden_) QApplication::restoreOverrideCursor();
}

void TMainForm::CreateControls() {
    Label3 = new QLabel(QStringLiteral("This program compresses the files $Details.txt, CAT.DBF and COAUTH.DBF to an "
                                       "archive file for use in the Tavora Survey. "),
                        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(Label3, 16, 8, 361, 41);

    Label4 = new QLabel(QStringLiteral("The Send button may then be used to send the archive file in an email to "
                                       "Korvane Support or the Website button can be used to upload the results.."),
                        this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(Label4, 16, 56, 369, 41);

    Label5 = AutoSizeLabel(this, QStringLiteral("SCIS ID Number:"), 16, 144, true);
    edtID = CreateEdit("edtID", "Enter SCIS school number", 120, 140, 209, 21);
    edtID->setValidator(new TUpperCaseValidator(edtID));

    Label6 = AutoSizeLabel(this, QStringLiteral("Website:"), 16, 176, true);
    edtWeb = CreateEdit("edtWeb", "Enter website for uploading results", 120, 172, 345, 21);

    Label7 = AutoSizeLabel(this, QStringLiteral("Data Folder:"), 16, 208, true);
    edtData = CreateEdit("edtData", "Enter data folder location", 120, 204, 345, 21);

    btnSFolder = CreateButton("btnSFolder", "", "Select the required folder", 472, 204, 21, 21);
    btnSFolder->setIcon(FolderGlyph());

    btnCheck = CreateButton("btnCheck", "Check data folder", "Check data folder for details", 8, 240, 105, 25);
    Label8 = AutoSizeLabel(this, QStringLiteral("Last backed up on: "), 125, 240, true);
    lblBU = AutoSizeLabel(this, QString(), 240, 240, false);
    lblBU->setObjectName(QStringLiteral("lblBU"));
    Label9 = AutoSizeLabel(this, QStringLiteral("Utilities version: "), 144, 264, true);
    lblVers = AutoSizeLabel(this, QStringLiteral("f"), 240, 264, false);
    lblVers->setObjectName(QStringLiteral("lblVers"));

    Label1 = AutoSizeLabel(this, QStringLiteral("Item Progress"), 16, 320, true);
    AbMeter1 = new TMeterWidget(this);
    AbMeter1->setObjectName(QStringLiteral("AbMeter1"));
    AbMeter1->Meter().SetUsedColor(clNavy);
    Place(AbMeter1, 120, 320, 225, 16);
    Label2 = AutoSizeLabel(this, QStringLiteral("Archive Progress"), 16, 344, true);
    AbMeter2 = new TMeterWidget(this);
    AbMeter2->setObjectName(QStringLiteral("AbMeter2"));
    AbMeter2->Meter().SetUsedColor(clNavy);
    Place(AbMeter2, 120, 344, 225, 16);

    btnZip = CreateButton("btnZip", "&Zip files", "Create archive TAV file", 411, 8, 75, 25);
    btnSend = CreateButton("btnSend", "&Send", "Send archive TAV file in email to Korvane Support", 410, 40, 75, 25);
    btnWeb = CreateButton("btnWeb", "&Website", "Load website", 410, 72, 75, 25);
    btnCopy = CreateButton("btnCopy", "Copy &file", "Copy zip file", 410, 104, 75, 25);
    btnClose = CreateButton("btnClose", "&Close", "Close the program", 411, 136, 75, 25);

    stbStatus = new QStatusBar(this);
    stbStatus->setObjectName(QStringLiteral("stbStatus"));
    stbStatus->setSizeGripEnabled(false);
    QPalette barPalette = stbStatus->palette();
    barPalette.setColor(QPalette::Window, barPalette.color(QPalette::Button));
    stbStatus->setPalette(barPalette);
    stbStatus->setAutoFillBackground(true);
    statusLabel_ = new QLabel(stbStatus);
    statusLabel_->setObjectName(QStringLiteral("stbStatusText"));
    statusLabel_->setTextFormat(Qt::PlainText);
    stbStatus->addWidget(statusLabel_, 1);
    Place(stbStatus, 0, 395, 504, 19);

    const std::pair<QLabel*, const char*> labelNames[] = {{Label1, "Label1"}, {Label2, "Label2"}, {Label5, "Label5"},
                                                           {Label6, "Label6"}, {Label7, "Label7"}, {Label8, "Label8"},
                                                           {Label9, "Label9"}};
    for (const auto& [label, name] : labelNames) label->setObjectName(QString::fromLatin1(name));

    for (QPushButton* b : {btnCheck, btnZip, btnSend, btnWeb, btnCopy}) b->setEnabled(false);

    setTabOrder(edtID, edtWeb);
    setTabOrder(edtWeb, edtData);
    setTabOrder(edtData, btnSFolder);
    setTabOrder(btnSFolder, btnCheck);
    setTabOrder(btnCheck, btnZip);
    setTabOrder(btnZip, btnSend);
    setTabOrder(btnSend, btnWeb);
    setTabOrder(btnWeb, btnCopy);
    setTabOrder(btnCopy, btnClose);

    controls_[static_cast<size_t>(TControl::edtID)] = edtID;
    controls_[static_cast<size_t>(TControl::edtWeb)] = edtWeb;
    controls_[static_cast<size_t>(TControl::edtData)] = edtData;
    controls_[static_cast<size_t>(TControl::btnSFolder)] = btnSFolder;
    controls_[static_cast<size_t>(TControl::btnCheck)] = btnCheck;
    controls_[static_cast<size_t>(TControl::lblBU)] = lblBU;
    controls_[static_cast<size_t>(TControl::lblVers)] = lblVers;
    controls_[static_cast<size_t>(TControl::btnZip)] = btnZip;
    controls_[static_cast<size_t>(TControl::btnSend)] = btnSend;
    controls_[static_cast<size_t>(TControl::btnWeb)] = btnWeb;
    controls_[static_cast<size_t>(TControl::btnCopy)] = btnCopy;
    controls_[static_cast<size_t>(TControl::btnClose)] = btnClose;

    connect(edtID, &QLineEdit::textEdited, this, [this](const QString& t) { Edited(TControl::edtID, t); });
    connect(edtWeb, &QLineEdit::textEdited, this, [this](const QString& t) { Edited(TControl::edtWeb, t); });
    connect(edtData, &QLineEdit::textEdited, this, [this](const QString& t) { Edited(TControl::edtData, t); });
    connect(btnSFolder, &QPushButton::clicked, this, [this] { Click(&TfrmMain::btnSFolderClick); });
    connect(btnCheck, &QPushButton::clicked, this, [this] { Click(&TfrmMain::btnCheckClick); });
    connect(btnZip, &QPushButton::clicked, this, [this] { Click(&TfrmMain::btnZipClick); });
    connect(btnSend, &QPushButton::clicked, this, [this] { Click(&TfrmMain::btnSendClick); });
    connect(btnWeb, &QPushButton::clicked, this, [this] { Click(&TfrmMain::btnWebClick); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { Click(&TfrmMain::btnCopyClick); });
    connect(btnClose, &QPushButton::clicked, this, [this] { logic_->btnCloseClick(); });
}

QPushButton* TMainForm::CreateButton(const char* name, const char* caption, const char* hint, int left, int top,
                                     int width, int height) {
    auto* button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromLatin1(hint));
    button->setAutoDefault(false);
    Place(button, left, top, width, height);
    return button;
}

QLineEdit* TMainForm::CreateEdit(const char* name, const char* hint, int left, int top, int width, int height) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setProperty("hint", QString::fromLatin1(hint));  // set, not shown
    Place(edit, left, top, width, height);
    return edit;
}

void TMainForm::FormCreate() { logic_->RunFormCreate(); }

QString TMainForm::StatusBarText() const { return statusLabel_->text(); }

void TMainForm::Edited(TControl control, const QString& text) { logic_->UserEdited(control, ToStdString(text)); }

void TMainForm::Click(TCommandResult (TfrmMain::*handler)()) { logic_->RunClick(handler); }

void TMainForm::closeEvent(QCloseEvent* event) {
    if (logic_ && !logic_->RequestClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// ---- TMainWindowView ------------------------------------------------------

void TMainForm::ControlChanged(TControl control, const std::string& text, bool enabled) {
    QWidget* widget = Control(control);
    if (!widget) return;
    const QSignalBlocker blocker(widget);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        const QString shown = ToQString(text);
        if (edit->text() != shown) edit->setText(shown);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(ToQString(text));
        label->adjustSize();
    }
    // Buttons keep their designed captions.
    widget->setEnabled(enabled);
}

void TMainForm::CaptionChanged(const std::string& caption) { setWindowTitle(ToQString(caption)); }

void TMainForm::StatusTextChanged(const std::string& text) { statusLabel_->setText(ToQString(text)); }

void TMainForm::RepaintStatusBar() {
    stbStatus->repaint();
    statusLabel_->repaint();
}

void TMainForm::MeterChanged(TMeter meter, int percent) {
    (meter == TMeter::AbMeter1 ? AbMeter1 : AbMeter2)->SetPercent(percent);
}

void TMainForm::SetCursor(TCursorShape cursor) {
    if (cursor == TCursorShape::crHourGlass && !cursorOverridden_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorOverridden_ = true;
    } else if (cursor == TCursorShape::crDefault && cursorOverridden_) {
        QApplication::restoreOverrideCursor();
        cursorOverridden_ = false;
    }
}

void TMainForm::ProcessMessages() { QCoreApplication::processEvents(); }

void TMainForm::Beep() { QApplication::beep(); }

void TMainForm::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, ToQString(ApplicationTitle()), MessageText(text), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("MessageDialog"));
    box.exec();
}

void TMainForm::ShowErrorMessage(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), MessageText(text), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ErrorDialog"));
    box.exec();
}

bool TMainForm::ShowQuestion(const std::string& text) {
    QMessageBox box(QMessageBox::Question, ToQString(ApplicationTitle()), MessageText(text),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("QuestionDialog"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TMainForm::ShowMessageBox(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, ToQString(caption), MessageText(text), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
}

void TMainForm::ShowException(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, ToQString(ApplicationTitle()), MessageText(message), QMessageBox::Ok,
                    this);
    box.setObjectName(QStringLiteral("ExceptionDialog"));
    box.exec();
}

}  // namespace tavzip
