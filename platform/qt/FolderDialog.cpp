/*
 * Shows Qt's folder chooser, starting in the home folder when the given path is empty or not a
 * folder; the caption is converted from Windows-1252, while paths pass as UTF-8.
 */
#include "platform/qt/FolderDialog.h"

#include "platform/qt/QtText.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

std::string HomeFolder() {
    return QDir::homePath().toStdString();
}

std::string DialogStartFolder(const std::string& Folder) {
    if (!Folder.empty() && QFileInfo(QString::fromStdString(Folder)).isDir()) return Folder;
    return HomeFolder();
}

bool TQtFolderDialog::Execute(const std::string& Caption, std::string& Folder) {
    const QString chosen = QFileDialog::getExistingDirectory(
        FOwner, ToQString(Caption), QString::fromStdString(DialogStartFolder(Folder)),
        QFileDialog::ShowDirsOnly);
    // Cancelling gives an empty string; Folder then keeps its value.
    if (chosen.isEmpty()) return false;
    Folder = chosen.toStdString();
    return true;
}
