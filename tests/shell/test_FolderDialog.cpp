// The Qt folder dialog opens in the folder it is given, else in the user's home folder,
// never in the folder Qt remembers from an earlier dialog.
#include "platform/qt/FolderDialog.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
// Runs one Execute and answers the dialog from inside it: Answer gets the dialog and may
// accept it; otherwise it is cancelled. Returns the folder the dialog showed first.
std::string runDialog(const std::string& Caption, std::string& Folder, bool& Chosen,
                      const std::function<void(QFileDialog&)>& Answer = {}) {
    std::string shown = "(no dialog)";
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        shown = fs::path(dialog->directory().absolutePath().toStdString()).string();
        EXPECT_EQ(dialog->windowTitle().toStdString(), Caption);
        if (Answer)
            Answer(*dialog);
        else
            dialog->reject();
    });
    TQtFolderDialog folders;
    Chosen = folders.Execute(Caption, Folder);
    return shown;
}
} // namespace

TEST(FolderDialog, OpensInTheGivenFolderElseInTheHomeFolder) {
    TTempDir home, elsewhere, config;
    const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1); // Qt keeps its last folder there
    const fs::path oldCwd = fs::current_path();
    fs::current_path(elsewhere.Path());
    fs::create_directories(elsewhere.Path() / "visited");
    fs::create_directories(home.Path() / "game");

    // A folder chosen earlier, which Qt remembers as the last one visited.
    std::string folder = (elsewhere.Path() / "visited").string();
    bool chosen = false;
    runDialog("Extract where ?", folder, chosen, [&](QFileDialog& d) {
        d.selectFile(QString::fromStdString(folder));
        static_cast<QDialog&>(d).accept(); // QFileDialog's own accept, as OK runs it
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(fs::path(folder), elsewhere.Path() / "visited");

    const std::string homeFolder = fs::canonical(home.Path()).string();
    const struct {
        std::string Given;
        std::string Shown;
    } cases[] = {
        {"", homeFolder},                                          // no folder known
        {(home.Path() / "missing").string() + "/", homeFolder},    // not there
        {(home.Path() / "game").string() + "/", homeFolder + "/game"}, // a game folder
    };
    for (const auto& c : cases) {
        std::string f = c.Given;
        EXPECT_EQ(fs::canonical(runDialog("Directory of Arx Fatalis", f, chosen)).string(), c.Shown)
            << c.Given;
        EXPECT_FALSE(chosen);
        EXPECT_EQ(f, c.Given); // a cancelled dialog leaves the folder as it was
    }

    fs::current_path(oldCwd);
    setenv("HOME", oldHome.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
}
