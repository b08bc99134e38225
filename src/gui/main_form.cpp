// The main window on screen (see main_form.h).
//
// The form and its controls are made from the main window's design
// (app/main_form_design.h): a fixed client area at the designed place,
// every control at its client position and size in the design's order,
// labels without a size sized to their text, the tab order as designed.
// Buttons show their hints as tooltips; the edit fields carry theirs
// (property "hint") without showing them. What only this window adds
// stays here: the word wrap of the fixed-size labels, the upper-casing
// validator of edtID, the folder glyph, the status bar's text label.
//
// Texts set by the logic are shown with the widget's signals blocked, so a
// change the logic makes never comes back to it as a user edit; only
// textEdited (typing, pasting) reaches TfrmMain::UserEdited.
//
// Every label and message box shows its text as plain text: much of it
// comes from outside (file names, settings, a server's reply), and rich
// text there could show a link that opens an address when clicked.
//
// Keyboard and screen reader: each field's label is its buddy and carries
// its keyboard letter, and the controls without a caption of their own get
// accessible names (TAccessibleControl of the design).
//
// The form's context menu (right mouse button, or the keyboard's menu key
// on a control that has no menu of its own) offers "Sign out of MAILBOX"
// while a sign-in is kept; without one there is no menu at all.

#include "gui/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QValidator>
#include <span>
#include <string_view>
#include <type_traits>

#include "app/build_settings.h"
#include "app/main_form_design.h"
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
    setAutoFillBackground(true);
    move(TMainFormDesign::Left, TMainFormDesign::Top);
    setFixedSize(TMainFormDesign::ClientWidth, TMainFormDesign::ClientHeight);

    CreateControls();
    ApplyColours();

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

namespace {

// Where the window keeps each control of the design, by its name: the
// member is set as the control is made, so nothing is looked up again.
struct TKeptControl {
    const char* Name;
    void (*Keep)(TMainForm& form, QWidget* control);
};

template <auto Member>
void KeepIn(TMainForm& form, QWidget* control) {
    using TWidget = std::remove_pointer_t<std::remove_reference_t<decltype(form.*Member)>>;
    form.*Member = static_cast<TWidget*>(control);
}

constexpr TKeptControl kKeptControls[] = {
    {"Label1", &KeepIn<&TMainForm::Label1>},         {"Label2", &KeepIn<&TMainForm::Label2>},
    {"Label3", &KeepIn<&TMainForm::Label3>},         {"Label4", &KeepIn<&TMainForm::Label4>},
    {"Label5", &KeepIn<&TMainForm::Label5>},         {"Label6", &KeepIn<&TMainForm::Label6>},
    {"Label7", &KeepIn<&TMainForm::Label7>},         {"Label8", &KeepIn<&TMainForm::Label8>},
    {"Label9", &KeepIn<&TMainForm::Label9>},         {"edtID", &KeepIn<&TMainForm::edtID>},
    {"edtWeb", &KeepIn<&TMainForm::edtWeb>},         {"edtData", &KeepIn<&TMainForm::edtData>},
    {"btnSFolder", &KeepIn<&TMainForm::btnSFolder>}, {"btnCheck", &KeepIn<&TMainForm::btnCheck>},
    {"lblBU", &KeepIn<&TMainForm::lblBU>},           {"lblVers", &KeepIn<&TMainForm::lblVers>},
    {"AbMeter1", &KeepIn<&TMainForm::AbMeter1>},     {"AbMeter2", &KeepIn<&TMainForm::AbMeter2>},
    {"btnZip", &KeepIn<&TMainForm::btnZip>},         {"btnSend", &KeepIn<&TMainForm::btnSend>},
    {"btnWeb", &KeepIn<&TMainForm::btnWeb>},         {"btnCopy", &KeepIn<&TMainForm::btnCopy>},
    {"btnClose", &KeepIn<&TMainForm::btnClose>},     {"stbStatus", &KeepIn<&TMainForm::stbStatus>},
};

}  // namespace

void TMainForm::CreateControls() {
    // One control a row of the design, in its order, kept as it is made.
    for (const TFormControl& design : TMainFormDesign::Controls) {
        QWidget* control = CreateControl(design);
        control->setObjectName(QString::fromLatin1(design.Name));
        if (!design.SizedByText()) Place(control, design.Left, design.Top, design.Width, design.Height);
        if (!design.Enabled) control->setEnabled(false);
        for (const TKeptControl& kept : kKeptControls)
            if (std::string_view(kept.Name) == design.Name) kept.Keep(*this, control);
        for (int i = 0; i < kControlCount; ++i)
            if (std::string_view(ControlName(static_cast<TControl>(i))) == design.Name)
                controls_[static_cast<size_t>(i)] = control;
        tabOrder_.push_back(control);
    }
    NameControls();
    edtID->setValidator(new TUpperCaseValidator(edtID));
    btnSFolder->setIcon(FolderGlyph());
    const std::span<const char* const> order = TabOrder();
    const auto named = [this](const char* name) {
        for (QWidget* control : tabOrder_)
            if (control->objectName() == QLatin1String(name)) return control;
        return static_cast<QWidget*>(nullptr);
    };
    for (size_t i = 1; i < order.size(); ++i) setTabOrder(named(order[i - 1]), named(order[i]));
    ConnectControls();
}

QWidget* TMainForm::CreateControl(const TFormControl& design) {
    const QString text = ToQString(DesignedText(design));
    switch (design.Kind) {
        case TControlKind::ckLabel: {
            if (design.SizedByText()) return AutoSizeLabel(this, text, design.Left, design.Top, design.Bold);
            auto* label = new QLabel(text, this);
            if (design.Bold) label->setFont(FormFont(true));
            label->setWordWrap(true);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return label;
        }
        case TControlKind::ckEdit: {
            QLineEdit* edit =
                CreateEdit(design.Name, design.HiddenHint(), design.Left, design.Top, design.Width, design.Height);
            edit->setText(text);
            return edit;
        }
        case TControlKind::ckButton:
            return CreateButton(design.Name, design.Text, design.Tooltip(), design.Left, design.Top, design.Width,
                                design.Height);
        case TControlKind::ckMeter: {
            auto* meter = new TMeterWidget(this);
            meter->Meter().SetUsedColor(TMainFormDesign::MeterUsedColor);
            meter->Meter().SetUnusedColor(TMainFormDesign::MeterUnusedColor);
            return meter;
        }
        case TControlKind::ckStatusBar: {
            auto* bar = new QStatusBar(this);
            bar->setSizeGripEnabled(false);
            bar->setAutoFillBackground(true);  // in the button face (ApplyColours)
            statusLabel_ = new QLabel(bar);
            statusLabel_->setObjectName(QStringLiteral("stbStatusText"));
            statusLabel_->setTextFormat(Qt::PlainText);
            bar->addWidget(statusLabel_, 1);
            return bar;
        }
    }
    Assert(false, "CreateControl: a kind of control the window does not make");
    return nullptr;
}

void TMainForm::ConnectControls() {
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

// Names for a screen reader; each field's label names it and carries its
// keyboard letter.
void TMainForm::NameControls() {
    for (const TAccessibleControl& reached : AccessibleControls) {
        auto* control = findChild<QWidget*>(QString::fromLatin1(reached.Name), Qt::FindDirectChildrenOnly);
        control->setAccessibleName(QString::fromLatin1(reached.AccessibleName));
        if (!reached.Label) continue;
        auto* label = findChild<QLabel*>(QString::fromLatin1(reached.Label), Qt::FindDirectChildrenOnly);
        label->setBuddy(control);
        if (!reached.LabelCaption) continue;
        // The mark before the letter takes no room: the label keeps its size.
        label->setText(QString::fromLatin1(reached.LabelCaption));
        label->adjustSize();
    }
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

void TMainForm::ApplyColours() {
    // The application palette is the platform's (or what its user set).
    const QPalette platform = QApplication::palette();
    appliedPalette_ = platform.cacheKey();
    const QScopedValueRollback<bool> applying(applyingColours_, true);
    platformColours_ = PlatformColoursWanted(platform);
    QPalette own;  // only the roles set here; the rest follows the platform
    if (!platformColours_) own.setColor(QPalette::Window, SkyBlue());
    setPalette(own);
    QPalette bar;
    bar.setColor(QPalette::Window, platform.color(QPalette::Button));
    stbStatus->setPalette(bar);
    for (TMeterWidget* meter : {AbMeter1, AbMeter2}) meter->SetPlatformColours(platformColours_);
}

void TMainForm::changeEvent(QEvent* event) {
    // A scheme changed while the window is open: the application palette
    // reached the form (as a change of its own palette).
    if (event->type() == QEvent::PaletteChange && !applyingColours_ &&
        QApplication::palette().cacheKey() != appliedPalette_)
        ApplyColours();
    QWidget::changeEvent(event);
}

void TMainForm::contextMenuEvent(QContextMenuEvent* event) {
    if (!logic_ || logic_->Busy() || !logic_->SignOutOffered()) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mnuForm"));
    // An ampersand of the mailbox is shown, not taken as a keyboard letter.
    QString caption = ToQString(logic_->SignOutCaption());
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* signOut = menu.addAction(caption);
    signOut->setObjectName(QStringLiteral("actSignOut"));
    if (menu.exec(event->globalPos()) == signOut) Click(&TfrmMain::SignOutClick);
}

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

int TMainForm::RunBox(QMessageBox::Icon icon, const QString& title, const std::string& text,
                      QMessageBox::StandardButtons buttons, const char* name) {
    QMessageBox box(icon, title, MessageText(text), buttons, this);
    box.setObjectName(QString::fromLatin1(name));
    box.setTextFormat(Qt::PlainText);
    if (buttons & QMessageBox::No) box.setDefaultButton(QMessageBox::No);
    return box.exec();
}

void TMainForm::ShowMessage(const std::string& text) {
    RunBox(QMessageBox::NoIcon, ToQString(ApplicationTitle()), text, QMessageBox::Ok, "MessageDialog");
}

void TMainForm::ShowErrorMessage(const std::string& text) {
    RunBox(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, "ErrorDialog");
}

bool TMainForm::ShowQuestion(const std::string& text) {
    return RunBox(QMessageBox::Question, ToQString(ApplicationTitle()), text, QMessageBox::Yes | QMessageBox::No,
                  "QuestionDialog") == QMessageBox::Yes;
}

void TMainForm::ShowMessageBox(const std::string& caption, const std::string& text) {
    RunBox(QMessageBox::NoIcon, ToQString(caption), text, QMessageBox::Ok, "MessageBox");
}

void TMainForm::ShowException(const std::string& message) {
    RunBox(QMessageBox::Critical, ToQString(ApplicationTitle()), message, QMessageBox::Ok, "ExceptionDialog");
}

}  // namespace tavzip
