#pragma once
// The folder chooser of the archive loader and of extraction, as a Qt dialog. It opens in
// the folder it is given when that is there, else in the user's home folder.
#include "platform/FolderDialog.h"

#include <string>

class QWidget;

class TQtFolderDialog : public IFolderDialog {
public:
    explicit TQtFolderDialog(QWidget* Owner = nullptr) : FOwner(Owner) {}
    bool Execute(const std::string& Caption, std::string& Folder) override;

private:
    QWidget* FOwner;
};

// The user's home folder, where dialogs start when no folder is known.
std::string HomeFolder();
// The folder a dialog opens in: Folder when it is an existing folder, else the home
// folder (Qt would otherwise open the folder it last visited, in any program).
std::string DialogStartFolder(const std::string& Folder);
