/*
 * Joins a script's own lines into one text and stores it as a plain file or as an archive entry,
 * and splits the script's path into the folder and the name a save needs.
 */
#include "script/u_ScriptSave.h"

#include "archive/u_Pak.h"
#include "archive/u_PakWriter.h"
#include "platform/Files.h"
#include "script/u_ScriptEdit.h"

void SaveScriptToFile(const TScriptObj& S, const std::string& FileName) {
    const std::string text = OwnLinesText(S);
    WriteWholeFile(FileName, text.data(), text.size());
}

void SaveScriptToPak(const TScriptObj& S, const std::string& PakFile, TArxTree& Tree,
                     IReloadProgress* Wait) {
    if (!S.FNode) throw EStreamError("No script is shown.");
    TMemoryStream stream;
    stream.WriteString(OwnLinesText(S));
    // Back to the start, so that the entry is taken from the first byte of the text.
    stream.SetPosition(0);
    SaveToPak(stream, PakFile, GetNodePath(S.FNode), true);
    ReloadPak(PakFile, Tree, Wait);
}

std::string ScriptSaveFolder(const TScriptObj& S, const std::string& GameDir) {
    if (!S.FNode) return {};
    const std::string path = GetNodePath(S.FNode);
    const size_t bs = path.rfind('\\');
    if (bs == std::string::npos) return BaseFolder(GameDir).string();
    // For a path A\B\c.asl the folder part is A\B.
    const auto folder = GuardedPath(GameDir, path.substr(0, bs));
    return folder ? folder->string() : std::string();
}

std::string ScriptFileName(const TScriptObj& S) {
    const size_t bs = S.FScriptPath.rfind('\\');
    return bs == std::string::npos ? S.FScriptPath : S.FScriptPath.substr(bs + 1);
}
