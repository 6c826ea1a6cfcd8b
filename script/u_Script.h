#pragma once
// The script object: one ASL script merged with the script it inherits, with its display
// lines and visible rows, its variables, groups and types, the interpreter's state, and the
// model it owns (found, loaded, brought up to date and reset here).
#include "scene/u_FTL.h"
#include "scene/u_NameIndex.h"
#include "scene/u_Tweak.h"
#include "script/u_ScriptLines.h"

#include "archive/u_Stream.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TArxTree;
class TArx_Level;
class TScriptObj;
struct TTreeNode;

// What the script object needs of the view that shows its rows (the Script page's view
// implements it; a level object's script has none).
class IScriptMemo {
public:
    virtual ~IScriptMemo() = default;
    virtual void SetRowCount(int Count) = 0;
    virtual int RowCount() const = 0;
    // The caret row (-1 none); setting it scrolls it into view.
    virtual int SelectedRow() const = 0;
    virtual void SetSelectedRow(int Row) = 0;
    // Width of one column ("M" in the view's fixed-pitch font), in pixels.
    virtual int ColumnWidth() const = 0;
    virtual void Repaint() = 0;
};

// One open IF that has an ELSE part.
struct TElse {
    int32_t IfLine = 0;
    int32_t ElseLine = 0;
    int32_t EndLine = 0; // first line after the ELSE part
    bool CondResult = false;
};

// One open subroutine call.
struct TGosub {
    int32_t ReturnLine = 0; // line of the GOSUB
    std::string Rest;       // what remains of the calling line after the label
};

// The inherited scripts already read while a level loads: upper-cased inherited path ->
// that script's lines as read (tabs kept). Owned by the caller.
using TScriptCache = std::map<std::string, std::vector<std::string>>;

// Reads a node's entry, decompressed, into a stream (the archive's entry reader; tests
// replace it).
using TNodeReader = std::function<void(TMemoryStream&, TTreeNode*)>;
extern TNodeReader ModelNodeReader;

// Reads a script node's entry, decompressed (the archive's entry reader; tests replace it).
extern TNodeReader ScriptNodeReader;

// Replaces the silent first run of a level object's start-up events (Run(-1, false)) when
// set; tests use it.
extern std::function<void(TScriptObj&)> LevelObjectRun;

// ---- what the interpreter needs of the window (installed by the viewer; tests replace) ----
// Processes pending window events (the one helper of the window); animated runs and steps
// call it before each line. Empty: nothing to process.
extern std::function<void()> ScriptEventPump;
// The script object stored in a level's object list under an instance name (upper case), or
// none (by default the level's own list; tests replace it). ATTACH does nothing without it.
extern std::function<TScriptObj*(TArx_Level& Level, const std::string& Instance)>
    FindLevelObject;
// LOADANIM on a highlighted model: the animation name for the 3D page's animation list,
// which takes each name once.
extern std::function<void(const std::string& Name)> AnimationListAdd;

// Lines a silent run (no events processed) executes in one event before the event ends as
// an interpreter error; open subroutine calls before GOSUB fails.
inline constexpr int SilentRunBudget = 100000;
inline constexpr int GosubDepthLimit = 1000;
// The work one silent run may do, all its events together; a run that uses it all takes
// well under a second here, whatever its script. Every executed line costs one unit and one
// per byte of its text, every line that a block search or a skip passes over the same, and
// a command that reads or rebuilds the model one per byte, vertex, face and index entry it
// goes through. A run that has used it up ends its event as an interpreter error, and every
// later event of the run at its first line; what the run did stays. The start-up events of
// the game's scripts take a few thousand units; a tweak costs about its file's bytes, so an
// object with a few tweaks of large models uses a few hundredths of it.
inline constexpr int64_t SilentRunWorkBudget = 50000000;

// Identifies a script object's run: expires with the object, and a reset starts a new
// generation, so an animated run learns after each pump whether it may go on.
struct TRunToken {
    uint32_t Generation = 0;
};


class TScriptObj;
// Makes the object stand for a bare FTL entry: no script name, the entry's path, its
// variables and animation table emptied (LoadMesh then finds the entry's model).
void SetModelEntry(TScriptObj& Script, TTreeNode* Node);
// SetModelEntry, then the entry's model is loaded.
bool LoadModelEntry(TScriptObj& Script, TTreeNode* Node);

class TScriptObj : public TScriptObjBase {
public:
    TScriptObj();
    ~TScriptObj() override;
    TScriptObj(const TScriptObj&) = delete;
    TScriptObj& operator=(const TScriptObj&) = delete;

    // ---- variables ----
    // Name's entry (upper case) := Value; an empty Value removes the entry.
    void SetVariable(const std::string& Name, const std::string& Value);
    // Name's value (any case); empty when unset.
    std::string GetVariable(const std::string& Name) const;
    void ClearVariables() { FVariables.clear(); }

    // ---- loading (u_ScriptLoad.cpp) ----
    // Reads Node's script and the script it inherits (the entry of the same name one folder
    // up), merges them and formats every line; with Display the visible rows are built too.
    // ClearObject empties the model, variables and animations first. A read that fails leaves
    // no lines and no node, and passes the error on.
    void LoadScript(TTreeNode* Node, TScriptCache* Cache, bool Display, bool ClearObject);
    // Frees every line object and every stack entry; no lines remain.
    void ClearScript();
    // The text of every own line, in order (what is saved).
    void GetOwnLines(std::vector<std::string>& List) const;
    // The upper-cased tree path of the script Path inherits ("" when it is less than two
    // folders deep and so inherits nothing).
    static std::string InheritedPath(const std::string& Path);
    // The inherited entry: the node with the requested extension first, else the
    // extension-blind match; a folder is a miss.
    TTreeNode* FindInheritedNode(const std::string& Path) const;

    // ---- display lines (u_ScriptFormat.cpp) ----
    // Rebuilds line Index's line object (Display false: only makes sure a non-blank line
    // has one).
    void FormatLine(int Index, bool Display);
    void FormatAllLines(bool Display, bool ClearObject);
    // The cursor of Line's token under X (pixels from the text start); 0 when none.
    int16_t GetCursorAt(int Line, int X) const;
    // Width of one column for formatting: the view's, else the font's standard 7 pixels.
    int ColumnWidth() const;

    // ---- visible rows (u_ScriptRows.cpp) ----
    // Rebuilds FRowToLine and FLineToRow for FShowMode, updates FShowMode and the view's
    // row count; true when the script has inherited lines.
    bool BuildVisibleRows();
    // Shows hidden inherited lines or hides shown ones (nothing when there are none) and
    // rebuilds the rows; returns the caret row that keeps CaretRow's place (-1 for none,
    // clamped to the last row).
    int ToggleShowInherited(int CaretRow);
    // The row of a line (row = line while inherited lines are shown), -1 outside the lines.
    int RowOfLine(int Line) const;
    // The line of a row, -1 outside the rows.
    int LineOfRow(int Row) const;
    // Line's object, or none (also outside the lines).
    TASL_Ligne* LineObject(int Line);
    const TASL_Ligne* LineObject(int Line) const;
    int LineCount() const { return int(FLines.size()); }

    // ---- level objects ----
    // The silent first run of a level object and the placing of its model.
    void InitLevelObject();

    // ---- the interpreter (u_Interpreter.cpp, u_InterpreterCommands.cpp) ----
    // Executes line FCurLine and makes the next line current. False: the run stops here
    // (event or script over, REFUSE, ACCEPT, an error, or outside single steps a breakpoint
    // or the run-to line). Animate: pending events are processed before each line.
    bool ExecuteLine(bool Animate);
    // The first line holding Header (any case) as a whole word before any "//"; -1 when
    // none. Leaves the current event (FInEvent false, depth 0).
    int FindEvent(const std::string& Header);
    // The first line whose label (the first word after ">>") equals Name in upper case.
    int FindLabel(const std::string& Name) const;
    // Outside any event, depth 0, queue and both stacks empty.
    void ClearStacks();
    // After the line at Index was inserted (Deleted false) or deleted: every line reference
    // at or after it moves by one (FRunToLine stays).
    void ShiftLineRefs(int Index, bool Deleted);

    // ---- the debugger (u_Debugger.cpp) ----
    // Runs the queued start-up events from the current state. False: paused at a breakpoint
    // or at RunToLine (-1 none), which is FCurLine then. Animate: events are processed
    // before each line (only then can Pause and Reset act).
    bool Run(int RunToLine, bool Animate);
    // One step: from idle the first event's header becomes current; else one visible line.
    void StepLine();
    // The model and variables as before any command, and idle: queue and stacks empty, the
    // run in progress ends.
    void ResetExecution();
    // Ends the run in progress after the current line: idle, queue emptied. Nothing while idle.
    void PauseExecution();
    // Makes the caret row's line current when it holds code.
    void SetCursorHere();
    // The same for the line shown in Row.
    void SetCursorAtRow(int Row);
    // Inside Run or StepLine.
    bool Running() const { return FRunning; }

    // ---- the model ----
    // Finds the script's model in the tree and loads it; false (model unchanged) when no
    // candidate exists. Errors of reading the file pass on.
    bool LoadMesh();
    // The candidate paths of LoadMesh in the order they are tried.
    std::vector<std::string> MeshCandidates() const;
    // Poses a highlighted model again after a command changed it.
    void RefreshObject();
    // The model and the variables as before any command ran.
    void Reset3DObject();

    TValueList FVariables; // NAME=value lines
    TNameList FGroups;     // SETGROUP names (duplicates allowed)
    TNameList FTypes;      // SETOBJECTTYPE types
    TArxTree* FTree = nullptr;
    IScriptMemo* FMemo = nullptr; // the view showing the rows (not owned)
    std::string FScriptName;      // entry name without extension; empty for a bare model entry
    std::string FScriptPath;      // tree path of the script entry, or of the FTL entry
    std::string FInstanceName;
    TTreeNode* FNode = nullptr;
    TArx_Level* FLevel = nullptr; // the level owning the object (not owned)
    TScriptLines FLines;          // merged lines with their line objects
    // Where the line objects' items live; released with the lines (ClearScript).
    TItemArena FItemMemory;
    std::vector<std::string_view> FTokens; // the formatter's scratch list of one line's tokens
    std::vector<int32_t> FRowToLine;
    std::vector<int32_t> FLineToRow;
    int32_t FLevelIndex = 0;
    bool FInEvent = false;
    int32_t FDepth = 0;
    std::vector<std::unique_ptr<TElse>> FElseStack;
    std::vector<std::unique_ptr<TGosub>> FGosubStack;
    // -1 idle, -2 after REFUSE, -4 after an ACCEPT without a line to go to, the line count
    // when the script ended inside an event; otherwise the line to execute next.
    int32_t FCurLine = -1;
    int32_t FRunToLine = -3; // -3: no run-to line
    std::vector<std::string> FEventQueue;
    bool FStepMode = false;
    std::string FEventName;
    // Inherited lines: 1 shown, 2 hidden, 3 there are none; 0 (as 2) before the first build.
    int32_t FShowMode = 0;
    TModelCache* FModelCache = nullptr; // not owned
    bool FInitialised = false;
    bool FInitialising = false; // inside the first run (ATTACH of this object does nothing)
    // The interpreter's own bookkeeping.
    std::shared_ptr<TRunToken> FRunToken = std::make_shared<TRunToken>();
    bool FRunning = false;
    int32_t FEventLines = 0; // lines a silent run executed in the current event
    int64_t FRunWork = 0;    // work a silent run did, all its events together

private:
    friend struct TInterpreter;
    // The execution text of line Index, kept with the line text it was made from.
    const std::string& ExecText(int Index);
    struct TExecText {
        std::string Line, Text;
    };
    std::vector<TExecText> FExecTexts;
    // The first line of each label, while a silent run keeps the lines as they are (built
    // on the first jump of the run, dropped when it ends).
    bool FKeepLabels = false;
    mutable bool FLabelsIndexed = false;
    mutable std::unordered_map<std::string, int32_t> FLabelIndex;
    // Selects the row of a line in the view (none for -1).
    void SelectLineRow(int Line);
    // Makes the first queued event that the script holds current (the others before it
    // leave the queue); with Select its header row is selected.
    void StartNextEvent(bool Select);
};
