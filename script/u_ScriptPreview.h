#pragma once
// Link previews: what the token under the pointer names in the game's data, found in the
// archive tree and made ready for the hint window (text lines with their speech, a picture,
// a sound, a variable's value). No window here: the hint window (shell/u_Hint) shows what
// BuildLinkPreview returns, through IHintHost.
#include "archive/u_PakPicture.h"
#include "script/u_Script.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TArxTree;
struct TTreeNode;

// Reads a node's entry, decompressed, for the previews and link navigation (the archive's
// entry reader; tests replace it).
extern TNodeReader PreviewNodeReader;

// ---- localised text ----

// The lines of the localisation file, read on the first text preview that finds it empty.
extern std::vector<std::string> LocalisationCache;
// The localisation files tried for a language, in order.
std::vector<std::string> LocalisationFiles(const std::string& Language);
// UTF-16 little-endian text into Windows-1252 lines (characters without a Windows-1252 form
// become '?'). A leading byte-order mark is skipped, an odd last byte is ignored, a zero
// character ends the text; CR LF, a lone CR and a lone LF end a line.
void DecodeLocalisation(const uint8_t* Data, size_t Size, std::vector<std::string>& Lines);
// Fills LocalisationCache from the first localisation file the tree holds (nothing when it
// is not empty); false when none is there.
bool LoadLocalisation(TArxTree& Tree, const std::string& Language);
// The text of Key's section ("[" + name + "]"): a carriage return before each of its lines,
// every "*" a carriage return too; none when no line starts with Key (any case).
std::optional<std::string> LocalisationText(const std::vector<std::string>& Cache,
                                            std::string_view Key);
// Lines of at most about 60 characters: a carriage return ends a line (not the one at the
// very start), and a line is broken at its first blank after its 60th character.
std::vector<std::string> WrapHintText(std::string_view Text);
// The speech entries of a localisation token ("[key]"): key.wav, key2.wav, key3.wav ...
// under SPEECH\english\, up to the first number the tree lacks.
std::vector<TTreeNode*> SpeechEntries(TArxTree& Tree, std::string_view Token);
// Which lines DrawLines writes in bold while speech part Part plays (0: none plays).
std::vector<bool> HintBoldLines(const std::vector<std::string>& Lines, int Part);

// ---- pictures and sounds ----

// A token's name: a quoted one without its quotes, every double backslash made single.
std::string CleanLinkName(std::string_view Text);
// Folder (with its closing backslash) + Name, without a doubled backslash when Name starts
// with one.
std::string FolderPlusName(std::string_view Folder, std::string_view Name);
// The picture path of an item icon (kind 3), an inventory skin (4) or a texture (6, the
// ".bmp" first, else the ".jpg"); empty when the tree lacks it.
std::string PicturePath(TArxTree& Tree, uint8_t Kind, std::string_view Text);
// The sound path stored in an ambiance file: the zero-terminated text at byte 12.
std::string AmbianceSoundPath(const uint8_t* Data, size_t Size);
// The sound of a PLAY or AMBIANCE token: SFX\name.wav, else SPEECH\english\name.wav, else
// the sound SFX\AMBIANCE\name.amb names; empty when the tree lacks it.
std::string SoundPath(TArxTree& Tree, std::string_view Text);

// The fill colour of an inventory skin's surroundings and its transparent colour: purple.
constexpr uint32_t SkinFillColor = 0x800080;
// Fills the black area touching each corner (4-connected), in the order top-left,
// top-right, bottom-right, bottom-left, with Color (0xRRGGBB). The picture must have 32
// bits a pixel (blue, green, red, x).
void FloodFillCorners(TBitmap& Picture, uint32_t Color);
// The decoded picture as 32 bits a pixel (blue, green, red, alpha), premultiplied: the
// transparent colour is all zero (alpha 0), everything else opaque. The transparent colour
// is purple for an inventory skin (whose black surroundings are filled first), black
// otherwise.
TBitmap PreviewPicture(const TBitmap& Decoded, bool Skin);

// The hint window's back buffer for a picture: a one-pixel black frame, a one-pixel ring of
// Background (0xRRGGBB) and the picture at (2, 2), its transparent pixels (as
// PreviewPicture decides them) showing Background; 32 bits a pixel, opaque.
TBitmap ComposeHintPicture(const TBitmap& Decoded, bool Skin, uint32_t Background);

// ---- the preview of a token ----

enum class TPreviewKind : uint8_t {
    None,    // the token has no preview
    Missing, // what it names is not there (or does not decode): the help cursor
    Text,    // Lines (and Speech for a localised text)
    Picture, // Picture
    Sound,   // Sound (plays with the speaker picture)
};

struct TLinkPreview {
    TPreviewKind Kind = TPreviewKind::None;
    std::vector<std::string> Lines;
    std::vector<TTreeNode*> Speech; // in playing order
    TBitmap Picture;                // as decoded
    bool Skin = false;              // the picture is an inventory skin
    TTreeNode* Sound = nullptr;
    std::vector<uint8_t> SoundData; // the sound's entry, decompressed
};

// The preview of a token of Script: by its link kind, looked up in Script's tree (the
// localisation file in Language's, French and English forms).
TLinkPreview BuildLinkPreview(TScriptObj& Script, const TASL_String& Token, std::string_view Text,
                              const std::string& Language);

// ---- the hint window as the previews drive it ----

struct THintPoint {
    int X = 0, Y = 0;
};
struct THintRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};
// Where a hint window of Width x Height goes for the pointer at Pos: beside it, below and
// right, or on the other side where the screen's Area ends there; never off its top-left.
THintPoint HintPlacement(THintPoint Pos, int Width, int Height, const THintRect& Area);

// What ShowLinkHint needs of the hint window and the script view.
class IHintHost {
public:
    virtual ~IHintHost() = default;
    // The key of the shown hint window (none: no window).
    virtual const std::string* HintKey() const = 0;
    virtual void MoveHint(THintPoint Pos) = 0;
    virtual void FreeHint() = 0;
    // Creates the window for Preview (Kind Text, Picture or Sound) and shows it; false when
    // its content cannot be shown (a sound that does not open): then no window remains.
    virtual bool ShowHint(TLinkPreview& Preview, const std::string& Key, THintPoint Pos) = 0;
    // The script view's cursor becomes the help cursor.
    virtual void SetHelpCursor() = 0;
};

// The pointer is at X (text-area pixels) of Line and at Pos on the screen: the hint window
// is moved, rebuilt or freed. A token whose preview failed is not tried again while the
// pointer stays on it (FailedKey remembers it; the caller keeps it).
void ShowLinkHint(TScriptObj& Script, int Line, int X, THintPoint Pos, IHintHost& Host,
                  std::string& FailedKey, const std::string& Language);
// The token of Line under X (the first whose XStart <= X <= XEnd), or none.
const TASL_String* TokenAt(const TScriptObj& Script, int Line, int X);
