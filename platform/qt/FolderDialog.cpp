#include "platform/qt/FolderDialog.h"

#include "platform/qt/QtText.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {
// The given folder when it is there, else the user's home folder: Qt would otherwise open
// the folder it last visited, in any program.
QString startFolder(const std::string& Folder) {
    const QString given = QString::fromStdString(Folder);
    if (!given.isEmpty() && QFileInfo(given).isDir()) return given;
    return QDir::homePath();
}
} // namespace

bool TQtFolderDialog::Execute(const std::string& Caption, std::string& Folder) {
    const QString chosen = QFileDialog::getExistingDirectory(
        FOwner, ToQString(Caption), startFolder(Folder), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return false;
    Folder = chosen.toStdString();
    return true;
}
