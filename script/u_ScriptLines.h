#pragma once
// The display model of script lines: each line of a script object keeps its text and, when
// it is inherited or not blank, a line object with its flags and its coloured tokens. Also
// the text rules shared by loading, merging and formatting. Script text is Windows-1252
// bytes; columns are byte indices; upper-casing is ASCII only.
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Colours as 0xRRGGBB.
constexpr uint32_t clScriptText = 0x000000;      // the view font's colour (window text)
constexpr uint32_t clScriptGrey = 0x808080;      // comments
constexpr uint32_t clScriptBlue = 0x0000FF;      // labels and jump targets
constexpr uint32_t clScriptNavy = 0x000080;      // events, braces, numbers, plain SET values
constexpr uint32_t clScriptGreen = 0x008000;     // quoted strings
constexpr uint32_t clScriptDarkGreen = 0x004000; // localisation keys and file links
constexpr uint32_t clScriptRed = 0xFF0000;       // operators
constexpr uint32_t clScriptPurple = 0x800080;    // variables and SET targets

// Font styles of a marker (bits).
constexpr uint8_t fsBold = 1;
constexpr uint8_t fsItalic = 2;
constexpr uint8_t fsUnderline = 4;

// Cursors shown over a token.
constexpr int16_t crDefault = 0;     // the view's normal cursor
constexpr int16_t crNone = -1;       // no cursor: the hover preview takes its place
constexpr int16_t crHandPoint = -21; // a double-click follows the link

// What a token names elsewhere in the game's data.
enum TLinkKind : uint8_t {
    lkNone = 0,
    lkLabel = 1,         // after GOTO, GOSUB, REPLACEME
    lkLocalisation = 2,  // [key]
    lkInventory = 3,     // argument after INVENTORY
    lkInventorySkin = 4, // argument after INVENTORY ... SKIN
    lkSound = 5,         // after PLAY or AMBIANCE
    lkTexture = 6,       // argument after TWEAK ... SKIN
    lkMesh = 7,          // after USEMESH, or after a tweak part
    lkAnimation = 8,     // second argument of LOADANIM
    lkVariable = 9,      // a variable, or the target of SET
};

// A style marker: applies to the tokens after it, up to the next marker.
struct TASL_Fonte {
    uint32_t Color = clScriptText;
    uint8_t Style = 0;
    int16_t Cursor = crDefault;
};

// A positioned token. XStart and XEnd are pixels from the start of the text area; the
// XEnd of one token is the XStart of the next and the first starts at 0. The token's bytes
// are those of its line from column Start on (a token holds no copy of them: a line has
// tens of thousands of tokens, and the text they are cut from is the line's own).
struct TASL_String {
    int32_t XStart = 0;
    int32_t XEnd = 0;
    uint32_t Start = 0;  // first column of the token in its line
    uint32_t Length = 0; // its length in bytes (= columns)
    uint8_t LinkKind = lkNone;
    // The token's text, cut from the text of the line it was formatted from.
    std::string_view Text(std::string_view Line) const {
        return Start <= Line.size() ? Line.substr(Start, Length) : std::string_view();
    }
};

using TASL_Item = std::variant<TASL_Fonte, TASL_String>;

// The line object of one script line.
class TASL_Ligne {
public:
    TASL_Ligne() = default;
    // Items taken from Memory (the script object's: a script's tokens are freed at once).
    explicit TASL_Ligne(std::pmr::memory_resource* Memory) : Items(Memory) {}
    void AddFonte(const TASL_Fonte& F) { Items.emplace_back(F); }
    void AddString(const TASL_String& S) { Items.emplace_back(S); }

    bool Inherited = false;  // the line came from the inherited script
    bool BreakPoint = false; // a breakpoint is set on the line
    std::pmr::vector<TASL_Item>
        Items; // markers and tokens in drawing order (inherited: tokens only)
};

// The memory of a script's line objects' items. Small item lists are cut from blocks in
// order and, when freed, kept by size class for the next list of that class: a line
// formatted again takes the place its old items left. Large lists (a line of about a hundred
// tokens or more) come from the heap and go back to it when freed, so editing such a line
// costs one copy of its items, not one per edit. Reset makes every block free again, for
// the next script.
class TItemArena : public std::pmr::memory_resource {
public:
    TItemArena() = default;
    TItemArena(const TItemArena&) = delete;
    TItemArena& operator=(const TItemArena&) = delete;
    // Every block is free again; the items handed out must be gone.
    void Reset();

    // Requests above this many bytes go to the heap.
    static constexpr size_t LargeBytes = 4096;
    // Every small piece is aligned to this (larger alignments go to the heap).
    static constexpr size_t PieceAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

private:
    void* do_allocate(size_t Bytes, size_t Align) override;
    void do_deallocate(void* P, size_t Bytes, size_t Align) override;
    bool do_is_equal(const std::pmr::memory_resource& Other) const noexcept override {
        return this == &Other;
    }
    // The size class of a small request and the bytes a piece of that class holds.
    static size_t classOf(size_t Bytes, size_t& Size);
    static constexpr size_t ClassCount = 80; // up to LargeBytes
    struct TFreePiece {
        TFreePiece* Next;
    };
    TFreePiece* FFree[ClassCount] = {}; // freed pieces of each class, ready to be handed out
    std::vector<std::unique_ptr<std::byte[]>> FBlocks;
    std::vector<size_t> FSizes;
    size_t FBlock = 0; // the block being filled
    size_t FUsed = 0;  // bytes used in it
};

// One line of a script: its text and its line object (none for a blank own line). The line
// object lives in the line (emplace to attach one, reset to free it).
struct TScriptLine {
    TScriptLine() = default;
    explicit TScriptLine(std::string T) : Text(std::move(T)) {}
    std::string Text;
    std::optional<TASL_Ligne> Obj;

    // An own line has no line object or one without the Inherited flag.
    bool IsOwn() const { return !Obj || !Obj->Inherited; }
};
using TScriptLines = std::vector<TScriptLine>;

// One label of the script last formatted for display: upper-cased label text and its line.
struct TLabelEntry {
    std::string Name;
    int32_t Line = 0;
};
// The labels of the script most recently formatted for display, in line order. Formatting
// any script empties it; only display formatting fills it.
extern std::vector<TLabelEntry> LabelList;

// ---- text rules ----

// Splits script bytes into lines: CR LF, a lone CR and a lone LF end a line (so CR CR LF
// gives an empty line); a line end after the last line adds no empty line; a zero byte ends
// the text. Appends to Lines.
void SplitScriptLines(std::string_view Bytes, std::vector<std::string>& Lines);
// Every tab becomes one space.
void ReplaceTabs(std::string& Line);
// The line trimmed, cut before its first "//" and trimmed again is not empty.
bool HoldsCode(std::string_view Line);
// The trimmed, upper-cased text begins with "ON " (an event header).
bool IsEventLine(std::string_view Text);
// The trimmed, upper-cased text begins with "ON INIT" (ON INITEND included).
bool IsInitEventLine(std::string_view Text);
// The part before the first "//": Count + 1 when it holds "{", - 1 when it holds "}".
void CountBraces(std::string_view Text, int& Count);
// Trimmed and upper-cased; a last "{" removed and the rest trimmed again.
std::string NormalizeHeader(std::string_view Text);
// Cuts the next token off the front of Rest (a quoted string, a run of blanks, a run of one
// parenthesis, or a word) and returns it; Rest loses it.
std::string_view GetNextToken(std::string_view& Rest);
// Word (upper case) is ACCEPT, IF, ELSE or RETURN.
bool IsBoldKeyword(std::string_view Word);
// Merges the own lines Own (moved from) into Lines, which holds the inherited lines: the own
// lines first, in their order, with the bodies of the events both define fused in; then the
// inherited lines left. Every own line stays whatever the input.
void MergeInheritedScript(TScriptLines& Lines, std::vector<std::string>& Own);
