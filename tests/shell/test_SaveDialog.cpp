// The Qt save dialog shows what a save command asks for (title, filter, default extension,
// the folder and the proposed name) and gives back the chosen file; names on disk are
// UTF-8 both ways.
#include "shell/u_MainEdit.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

int Shots = 0; // pictures taken of the dialog

struct TShown {
    std::string Title;
    QStringList Filters;
    std::string Suffix;
    fs::path Folder;
    bool Confirms = false;
};

// Runs one Execute; the dialog is looked at from inside, then accepted or cancelled.
bool runDialog(const TSaveDialogOptions& Options, bool Accept, std::string& File, TShown& Shown) {
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        Shown.Title = dialog->windowTitle().toStdString();
        Shown.Filters = dialog->nameFilters();
        Shown.Suffix = dialog->defaultSuffix().toStdString();
        Shown.Folder = dialog->directory().absolutePath().toStdString();
        Shown.Confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        if (const char* shot = std::getenv("VORKUL_SAVE_SHOT"))
            dialog->grab().save(QString::fromUtf8(shot) + QString::number(Shots++) + ".png");
        // A dialog that would confirm an overwrite it should not is cancelled (its
        // question would wait for an answer).
        if (Accept && Shown.Confirms == Options.ConfirmOverwrite)
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own, as Save runs it
        else
            dialog->reject();
    });
    TQtSaveDialog dialog(nullptr);
    return dialog.Execute(Options, File);
}

class SaveDialogTest : public testing::Test {
protected:
    void SetUp() override {
        if (const char* h = std::getenv("HOME")) OldHome = h;
        setenv("HOME", Home.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", Config.Path().c_str(), 1); // Qt keeps its last folder there
    }
    void TearDown() override {
        setenv("HOME", OldHome.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    TTempDir Home, Folder, Config;
    std::string OldHome;
};

TEST_F(SaveDialogTest, ShowsTheCommandsOptionsAndGivesTheFileAsNamedOnDisk) {
    const std::string pak = "donn\xC3\xA9"
                            "es.pak";
    Folder.Write(pak, "an archive that is there: extended, without a question");
    const std::string folder = Folder.Path().string();
    const struct {
        TSaveDialogOptions Options; // Title, Filter, DefaultExt, InitialDir, FileName, confirm
        const char* Filter;         // as the dialog lists it
        fs::path Shown;             // the folder the dialog opens in
        std::string Chosen;         // the name of the file it gives back
    } cases[] = {
        {{"Save to pak", "pak files|*.pak", "pak", folder, pak, false},
         "pak files (*.pak)",
         Folder.Path(),
         pak},
        {{"Save to file", "Script files|*.asl", "asl", folder, "\xC3\xA9t\xC3\xA9.asl", true},
         "Script files (*.asl)",
         Folder.Path(),
         "\xC3\xA9t\xC3\xA9.asl"},
        // The default extension is added to a name without one.
        {{"Save to file", "Script files|*.asl", "asl", folder, "figure", true},
         "Script files (*.asl)",
         Folder.Path(),
         "figure.asl"},
        // A folder that is not there: the home folder.
        {{"Save to file", "Script files|*.asl", "asl", folder + "/missing", "x.asl", true},
         "Script files (*.asl)",
         Home.Path(),
         "x.asl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chosen);
        const TSaveDialogOptions& o = c.Options;
        std::string file;
        TShown shown;
        ASSERT_TRUE(runDialog(o, true, file, shown));
        EXPECT_EQ(shown.Title, o.Title);
        EXPECT_EQ(shown.Filters, QStringList{QString::fromUtf8(c.Filter)});
        EXPECT_EQ(shown.Suffix, o.DefaultExt);
        EXPECT_TRUE(fs::equivalent(shown.Folder, c.Shown)) << shown.Folder;
        EXPECT_EQ(shown.Confirms, o.ConfirmOverwrite);
        EXPECT_TRUE(fs::equivalent(fs::path(file).parent_path(), c.Shown)) << file;
        EXPECT_EQ(fs::path(file).filename().string(), c.Chosen);
    }
    // Cancelled: false, and the file name is left as it was.
    std::string file = "unchanged";
    TShown shown;
    EXPECT_FALSE(runDialog(cases[0].Options, false, file, shown));
    EXPECT_EQ(shown.Title, "Save to pak");
    EXPECT_EQ(file, "unchanged");
}

} // namespace
