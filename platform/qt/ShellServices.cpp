#include "platform/qt/ShellServices.h"

#include <QDesktopServices>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {
class TDesktopOpener : public IShellOpener {
public:
    bool Open(const std::string& nativeFile) override {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(nativeFile)));
    }
};

class TDesktopTrash : public ITrash {
public:
    bool MoveToTrash(const std::string& nativeFile) override {
        FError.clear();
        return MoveFileToTrash(nativeFile, &FError);
    }
    std::string LastError() const override { return FError; }

private:
    std::string FError;
};

// Makes the folder and its missing parents, each missing one private to the user (0700).
// Empty on success, else why not.
std::string makePrivateFolders(const fs::path& dir) {
    fs::path cur;
    for (const fs::path& part : dir) {
        cur /= part;
        struct stat st {};
        if (stat(cur.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return cur.string() + " is not a folder";
            continue;
        }
        if (mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST)
            return cur.string() + ": " + std::strerror(errno);
    }
    return {};
}
} // namespace

ITrash& DesktopTrash() {
    static TDesktopTrash trash;
    return trash;
}

IShellOpener& DesktopOpener() {
    static TDesktopOpener opener;
    return opener;
}

// The home trash ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash) with its "files"
// and "info" folders is made first where it is missing: Qt does not make its parents, and
// when it finds no trash it moves the file into "files" and "info" folders under the
// current folder instead. Without a home trash nothing is moved.
bool MoveFileToTrash(const std::string& nativeFile, std::string* Error) {
    const auto fail = [&](const std::string& why) {
        if (Error) *Error = why;
        return false;
    };
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty()) return fail("The user's data folder is not known.");
    const fs::path trash = fs::path(dataHome.toStdString()) / "Trash";
    for (const char* sub : {"files", "info"})
        if (const std::string why = makePrivateFolders(trash / sub); !why.empty())
            return fail("The trash folder cannot be made (" + why + ").");
    if (!QFile::moveToTrash(QString::fromStdString(nativeFile)))
        return fail("The file could not be moved to the trash.");
    return true;
}
