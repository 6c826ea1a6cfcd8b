#pragma once
// The folder chooser of the archive loader and of extraction, as a Qt dialog. It opens in
// the folder it is given when that is there, else in the user's home folder.
#include "archive/u_Pak.h"

class QWidget;

class TQtFolderDialog : public IFolderDialog {
public:
    explicit TQtFolderDialog(QWidget* Owner = nullptr) : FOwner(Owner) {}
    bool Execute(const std::string& Caption, std::string& Folder) override;

private:
    QWidget* FOwner;
};
