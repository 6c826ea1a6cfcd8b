#pragma once
// The one exception guard of the window's event handlers: no exception crosses Qt's event
// loop; its text is shown in a message box, as the class library's default handler did.
#include <QApplication>
#include <exception>
#include <stdexcept>
#include <string>

// Shows one message to the user, or asks a yes-or-no question; tests put their own in
// place of the message box.
class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual void Show(const std::string& Text) = 0; // Windows-1252 text
    // True when the user answers yes. A box that cannot ask answers no.
    virtual bool Ask(const std::string& Text) {
        (void)Text;
        return false;
    }
};
// The message box in use (the Qt one unless replaced); never none.
IMessageBox& MessageBoxService();
// Replaces it (none restores the Qt one); returns the previous one.
IMessageBox* SetMessageBoxService(IMessageBox* Box);
void ShowMessage(const std::string& Text);
bool AskQuestion(const std::string& Text);

// Ends the start-up: the window is not made and the program ends with ExitCode.
class EStartupAbort : public std::runtime_error {
public:
    explicit EStartupAbort(int Code) : std::runtime_error("start-up ended"), ExitCode(Code) {}
    int ExitCode;
};

// The text the guard shows for the exception in flight.
std::string ExceptionText(std::exception_ptr E);

template <class F> void Guard(F&& Body) {
    try {
        Body();
    } catch (const EStartupAbort&) {
        throw;
    } catch (...) {
        ShowMessage(ExceptionText(std::current_exception()));
    }
}

// The application: every event it delivers runs inside the guard. The program and the
// window tests both start this one.
class TVorkulApplication : public QApplication {
public:
    TVorkulApplication(int& argc, char** argv);
    bool notify(QObject* Receiver, QEvent* Event) override;
};
