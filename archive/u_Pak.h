#pragma once
// Finding the game folder and reading the .pak archives and loose files into the tree.
#include "archive/u_PakTree.h"

#include "platform/Text1252.h"

#include <string>
#include <unordered_map>
#include <vector>

// The folder chooser that asks for the game folder; the shell supplies one. Returns false
// when the user cancels; Folder receives the chosen folder.
class IFolderDialog {
public:
    virtual ~IFolderDialog() = default;
    virtual bool Execute(const std::string& Caption, std::string& Folder) = 0;
};
extern IFolderDialog* FolderDialog; // none: no dialog, the search ends empty

// Shows the progress of a reload; the wait window implements it.
class IReloadProgress {
public:
    virtual ~IReloadProgress() = default;
    virtual void SetCaption(const std::string& Text) = 0; // the caption panel's text
    virtual void ProcessMessages() = 0;                     // lets it repaint once
};

// The key of the archives' tables (118 upper-case letters and digits).
extern const char* const DefaultPakKey;
extern std::string PakKey;
// Reads the key from the settings ([Pak] Key, default DefaultPakKey); raises with a clear
// message when the value is not 118 upper-case letters and digits.
void SetupPakKey();
bool ValidPakKey(const std::string& Key);
// XORs byte i of the buffer with key character (First + i) mod 118 (ciphers and deciphers).
void CipherTable(uint8_t* Data, size_t Size, const std::string& Key, size_t First = 0);

// The command-line parameters after the program name (set by the program's entry).
extern std::vector<std::string> CommandLineParams;

// The game folder with a trailing '/', or empty: the settings file's [Game] Folder, else
// the Wine registry; accepted when it holds Arx.exe (any case), else the folder dialog asks.
std::string FindArxDir();
bool HoldsArxExe(const std::string& Dir);

// The tree's order: folders before files, then the upper-cased texts.
int CompareTreeNodes(const TTreeNode* a, const TTreeNode* b);

// Reads the archives (and, without parameters, the loose files) into Tree.
void LoadPaks(const std::string& Dir, TArxTree& Tree);
void LoadPaks(const std::string& Dir, TArxTree& Tree, const std::vector<std::string>& Params);
// Re-reads one archive into the existing tree (after the archive writer changed it).
void ReloadPak(const std::string& PakFile, TArxTree& Tree, IReloadProgress* Wait);

// Loader internals, exposed for tests.
extern bool ReloadFlag;
// Folder path (as in a table, without its trailing backslash; any case) -> folder node,
// for one loading or one reload.
class TFolderList {
public:
    TTreeNode* Find(const std::string& path) const {
        auto it = FMap.find(UpperCase(path));
        return it == FMap.end() ? nullptr : it->second;
    }
    bool Has(const std::string& path) const { return FMap.count(UpperCase(path)) != 0; }
    void Add(const std::string& path, TTreeNode* node) { FMap.emplace(UpperCase(path), node); }

private:
    std::unordered_map<std::string, TTreeNode*> FMap;
};
void ReadPak(const std::string& PakFile, TFolderList& FolderList, TArxTree& Tree);
// The archive file names (full paths, in directory order) that one parameter selects.
std::vector<std::string> MatchArchives(const std::string& Param, std::string& Dir);
// True when Name matches the mask (* and ?), without regard to case.
bool MatchesMask(const std::string& Name, const std::string& Mask);
