#pragma once
// Link navigation: a double-click on a token follows what it names: a label moves the caret
// to its row, a file name selects that entry in the archive tree (recorded in the history),
// a level object's name shows that object on the 3D page.
#include "script/u_Script.h"

#include <string>
#include <string_view>
#include <vector>

class TArxTree;
struct TTreeNode;

// The level a script belongs to, as link navigation uses it.
class ILevelLinks {
public:
    virtual ~ILevelLinks() = default;
    // The index of the first level object whose instance name is Name (case-sensitive), or
    // -1.
    virtual int FindObject(const std::string& Name) const = 0;
    // Brings the 3D page to the front (with its page change) and chooses object Index in the
    // level's object list, as choosing it there does (the camera moves to it and its script
    // becomes the shown one).
    virtual void ShowObject(int Index) = 0;
};

// What link navigation needs of the main window.
class ILinkHost {
public:
    virtual ~ILinkHost() = default;
    virtual void FreeHint() = 0;
    virtual void ClearNext() = 0; // empties the Forward list
    virtual void PushPred() = 0;  // records the current position on the Back list
    // Selects Node in the tree, which runs the dispatch (the caller holds the history).
    virtual void SelectNode(TTreeNode* Node) = 0;
    // The level Script belongs to, or none.
    virtual ILevelLinks* LevelOf(const TScriptObj& Script) = 0;
};

// When the tree has Path (exact, extension included): empties the Forward list, records the
// position, and selects the entry with *KeepHistory false for the time of the selection
// (true again afterwards, also when it fails). False when the tree lacks it.
bool SelectTreePath(TArxTree& Tree, const std::string& Path, bool* KeepHistory, ILinkHost& Host);
// When Script belongs to a level with an object named Name: shows it. No history.
bool SelectLevelObject(const TScriptObj& Script, const std::string& Name, ILinkHost& Host);

// Follows the token(s) of Line under X (text-area pixels of the last press). ModelFile is
// the tree path of the shown model's file; LineToRow the script's line -> row list, or none
// while every line is a row. True when a jump was made.
bool FollowLink(TScriptObj& Script, int Line, int X, bool* KeepHistory,
                const std::string& ModelFile, const std::vector<int32_t>* LineToRow,
                ILinkHost& Host);
