#pragma once
// The folder chooser, as the archive loader (asking for the game folder) and extraction
// (asking where to write) see it; the shell supplies the real one, tests their own.
#include <string>

class IFolderDialog {
public:
    virtual ~IFolderDialog() = default;
    // False when the user cancels; Folder gives the folder to start in and receives the
    // chosen one.
    virtual bool Execute(const std::string& Caption, std::string& Folder) = 0;
};
