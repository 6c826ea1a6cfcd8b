#pragma once
// The script editor: the keys, typed characters, selections and clipboard text of the
// script view, as operations on the shown script object's lines. Only own lines change;
// inherited lines are read-only. Every changed line is formatted again, every inserted or
// deleted line shifts the interpreter's line references, and the rows are rebuilt when the
// number of lines changes. Clipboard text is Windows-1252 bytes with LF line ends.
#include "script/u_Script.h"

#include <string>
#include <string_view>
#include <vector>

// The view's editing state. A selection runs from the anchor (SelStartCol, SelStartRow) to
// the end (SelEndCol, SelEndRow) in either order; the later column is excluded.
struct TEditState {
    int CaretRow = -1; // the view's selected row (-1 none)
    int CaretCol = 0;  // may stand past the line's end
    bool CaretOn = true;
    bool SelActive = false;
    int SelStartCol = 0, SelStartRow = 0;
    int SelEndCol = 0, SelEndRow = 0;
    bool WordSelected = false;
};

// The keys the editor answers (the view maps its key codes onto them).
enum TEditKey {
    ekOther,
    ekEnter,
    ekBackspace,
    ekDelete,
    ekHome,
    ekEnd,
    ekLeft,
    ekRight,
    ekUp,
    ekDown,
    ekA,
    ekC,
    ekF,
    ekV,
    ekX,
    ekF2,
    ekF3,
    ekF4,
    ekF5,
    ekF6,
    ekF8,
    ekF9,
};

// What a key asks of the page beyond the lines and the state.
enum TEditCommand {
    ecNone,
    ecCopy,            // Ctrl+C: CopySelection of the main window
    ecCut,             // Ctrl+X
    ecPaste,           // Ctrl+V
    ecFindText,        // Ctrl+F
    ecFindNext,        // F3
    ecResetExecution,  // Ctrl+F2 while a run is under way
    ecRunToCursor,     // F4: RunScript (the caret row's line)
    ecToggleBreakPoint, // F5
    ecExecuteLine,     // F8
    ecRun,             // F9: RunScript (-1)
};

struct TKeyResult {
    bool Handled = false;      // the key was the editor's (the list's own handling is skipped)
    bool CaretRepaint = false; // the key ends with the caret shown and its row repainted
    bool Repaint = false;      // the whole view is repainted
    bool DebugButtons = false; // the caret row changed: the debugger's buttons follow
    bool RowsChanged = false;  // lines were inserted or deleted (the rows are rebuilt)
    TEditCommand Command = ecNone;
};

// The number of shown rows.
inline int RowCount(const TScriptObj& S) { return int(S.FRowToLine.size()); }

// The key table of the script view (MemoKeyDown). Up and Down also move the caret row as
// the list does.
TKeyResult EditKeyDown(TScriptObj& S, TEditState& E, TEditKey Key, bool Shift, bool Ctrl);
// A typed character (MemoKeyPress), a Windows-1252 byte: 32 to 126 and 128 to 255 are
// inserted at the caret (a selection is deleted first); others are ignored. True when the
// lines or the state changed.
bool EditKeyPress(TScriptObj& S, TEditState& E, uint8_t Ch, TKeyResult& Result);

// ---- selections and the clipboard text ----

// The selected text of the rows: LF between rows, no line end after the last row's part;
// empty without a selection.
std::string CopyToClipboard(const TScriptObj& S, const TEditState& E);
std::string CopySelection(const TScriptObj& S, const TEditState& E);
// CopyToClipboard, then, with a selection, DeleteSelection.
std::string CutSelection(TScriptObj& S, TEditState& E);
// Removes the selected text of own lines (inherited lines stay); the caret goes to the
// selection's start. True when lines were deleted.
bool DeleteSelection(TScriptObj& S, TEditState& E);
// Inserts Text (LF, CR LF and CR end lines) at the caret, after deleting a selection. Does
// nothing without a caret row, on an inherited line, or over a selection that begins on an
// inherited row. True when lines were inserted.
bool PasteText(TScriptObj& S, TEditState& E, std::string_view Text);
// PasteText when there is a caret row and its line is own.
bool PasteAtCursor(TScriptObj& S, TEditState& E, std::string_view Text);
// F6: the caret row's line becomes the interpreter's current line when it holds code.
void SetCursorHere(TScriptObj& S, const TEditState& E);

// ---- line operations ----

// Inserts an own line at Index (references shifted, formatted); the rows are not rebuilt.
void InsertScriptLine(TScriptObj& S, int Index, std::string Text);
// Deletes line Index with its line object (references shifted); the rows are not rebuilt.
void DeleteScriptLine(TScriptObj& S, int Index);

// ---- saving ----

// The own lines, each followed by CR LF (what a saved script holds).
std::string OwnLinesText(const TScriptObj& S);
