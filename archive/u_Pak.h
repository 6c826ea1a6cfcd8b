#pragma once
// Finding the game folder and reading the .pak archives and loose files into the tree.
#include "archive/u_PakTree.h"

#include "platform/FolderDialog.h"
#include "platform/Text1252.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The folder chooser that asks for the game folder; the shell supplies one.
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

// True when a loading has something to read: a game folder, or a single parameter naming
// archives (read whatever the game folder). Without a game folder nothing else is read.
bool HasArchivesToLoad(const std::string& Dir, const std::vector<std::string>& Params);
// Reads the archives (and, without parameters, the loose files) into Tree.
void LoadPaks(const std::string& Dir, TArxTree& Tree);
void LoadPaks(const std::string& Dir, TArxTree& Tree, const std::vector<std::string>& Params);
// Re-reads one archive into the existing tree (after the archive writer changed it).
void ReloadPak(const std::string& PakFile, TArxTree& Tree, IReloadProgress* Wait);

// Loader internals, exposed for tests.
extern bool ReloadFlag;
// The folder nodes made or found during one loading or one reload, by parent node (none:
// the top level) and upper-cased name: a folder path finds its node one component at a
// time, in time linear in the path's length, however deep it goes.
class TFolderList {
public:
    TTreeNode* Find(const TTreeNode* Parent, std::string_view Name) const {
        setKey(Parent, Name);
        auto it = FMap.find(FKey);
        return it == FMap.end() ? nullptr : it->second;
    }
    void Add(const TTreeNode* Parent, std::string_view Name, TTreeNode* Node) {
        setKey(Parent, Name);
        FMap.emplace(FKey, Node);
    }

private:
    struct TKey {
        const TTreeNode* Parent = nullptr;
        std::string Name; // upper-cased
        bool operator==(const TKey&) const = default;
    };
    struct THash {
        size_t operator()(const TKey& k) const {
            return std::hash<std::string>()(k.Name) ^ (std::hash<const void*>()(k.Parent) * 31);
        }
    };
    void setKey(const TTreeNode* Parent, std::string_view Name) const {
        FKey.Parent = Parent;
        FKey.Name.assign(Name);
        for (char& c : FKey.Name) c = UpperChar(c);
    }
    std::unordered_map<TKey, TTreeNode*, THash> FMap;
    mutable TKey FKey; // reused, so a lookup allocates nothing
};
// A folder's node (DirPath as in a table, with or without its trailing backslash), made
// with its missing ancestors; none for the archive's root. Empty components are passed
// over. In a reload an existing folder node of the tree is taken.
TTreeNode* AddDirNode(const std::string& DirPath, TFolderList& FolderList, TArxTree& Tree);
void ReadPak(const std::string& PakFile, TFolderList& FolderList, TArxTree& Tree);
// The archive file names (full paths, in directory order) that one parameter selects.
std::vector<std::string> MatchArchives(const std::string& Param, std::string& Dir);
// True when Name matches the mask (* and ?), without regard to case.
bool MatchesMask(const std::string& Name, const std::string& Mask);
