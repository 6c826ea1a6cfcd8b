// No exception crosses the event loop: the guard shows its text in the message box.
#include "shell/u_Guard.h"

#include <QEvent>
#include <gtest/gtest.h>

namespace {
class TBox : public IMessageBox {
public:
    void Show(const std::string& Text) override { Messages.push_back(Text); }
    std::vector<std::string> Messages;
};

class TThrower : public QObject {
public:
    int Kind = 0;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        if (Kind == 0) throw std::runtime_error("Stream read error");
        throw 42;
    }
};
} // namespace

TEST(Guard, EventHandlerErrorsGoToTheMessageBox) {
    TBox box;
    IMessageBox* old = SetMessageBoxService(&box);
    TThrower t;
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&t, &e);
    t.Kind = 1;
    QCoreApplication::sendEvent(&t, &e);
    Guard([] {}); // nothing to show
    SetMessageBoxService(old);
    EXPECT_EQ(box.Messages, (std::vector<std::string>{"Stream read error", "Unknown exception."}));
}
