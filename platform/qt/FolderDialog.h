#pragma once
// The folder chooser of the archive loader, as a Qt dialog.
#include "archive/u_Pak.h"

class QWidget;

class TQtFolderDialog : public IFolderDialog {
public:
    explicit TQtFolderDialog(QWidget* Owner = nullptr) : FOwner(Owner) {}
    bool Execute(const std::string& Caption, std::string& Folder) override;

private:
    QWidget* FOwner;
};
