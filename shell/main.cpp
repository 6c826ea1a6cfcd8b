// The program's entry: the application, the main window, the event loop.
#include "archive/u_Pak.h"
#include "platform/qt/FolderDialog.h"
#include "platform/qt/TempFolder.h"
#include "shell/u_Guard.h"
#include "shell/u_Main.h"

#include "scene/u_OglView.h"

int main(int argc, char** argv) {
    // One OpenGL context shared by every surface, fixed-function drawing.
    PrepareOpenGL();

    TVorkulApplication app(argc, argv);
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        CommandLineParams.push_back(args[i].toLocal8Bit().toStdString());

    TQtFolderDialog dialog;
    FolderDialog = &dialog;
    int rc = 0;
    try {
        TfntVorkul window;
        window.show();
        rc = app.exec();
    } catch (const EStartupAbort& e) {
        rc = e.ExitCode;
    }
    FolderDialog = nullptr;
    ReleaseRunTempFolder();
    return rc;
}
