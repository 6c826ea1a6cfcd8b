// Two names of files are the same file when they lead to it, however they were written.
#include "platform/Files.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(SameFile, NamesAreComparedByTheFilesTheyLeadTo) {
    TTempDir d;
    d.Write("paks/a.pak", "a");
    d.Write("paks/b.pak", "b");
    std::filesystem::create_symlink(d.Path() / "paks", d.Path() / "linked");
    struct TCwd {
        std::filesystem::path Old = std::filesystem::current_path();
        ~TCwd() { std::filesystem::current_path(Old); }
    } cwd;
    std::filesystem::current_path(d.Path());
    const std::string full = (d.Path() / "paks" / "a.pak").string();
    const struct {
        const char* A;
        std::string B;
        bool Same;
    } cases[] = {
        {"paks/a.pak", full, true},                                   // relative and absolute
        {"./paks/../paks/a.pak", full, true},                         // dots
        {"linked/a.pak", full, true},                                 // through a link
        {"paks/b.pak", full, false},                                  // another file
        {"paks/new.pak", (d.Path() / "paks/new.pak").string(), true}, // not there yet
        {"paks/new.pak", (d.Path() / "paks/other.pak").string(), false},
        {"", full, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SameFile(c.A, c.B), c.Same) << c.A << " / " << c.B;
}

} // namespace
