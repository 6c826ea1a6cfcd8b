#include "platform/qt/ShellServices.h"

#include <QDesktopServices>
#include <QFile>
#include <QString>
#include <QUrl>

namespace {
class TDesktopOpener : public IShellOpener {
public:
    bool Open(const std::string& nativeFile) override {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(nativeFile)));
    }
};

class TDesktopTrash : public ITrash {
public:
    bool MoveToTrash(const std::string& nativeFile) override { return MoveFileToTrash(nativeFile); }
};
} // namespace

ITrash& DesktopTrash() {
    static TDesktopTrash trash;
    return trash;
}

IShellOpener& DesktopOpener() {
    static TDesktopOpener opener;
    return opener;
}

bool MoveFileToTrash(const std::string& nativeFile) {
    return QFile::moveToTrash(QString::fromStdString(nativeFile));
}
