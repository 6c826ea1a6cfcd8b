/*
 * Shows messages and questions through one replaceable box and keeps exceptions thrown by event
 * handlers out of Qt's event loop. The application's notify runs each delivery inside Guard, which
 * turns a caught exception into text with ExceptionText and passes it to ShowMessage. That goes to
 * gBox when one is set and to the Qt box otherwise, so a replacement box receives the guard's
 * messages too.
 */
#include "shell/u_Guard.h"

#include "platform/qt/QtText.h"

#include <QMessageBox>

namespace {
class TQtMessageBox : public IMessageBox {
public:
    void Show(const std::string& Text) override {
        QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                        ToQString(Text), QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    }
    bool Ask(const std::string& Text) override {
        QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                        ToQString(Text), QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes;
    }
};
TQtMessageBox gQtBox;
IMessageBox* gBox = nullptr;
} // namespace

IMessageBox& MessageBoxService() {
    return gBox ? *gBox : gQtBox;
}

IMessageBox* SetMessageBoxService(IMessageBox* Box) {
    IMessageBox* old = gBox;
    gBox = Box;
    return old;
}

void ShowMessage(const std::string& Text) {
    MessageBoxService().Show(Text);
}

bool AskQuestion(const std::string& Text) {
    return MessageBoxService().Ask(Text);
}

std::string ExceptionText(std::exception_ptr E) {
    try {
        std::rethrow_exception(E);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception.";
    }
}

TVorkulApplication::TVorkulApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The name titles the message boxes. No display name is set: Qt would append it to
    // every window title the window manager shows.
    setApplicationName("Vorkul Viewer");
}

bool TVorkulApplication::notify(QObject* Receiver, QEvent* Event) {
    bool result = false;
    // When a handler throws and its text is shown, result stays false, so Qt sees the event as not
    // handled. EStartupAbort still leaves through Guard to the caller.
    Guard([&] { result = QApplication::notify(Receiver, Event); });
    return result;
}
