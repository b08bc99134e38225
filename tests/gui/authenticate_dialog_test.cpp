// The mail authentication dialog: its designed layout, its OK button, and
// what GetCredentials hands back for each way of closing it.

#include "gui/authenticate_dialog.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "gui_test_support.h"

namespace tavzip {
namespace {

// The fixture only makes sure the test program's single application object exists before any
// widget is built, because Qt widgets cannot be constructed without one.
class AuthenticateDialogTest : public ::testing::Test {
protected:
    // TestApplication creates the QApplication on its first call and returns the same object on
    // every later call, so running it in each SetUp is harmless.
    void SetUp() override { testing::TestApplication(); }
};

TEST_F(AuthenticateDialogTest, LayoutCaptionsHintsAndTabOrder) {
    TfrmAuthenticate dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mail Authentication"));
    EXPECT_EQ(dialog.size(), QSize(401, 214));
    // Equal minimum and maximum sizes leave the dialog fixed at 401 by 214, so it cannot be
    // resized.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    // The background is drawn in the button face colour, so both palette roles must give the same
    // colour.
    EXPECT_EQ(dialog.palette().color(QPalette::Window), dialog.palette().color(QPalette::Button));

    // One row per control: where the control sits, and its tooltip text, where an empty Tip means
    // the control has no tooltip.
    struct Row {
        QWidget* Control;
        QRect Geometry;
        QString Tip;
    } rows[] = {
        {dialog.Bevel1, QRect(8, 8, 385, 161), ""},
        {dialog.ledUser, QRect(80, 40, 297, 21), "Enter username"},
        {dialog.ledPassw, QRect(80, 96, 177, 21), "Enter password"},
        {dialog.btnOK, QRect(123, 180, 75, 25), ""},
        {dialog.btnCancel, QRect(203, 180, 75, 25), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Control->objectName().toStdString());
        EXPECT_EQ(row.Control->geometry(), row.Geometry);
        EXPECT_EQ(row.Control->toolTip(), row.Tip);
    }
    // Each caption stands left of its field, on its line.
    for (auto [label, edit, caption] : {std::tuple{dialog.lblUser, dialog.ledUser, "Username: "},
                                        std::tuple{dialog.lblPassw, dialog.ledPassw, "Password: "}}) {
        EXPECT_EQ(label->text(), QString::fromLatin1(caption));
        // QRect::right() is left plus width minus one, so this allows the label to end just before
        // the field starts; the next two checks require the vertical spans to overlap, which is
        // what being on the field's line means here.
        EXPECT_LE(label->geometry().right(), edit->geometry().left());
        EXPECT_LT(label->geometry().top(), edit->geometry().bottom());
        EXPECT_GT(label->geometry().bottom(), edit->geometry().top());
    }
    EXPECT_EQ(dialog.btnOK->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("Cancel"));
    // OK is the default button, so Enter would press it, yet it starts disabled because both
    // fields are empty.
    EXPECT_TRUE(dialog.btnOK->isDefault());
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    EXPECT_EQ(dialog.ledPassw->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.ledUser->text().isEmpty());
    EXPECT_TRUE(dialog.ledPassw->text().isEmpty());

    QStringList order;
    QWidget* w = dialog.btnOK;
    // Walks the focus chain once round from OK and keeps only widgets that accept Tab focus; the
    // cap of ten ends the walk if the chain never returns to OK.
    do {
        if (w->focusPolicy() & Qt::TabFocus) order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != dialog.btnOK && order.size() < 10);
    EXPECT_EQ(order, QStringList({"btnOK", "btnCancel", "ledUser", "ledPassw"}));
}

TEST_F(AuthenticateDialogTest, PasswordCharactersShowAsStars) {
    TfrmAuthenticate dialog;
    dialog.show();
    testing::TypeText(dialog.ledPassw, QStringLiteral("abc"));
    // displayText is what the field shows and text() is what was typed: three characters give
    // three stars, while the typed text stays intact.
    EXPECT_EQ(dialog.ledPassw->displayText(), QStringLiteral("***"));
    EXPECT_EQ(dialog.ledPassw->text(), QStringLiteral("abc"));
}

// The OK rule itself is tested with the other window rules (app tests);
// here the dialog applies it whenever either field is edited.
TEST_F(AuthenticateDialogTest, OkFollowsTheRuleAsEitherFieldIsEdited) {
    TfrmAuthenticate dialog;
    // Erasing by select-all and Backspace sends the change through key handling, as a user's edit
    // would, rather than setting the text directly.
    const auto erase = [](QLineEdit* edit) {
        edit->selectAll();
        testing::PressKey(edit, Qt::Key_Backspace);
    };
    EXPECT_FALSE(dialog.btnOK->isEnabled()) << "both fields empty";
    testing::TypeText(dialog.ledUser, QStringLiteral("u"));
    EXPECT_FALSE(dialog.btnOK->isEnabled()) << "user name only";
    // A single blank is enough for the password: once both fields are non-empty, OK is enabled,
    // even if one holds only a space.
    testing::TypeText(dialog.ledPassw, QStringLiteral(" "));
    EXPECT_TRUE(dialog.btnOK->isEnabled()) << "both typed";
    erase(dialog.ledUser);
    EXPECT_FALSE(dialog.btnOK->isEnabled()) << "user name erased";
    testing::TypeText(dialog.ledUser, QStringLiteral("v"));
    EXPECT_TRUE(dialog.btnOK->isEnabled()) << "user name typed again";
    erase(dialog.ledPassw);
    EXPECT_FALSE(dialog.btnOK->isEnabled()) << "password erased";
}

// How the dialog is closed, and what GetCredentials answers.
struct CloseCase {
    const char* Name;
    const char* User;
    const char* Password;
    std::function<void(TfrmAuthenticate&)> Close;
    // Whether GetCredentials should return true and hand the typed user name and password back to
    // the caller.
    bool Confirmed;
};

TEST_F(AuthenticateDialogTest, OnlyOkHandsTheFieldsBack) {
    const CloseCase cases[] = {
        {"OK button", "ann", "pw", [](TfrmAuthenticate& d) { d.btnOK->click(); }, true},
        {"Enter", "ann", "pw", [](TfrmAuthenticate& d) { testing::PressKey(d.ledPassw, Qt::Key_Return); }, true},
        {"Enter while OK is disabled", "ann", "",
         [](TfrmAuthenticate& d) {
             testing::PressKey(d.ledPassw, Qt::Key_Return);
             // With the password empty, OK is disabled and Enter must not close the dialog; Cancel
             // then ends the modal loop, so the case cannot hang and still expects false.
             if (d.isVisible()) d.btnCancel->click();
         },
         false},
        {"Cancel button", "ann", "pw", [](TfrmAuthenticate& d) { d.btnCancel->click(); }, false},
        {"Escape", "ann", "pw", [](TfrmAuthenticate& d) { testing::PressKey(&d, Qt::Key_Escape); }, false},
        {"window frame", "ann", "pw", [](TfrmAuthenticate& d) { d.close(); }, false},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmAuthenticate dialog;
        // GetCredentials returns only after the dialog closes; this zero-delay timer fires inside
        // its modal event loop, so typing and closing happen while the dialog is modal.
        QTimer::singleShot(0, &dialog, [&] {
            EXPECT_EQ(dialog.focusWidget(), dialog.ledUser) << "typing starts in the user-name field";
            testing::TypeText(dialog.ledUser, QString::fromLatin1(c.User));
            testing::TypeText(dialog.ledPassw, QString::fromLatin1(c.Password));
            c.Close(dialog);
        });
        // The sentinel values show that a dialog closed without OK leaves the caller's strings
        // exactly as they were.
        std::string user = "unchanged", password = "unchanged";
        EXPECT_EQ(dialog.GetCredentials(user, password), c.Confirmed);
        EXPECT_EQ(user, c.Confirmed ? c.User : "unchanged");
        EXPECT_EQ(password, c.Confirmed ? c.Password : "unchanged");
    }
}

}  // namespace
}  // namespace tavzip
