#pragma once
// The desktop's services: opening a file with its handler and the freedesktop trash.
#include <string>

// Opens a file with the desktop's handler for it; tests put their own in its place.
class IShellOpener {
public:
    virtual ~IShellOpener() = default;
    // Returns false when the desktop reports a failure (callers may ignore it).
    virtual bool Open(const std::string& nativeFile) = 0;
};

// The desktop's own opener (QDesktopServices on a file URL, no command line involved).
IShellOpener& DesktopOpener();

// Moves a file to the user's trash (the freedesktop home trash, made when it is missing);
// false when it could not be moved, and then the file stays where it is and Error, when
// given, says why.
bool MoveFileToTrash(const std::string& nativeFile, std::string* Error = nullptr);

// The user's trash; tests put their own in its place.
class ITrash {
public:
    virtual ~ITrash() = default;
    // Moves the file to the trash; false when it could not be moved.
    virtual bool MoveToTrash(const std::string& nativeFile) = 0;
    // Why the last move failed (empty when it did not, or when there is nothing to say).
    virtual std::string LastError() const { return {}; }
};
// The freedesktop trash (QFile::moveToTrash).
ITrash& DesktopTrash();
