#pragma once
// The Script page's menus and find: the events and labels of the "Goto Event" and "Goto
// Label" menus, the word under the mouse, the word selection and the search for a text.
#include "script/u_ScriptEdit.h"

#include <string>
#include <vector>

// One item of a Goto menu: the name shown and the line it goes to.
struct TGotoEntry {
    std::string Name;
    int Line = 0;
};

// The events and labels of the lines that have rows, each list sorted by name without
// regard to case (equal names keep their order).
void BuildGotoMenus(const TScriptObj& S, std::vector<TGotoEntry>& Events,
                    std::vector<TGotoEntry>& Labels);
// The row a Goto item moves the caret to (-1 when the line has no row).
int GotoRow(const TScriptObj& S, int Line);
// A menu caption showing Text as it stands ("&" doubled).
std::string MenuCaption(const std::string& Text);

// The identifier at (MouseRow, CaretCol) with the one character before it (after it, when
// the identifier starts the line); empty outside the rows, on a blank line, or when the line
// is shorter than CaretCol.
std::string GetWordAtCursor(const TScriptObj& S, int MouseRow, int CaretCol);
// The blank-delimited word at the caret becomes the selection.
void SelectWord(const TScriptObj& S, TEditState& E);
// Searches for Text (case-sensitive) after the caret in its row, then in the rows after
// it, then from row 0 in the rows before it; a match moves the caret to its first
// character and selects its word. Without a caret row the search starts at row 0. False
// (caret unchanged) when Text is empty or not found.
bool FindNext(const TScriptObj& S, TEditState& E, const std::string& Text);
