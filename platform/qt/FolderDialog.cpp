#include "platform/qt/FolderDialog.h"

#include "platform/qt/QtText.h"

#include <QFileDialog>

bool TQtFolderDialog::Execute(const std::string& Caption, std::string& Folder) {
    const QString chosen = QFileDialog::getExistingDirectory(
        FOwner, ToQString(Caption), QString::fromStdString(Folder), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return false;
    Folder = chosen.toStdString();
    return true;
}
