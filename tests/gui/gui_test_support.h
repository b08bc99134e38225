// Helpers of the window tests: the application object, typing into a
// widget, and a responder that answers the modal windows a command opens
// (message boxes, the authentication dialog, the folder browser) while the
// command waits in their event loop.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace tavzip::testing {

// The one application object of the test program; the platform is Qt's
// offscreen one unless QT_QPA_PLATFORM names another. It lives until the
// process ends: destroying it among the static destructors, after parts
// of Qt it relies on are gone, crashes on the X11 platform.
inline QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Types text into widget key by key, as the keyboard would.
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Presses one key (Enter, Escape, Tab...) on widget.
inline void PressKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// A message box as the responder saw it.
struct TSeenBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    Qt::TextFormat Format = Qt::AutoText;  // as its text label shows it
};

// Polls for modal windows while alive. Message boxes are recorded and
// closed with their OK button; any other modal window goes to OnModal,
// which must close it (or it is rejected after the handler returns).
class TModalResponder {
public:
    explicit TModalResponder(std::function<void(QWidget*)> onModal = {}) : onModal_(std::move(onModal)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    std::vector<TSeenBox> Boxes;
    std::vector<QString> ModalTitles;  // every other modal window, in order
    bool AnswerYes = true;             // the button a question box gets

    std::vector<QString> Texts() const {
        std::vector<QString> texts;
        for (const auto& b : Boxes) texts.push_back(b.Text);
        return texts;
    }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == handled_) return;
        handled_ = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            Boxes.push_back({box->windowTitle(), box->text(), box->icon(), label ? label->textFormat() : Qt::AutoText});
            if (QAbstractButton* answer = box->button(AnswerYes ? QMessageBox::Yes : QMessageBox::No)) answer->click();
            else box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
            return;
        }
        ModalTitles.push_back(modal->windowTitle());
        QPointer<QWidget> guard(modal);
        if (onModal_) onModal_(modal);
        if (guard && guard->isVisible()) QMetaObject::invokeMethod(guard, "reject");
    }

    QTimer timer_;
    QPointer<QWidget> handled_;
    std::function<void(QWidget*)> onModal_;
};

}  // namespace tavzip::testing
