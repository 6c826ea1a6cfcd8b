// The freedesktop trash: made where it is missing, and never anywhere else.
#include "platform/qt/ShellServices.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {
// HOME and XDG_DATA_HOME pointed into a fresh folder, the current folder elsewhere; all
// restored afterwards.
class TrashTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            const char* v = getenv(name);
            Saved.push_back({name, v != nullptr, v ? v : ""});
        }
        OldCwd = fs::current_path();
        fs::current_path(Cwd.Path());
        setenv("HOME", Home.Path().c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override {
        fs::current_path(OldCwd);
        for (const auto& s : Saved) {
            if (s.Set)
                setenv(s.Name, s.Value.c_str(), 1);
            else
                unsetenv(s.Name);
        }
    }
    // A user file to delete, in a folder of its own.
    fs::path UserFile(const std::string& name) {
        fs::create_directories(Game.Path() / "graph");
        const fs::path f = Game.Path() / "graph" / name;
        std::ofstream(f) << "user copy";
        return f;
    }
    static unsigned modeOf(const fs::path& p) {
        struct stat st {};
        return stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    }
    struct TSaved {
        const char* Name;
        bool Set;
        std::string Value;
    };
    std::vector<TSaved> Saved;
    fs::path OldCwd;
    TTempDir Home, Cwd, Game;
};
} // namespace

TEST_F(TrashTest, MissingTrashFoldersAreMadeAndTheFileMovesIntoThem) {
    const struct {
        const char* DataHome; // XDG_DATA_HOME below Home; none: unset (~/.local/share)
        const char* Trash;    // the trash folder below Home
    } cases[] = {
        {nullptr, ".local/share/Trash"},
        {"data/home", "data/home/Trash"},
    };
    for (const auto& c : cases) {
        if (c.DataHome)
            setenv("XDG_DATA_HOME", (Home.Path() / c.DataHome).c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        const fs::path file = UserFile(std::string("cursor_") + (c.DataHome ? "b" : "a") + ".bmp");
        EXPECT_TRUE(DesktopTrash().MoveToTrash(file.string())) << DesktopTrash().LastError();
        const fs::path trash = Home.Path() / c.Trash;
        EXPECT_FALSE(fs::exists(file)) << c.Trash;
        EXPECT_TRUE(fs::exists(trash / "files" / file.filename())) << c.Trash;
        EXPECT_TRUE(fs::exists(trash / "info" / (file.filename().string() + ".trashinfo")))
            << c.Trash;
        for (const fs::path& dir : {trash, trash / "files", trash / "info"})
            EXPECT_EQ(modeOf(dir), 0700u) << dir;
        EXPECT_TRUE(fs::is_empty(Cwd.Path())) << "the current folder got " << c.Trash;
    }
}

// Where the trash cannot be made, the file stays and the reason is given.
TEST_F(TrashTest, WithoutATrashTheFileStaysWhereItIs) {
    std::ofstream(Home.Path() / "blocked") << "a file where the data folder should be";
    setenv("XDG_DATA_HOME", (Home.Path() / "blocked" / "share").c_str(), 1);
    const fs::path file = UserFile("cursor.bmp");
    EXPECT_FALSE(DesktopTrash().MoveToTrash(file.string()));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_NE(DesktopTrash().LastError(), "");
    EXPECT_TRUE(fs::is_empty(Cwd.Path()));
}
