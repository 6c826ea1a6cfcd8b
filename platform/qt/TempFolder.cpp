/*
 * Holds one QTemporaryDir for the whole run in a function-local static; resetting it, or
 * destroying it at exit, deletes the folder and its content.
 */
#include "platform/qt/TempFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

namespace {
std::unique_ptr<QTemporaryDir>& folder() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

std::string RunTempFolder() {
    auto& dir = folder();
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vorkul-XXXXXX");
        if (!dir->isValid()) {
            // Dropping the failed object lets the next call try again.
            dir.reset();
            throw std::runtime_error("Unable to create the temporary folder in " +
                                     QDir::tempPath().toStdString());
        }
    }
    return dir->path().toStdString() + "/";
}

void ReleaseRunTempFolder() {
    folder().reset();
}
