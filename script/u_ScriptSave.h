#pragma once
// Saving a shown script: its own lines as an .asl file, or written into a .pak archive
// (imploded, under the script's tree path), which is then read into the tree again.
#include "script/u_Script.h"

#include <string>

class IReloadProgress;

// Writes the own lines (each followed by CR LF) to FileName, replacing it.
void SaveScriptToFile(const TScriptObj& S, const std::string& FileName);
// Writes the own lines as the entry of the script's tree path into PakFile (created when
// missing; the previous archive stays as its ".~pak" backup) and reads that archive into
// Tree again. A failed write leaves the archive and its backup as they were.
void SaveScriptToPak(const TScriptObj& S, const std::string& PakFile, TArxTree& Tree,
                     IReloadProgress* Wait);
// The script's own folder under the game folder (native path, made of existing folders of
// any case and the missing ones), or empty when its path fails the path guard.
std::string ScriptSaveFolder(const TScriptObj& S, const std::string& GameDir);
// The script's file name (the last component of its tree path).
std::string ScriptFileName(const TScriptObj& S);
