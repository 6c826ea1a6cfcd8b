// Link previews: localised texts with their speech, item icons, inventory skins, textures,
// sounds and ambiances, and variable values, found in the archive tree for the hint window.
#include "script/u_ScriptPreview.h"

#include "archive/u_PakRead.h"
#include "archive/u_PakTree.h"
#include "archive/u_UtilText.h"
#include "platform/Text1252.h"

#include <algorithm>
#include <cstring>
#include <exception>

// Hovering a token enters at ShowLinkHint, which finds the token under the pointer, builds its
// preview and lets the host window show it, or sets the help cursor when there is nothing to show.
// BuildLinkPreview picks the source by link kind: localisation lines, a picture, a sound or a
// script variable. File contents are read through the replaceable reader below, and read errors
// are caught in BuildLinkPreview, where they end as a missing preview. Two pieces of state outlive
// a call: the localisation lines, loaded once, and the caller's FailedKey, which stops a failed
// token from being read again on every mouse move.
TNodeReader PreviewNodeReader = [](TMemoryStream& Dest, TTreeNode* Node) {
    LoadNodeData(Dest, Node);
};

// The decoded lines of the localisation file, shared by all text previews. Empty means not loaded
// yet, so clearing it forces a new read.
std::vector<std::string> LocalisationCache;

namespace {

// Each folder ends in a backslash, so a name can be appended directly; FolderPlusName drops one
// when the name brings its own.
const char* const SpeechFolder = "SPEECH\\english\\";
const char* const ItemsFolder = "GRAPH\\obj3d\\interactive\\Items\\";
const char* const SkinFolder = "GRAPH\\interface\\inventory\\";
const char* const TextureFolder = "GRAPH\\obj3d\\textures\\";

// The file node of an exact path (extension included), or none; a folder is a miss.
TTreeNode* fileNode(TArxTree& Tree, const std::string& Path) {
    if (Path.empty()) return nullptr;
    TTreeNode* n = FindNodeExact(Tree, Path);
    return n && !n->IsFolder() ? n : nullptr;
}

// Returns a copy of the node's bytes, so they outlive the stream. An exception from the reader
// passes through to the caller.
std::vector<uint8_t> readNode(TTreeNode* Node) {
    TMemoryStream s;
    PreviewNodeReader(s, Node);
    const uint8_t* p = s.Memory();
    return std::vector<uint8_t>(p, p + s.Size());
}

// Appends one code point as one to four UTF-8 bytes: the lead byte carries the top bits and each
// following byte six more. 0xE9, for example, gives C3 A9. The caller must pass no surrogate
// halves, since they would be encoded as invalid three-byte sequences.
void appendUtf8(std::string& Out, uint32_t c) {
    if (c < 0x80) {
        Out += char(c);
    } else if (c < 0x800) {
        Out += char(0xC0 | (c >> 6));
        Out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        Out += char(0xE0 | (c >> 12));
        Out += char(0x80 | ((c >> 6) & 0x3F));
        Out += char(0x80 | (c & 0x3F));
    } else {
        Out += char(0xF0 | (c >> 18));
        Out += char(0x80 | ((c >> 12) & 0x3F));
        Out += char(0x80 | ((c >> 6) & 0x3F));
        Out += char(0x80 | (c & 0x3F));
    }
}

// Stores the collected line as Windows-1252, the encoding of script text, so keys and tokens can
// be compared byte by byte. The buffer is emptied for the next line.
void endLine(std::string& Utf8, std::vector<std::string>& Lines) {
    std::string line;
    if (!Utf8ToCp1252(Utf8, line)) line = Utf8; // only valid UTF-8 is built here
    Lines.push_back(std::move(line));
    Utf8.clear();
}

} // namespace

// ---- localised text ----

std::vector<std::string> LocalisationFiles(const std::string& Language) {
    // In order of preference: the requested language, then French, then English. LoadLocalisation
    // takes the first one the tree holds.
    return {"LOCALISATION\\Utext_" + Language + ".ini", "LOCALISATION\\Utext_Francais.ini",
            "LOCALISATION\\Utext_English.ini"};
}

// Decodes little-endian UTF-16 and appends its lines to Lines. CR LF, a lone CR and a lone LF each
// end a line, and a zero unit ends the text.
void DecodeLocalisation(const uint8_t* Data, size_t Size, std::vector<std::string>& Lines) {
    const size_t units = Size / 2; // an odd last byte is no character
    auto unit = [&](size_t i) { return uint32_t(Data[2 * i] | (Data[2 * i + 1] << 8)); };
    // A byte order mark is skipped; left in, it would become part of the first line and hide a key
    // standing there.
    size_t i = units > 0 && unit(0) == 0xFEFF ? 1 : 0;
    std::string line;
    bool any = false; // the text after the last line end is not empty
    for (; i < units; ++i) {
        uint32_t c = unit(i);
        if (c == 0) break;
        if (c == '\r' || c == '\n') {
            endLine(line, Lines);
            any = false;
            if (c == '\r' && i + 1 < units && unit(i + 1) == '\n') ++i;
            continue;
        }
        // A high half followed by a low half makes one code point: D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600. The extra step skips the low half, which would otherwise be
        // read again as a lone one.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
            unit(i + 1) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = '?'; // half of a pair
        }
        appendUtf8(line, c);
        any = true;
    }
    // A last line without a line end is kept, while a line end at the very end adds no empty line.
    if (any) endLine(line, Lines);
}

// Language counts only while the cache is empty; once filled, the cache answers for every later
// call. The first file found ends the search even if it decodes to no lines, in which case the
// result is false and the next call reads again.
bool LoadLocalisation(TArxTree& Tree, const std::string& Language) {
    if (!LocalisationCache.empty()) return true;
    for (const std::string& name : LocalisationFiles(Language)) {
        TTreeNode* n = fileNode(Tree, name);
        if (!n) continue;
        const std::vector<uint8_t> bytes = readNode(n);
        DecodeLocalisation(bytes.data(), bytes.size(), LocalisationCache);
        return !LocalisationCache.empty();
    }
    return false;
}

// Finds the first line that begins with Key, ignoring ASCII case, and joins the lines below it up
// to a blank line or the next "[". Key is the whole token, brackets included. A key without text
// below it gives an empty string, which differs from nullopt for a key not found.
std::optional<std::string> LocalisationText(const std::vector<std::string>& Cache,
                                            std::string_view Key) {
    const std::string key = UpperCase(Key);
    size_t header = Cache.size();
    for (size_t i = 0; i < Cache.size(); ++i)
        if (Cache[i].size() >= key.size() && UpperCase(Cache[i].substr(0, key.size())) == key) {
            header = i;
            break;
        }
    if (header == Cache.size()) return std::nullopt;
    std::string text;
    for (size_t i = header + 1; i < Cache.size(); ++i) {
        const std::string& l = Cache[i];
        // An empty line passes the blank test first, so l[0] is read only when there is a
        // character.
        if (std::all_of(l.begin(), l.end(), IsBlank) || l[0] == '[') break;
        // The break goes before each line, so the text starts with one; WrapHintText ignores a
        // break at position 0.
        text += '\r';
        text += l;
    }
    // A star in the file marks a line break inside the text.
    std::replace(text.begin(), text.end(), '*', '\r');
    return text;
}

// Breaks at each CR and, once a line holds 60 characters, at the next space, which is dropped.
// Words are never cut, so a line can run past 60. Two CRs in a row give an empty line, but an
// empty remainder at the end adds none.
std::vector<std::string> WrapHintText(std::string_view Text) {
    std::vector<std::string> lines;
    std::string current;
    bool wrap = false;
    for (size_t p = 0; p < Text.size(); ++p) {
        const char c = Text[p];
        if (c == '\r') {
            if (p != 0) lines.push_back(current);
            current.clear();
            wrap = false;
            continue;
        }
        if (c == ' ' && wrap) {
            lines.push_back(current);
            current.clear();
            wrap = false;
        } else {
            current += c;
        }
        if (current.size() > 59) wrap = true;
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

// Strips the brackets and collects numbered recordings: "[abc]" looks for abc.wav, abc2.wav,
// abc3.wav and so on. The search stops at the first gap, so without abc.wav the result is empty
// even if abc2.wav exists.
std::vector<TTreeNode*> SpeechEntries(TArxTree& Tree, std::string_view Token) {
    std::vector<TTreeNode*> found;
    if (Token.size() < 2) return found;
    const std::string shortName(Token.substr(1, Token.size() - 2));
    for (int n = 1;; ++n) {
        const std::string path =
            SpeechFolder + shortName + (n == 1 ? std::string() : std::to_string(n)) + ".wav";
        TTreeNode* node = fileNode(Tree, path);
        if (!node) break;
        found.push_back(node);
    }
    return found;
}

// Marks the lines that belong to speech part Part. A line starting with "STRING" opens a section
// that lasts until the next such line: "STRING2" is part 2, and one with no digit after the word
// is part 1. Lines before the first section stay plain, and Part 0 marks nothing.
std::vector<bool> HintBoldLines(const std::vector<std::string>& Lines, int Part) {
    std::vector<bool> bold(Lines.size(), false);
    bool current = false;
    for (size_t i = 0; i < Lines.size(); ++i) {
        const std::string& l = Lines[i];
        if (Part != 0 && l.size() >= 6 && UpperCase(l.substr(0, 6)) == "STRING") {
            const char d = l.size() > 6 ? l[6] : 0;
            current = d >= '0' && d <= '9' ? d - '0' == Part : Part == 1;
        }
        bold[i] = current;
    }
    return bold;
}

// ---- pictures and sounds ----

std::string CleanLinkName(std::string_view Text) {
    std::string name(Text);
    if (!name.empty() && name[0] == '"')
        name = name.size() >= 2 ? name.substr(1, name.size() - 2) : "";
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        out += name[i];
        if (name[i] == '\\' && i + 1 < name.size() && name[i + 1] == '\\') ++i;
    }
    return out;
}

std::string FolderPlusName(std::string_view Folder, std::string_view Name) {
    if (!Name.empty() && Name[0] == '\\' && !Folder.empty() && Folder.back() == '\\')
        Folder.remove_suffix(1);
    return std::string(Folder) + std::string(Name);
}

// Returns the tree path only when that file exists, otherwise an empty string, so callers can test
// for empty and then look the node up again.
std::string PicturePath(TArxTree& Tree, uint8_t Kind, std::string_view Text) {
    const std::string name = CleanLinkName(Text);
    std::string path;
    switch (Kind) {
    case lkInventory:
        path = FolderPlusName(ItemsFolder, name) + "[Icon].bmp";
        break;
    case lkInventorySkin:
        path = FolderPlusName(SkinFolder, name) + ".bmp";
        break;
    case lkTexture:
        path = FolderPlusName(TextureFolder, name) + ".bmp";
        // Textures come in two formats: without a .bmp, the four characters of the extension are
        // swapped for .jpg. The final check decides whether that one exists.
        if (!fileNode(Tree, path)) path = path.substr(0, path.size() - 4) + ".jpg";
        break;
    default:
        return {};
    }
    return fileNode(Tree, path) ? path : std::string();
}

// The path of the sound is a zero-terminated string at byte 12. Without a terminator it runs to
// the end of the data and never past it; data of 12 bytes or less gives an empty path.
std::string AmbianceSoundPath(const uint8_t* Data, size_t Size) {
    if (Size <= 12) return {};
    const uint8_t* p = Data + 12;
    const uint8_t* end = std::find(p, Data + Size, uint8_t(0));
    return std::string(reinterpret_cast<const char*>(p), size_t(end - p));
}

std::string SoundPath(TArxTree& Tree, std::string_view Text) {
    std::string name(Text);
    if (!name.empty() && name[0] == '"')
        name = name.size() >= 2 ? name.substr(1, name.size() - 2) : "";
    // The folder already ends in a backslash, so a leading one in the name would double it.
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);
    std::string path = "SFX\\" + name + ".wav";
    // The places are tried in order: sound effects, speech, then ambiances. An ambiance file is no
    // sound itself, so the path stored inside it replaces its own and is checked against the tree
    // like the others.
    if (!fileNode(Tree, path)) path = SpeechFolder + name + ".wav";
    if (!fileNode(Tree, path)) {
        path = "SFX\\AMBIANCE\\" + name + ".amb";
        if (TTreeNode* amb = fileNode(Tree, path)) {
            const std::vector<uint8_t> bytes = readNode(amb);
            path = AmbianceSoundPath(bytes.data(), bytes.size());
        }
    }
    return fileNode(Tree, path) ? path : std::string();
}

// Recolours the black areas connected to the four corners, leaving black enclosed by the item as
// it is. Neighbours are the four direct ones, so black touching only diagonally is not reached.
// The explicit stack keeps a large area from exhausting the call stack.
void FloodFillCorners(TBitmap& Picture, uint32_t Color) {
    if (Picture.Empty() || Picture.BitsPerPixel != 32) return;
    const int w = Picture.Width, h = Picture.Height;
    const uint8_t b = uint8_t(Color), g = uint8_t(Color >> 8), r = uint8_t(Color >> 16);
    if (b == 0 && g == 0 && r == 0) return; // black over black changes nothing
    auto px = [&](int x, int y) { return Picture.ScanLine(y) + 4 * size_t(x); };
    auto black = [&](int x, int y) {
        const uint8_t* p = px(x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    };
    std::vector<std::pair<int, int>> stack;
    const std::pair<int, int> corners[] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
    for (const auto& c : corners) {
        // A corner already reached from an earlier one is no longer black and is skipped.
        if (!black(c.first, c.second)) continue;
        stack.push_back(c);
        while (!stack.empty()) {
            const auto [x, y] = stack.back();
            stack.pop_back();
            // Neighbours are pushed unchecked and tested here, including their bounds. A pixel may
            // be pushed several times; painting it makes it non-black, so later copies fall out
            // and the loop ends.
            if (x < 0 || y < 0 || x >= w || y >= h || !black(x, y)) continue;
            uint8_t* p = px(x, y);
            p[0] = b, p[1] = g, p[2] = r;
            stack.push_back({x + 1, y});
            stack.push_back({x - 1, y});
            stack.push_back({x, y + 1});
            stack.push_back({x, y - 1});
        }
    }
}

// Converts to 32-bit pixels with alpha. For a plain picture every black pixel becomes transparent;
// for a skin only the black reached from the corners does, so dark parts of the item stay visible.
TBitmap PreviewPicture(const TBitmap& Decoded, bool Skin) {
    TBitmap out;
    if (Decoded.Empty()) return out;
    out.Width = Decoded.Width;
    out.Height = Decoded.Height;
    out.BitsPerPixel = 32;
    out.Stride = TBitmap::RowStride(out.Width, 32);
    out.RedMask = 0xFF0000, out.GreenMask = 0xFF00, out.BlueMask = 0xFF, out.AlphaMask = 0xFF000000;
    out.Pixels.resize(out.Stride * size_t(out.Height)); // every byte written below
    const uint32_t key = Skin ? SkinFillColor : 0;
    // Opaque, except the transparent colour when it needs no fill first: alpha 0, and the
    // colour 0 too (premultiplied, so the picture draws without a conversion).
    auto put = [&](uint8_t* d, uint32_t rgb) {
        const uint32_t v = !Skin && rgb == key ? 0 : rgb | 0xFF000000u;
        std::memcpy(d, &v, 4);
    };
    // The direct row copy is used only when the stride and buffer really cover the picture; other
    // depths and short buffers go through PixelColor pixel by pixel.
    const bool packed24 = Decoded.BitsPerPixel == 24 &&
                          Decoded.Pixels.size() >= Decoded.Stride * size_t(Decoded.Height) &&
                          Decoded.Stride >= 3 * size_t(Decoded.Width);
    for (int y = 0; y < out.Height; ++y) {
        uint8_t* d = out.ScanLine(y);
        if (packed24) {
            const uint8_t* s = Decoded.ScanLine(y);
            for (int x = 0; x < out.Width; ++x, s += 3, d += 4)
                put(d, uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16);
        } else {
            for (int x = 0; x < out.Width; ++x, d += 4) {
                const TBgraQuad q = Decoded.PixelColor(x, y);
                put(d, uint32_t(q.Blue) | uint32_t(q.Green) << 8 | uint32_t(q.Red) << 16);
            }
        }
    }
    if (Skin) { // the black around the item becomes purple, and purple transparent
        FloodFillCorners(out, key);
        for (int y = 0; y < out.Height; ++y) {
            uint8_t* d = out.ScanLine(y);
            for (int x = 0; x < out.Width; ++x, d += 4) {
                uint32_t v;
                std::memcpy(&v, d, 4);
                if ((v & 0xFFFFFF) == key) std::memset(d, 0, 4);
            }
        }
    }
    return out;
}

// Draws the picture opaque over Background inside a border two pixels wide: black outside,
// background inside. A 32 by 32 picture gives 36 by 36, with its own pixels in rows and columns 2
// to 33.
TBitmap ComposeHintPicture(const TBitmap& Decoded, bool Skin, uint32_t Background) {
    TBitmap out;
    if (Decoded.Empty()) return out;
    const int w = Decoded.Width, h = Decoded.Height;
    out.Width = w + 4;
    out.Height = h + 4;
    out.BitsPerPixel = 32;
    out.Stride = TBitmap::RowStride(out.Width, 32);
    out.RedMask = 0xFF0000, out.GreenMask = 0xFF00, out.BlueMask = 0xFF;
    out.Pixels.resize(out.Stride * size_t(out.Height)); // every byte written below
    // With its zero colour bits, black also serves as the mask that makes a pixel opaque.
    const uint32_t black = 0xFF000000u, back = (Background & 0xFFFFFF) | 0xFF000000u;
    auto row = [&](int y) { return reinterpret_cast<uint32_t*>(out.ScanLine(y)); };
    std::fill_n(row(0), out.Width, black);
    std::fill_n(row(out.Height - 1), out.Width, black);
    for (int y : {1, out.Height - 2}) {
        uint32_t* r = row(y);
        std::fill_n(r, out.Width, back);
        r[0] = r[out.Width - 1] = black;
    }
    // A plain 24-bit picture is composed straight from its source rows, which saves the
    // intermediate copy. A skin always needs that copy because of its flood fill.
    const bool packed24 = !Skin && Decoded.BitsPerPixel == 24 &&
                          Decoded.Pixels.size() >= Decoded.Stride * size_t(h) &&
                          Decoded.Stride >= 3 * size_t(w);
    const TBitmap keyed = packed24 ? TBitmap() : PreviewPicture(Decoded, Skin);
    for (int y = 0; y < h; ++y) {
        uint32_t* r = row(y + 2);
        r[0] = r[w + 3] = black;
        r[1] = r[w + 2] = back;
        uint32_t* d = r + 2;
        if (packed24) { // black is transparent
            const uint8_t* s = Decoded.ScanLine(y);
            for (int x = 0; x < w; ++x, s += 3) {
                const uint32_t v = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16;
                d[x] = v ? v | black : back;
            }
        } else {
            const uint32_t* s = reinterpret_cast<const uint32_t*>(keyed.ScanLine(y));
            // PreviewPicture leaves alpha at either 0 or 255, so a test replaces blending.
            for (int x = 0; x < w; ++x) d[x] = s[x] >> 24 ? s[x] | black : back;
        }
    }
    return out;
}

// ---- the preview of a token ----

TLinkPreview BuildLinkPreview(TScriptObj& Script, const TASL_String& Token, std::string_view Text,
                              const std::string& Language) {
    TLinkPreview p;
    if (!Script.FTree) return p;
    TArxTree& tree = *Script.FTree;
    switch (Token.LinkKind) {
    case lkLocalisation: {
        std::optional<std::string> text;
        try {
            if (LoadLocalisation(tree, Language)) text = LocalisationText(LocalisationCache, Text);
        } catch (const std::exception&) {
            // A read that failed halfway may have left some lines, and a cache that is not empty
            // would count as loaded.
            LocalisationCache.clear(); // tried again by the next text preview
        }
        if (!text) {
            p.Kind = TPreviewKind::Missing;
            break;
        }
        p.Kind = TPreviewKind::Text;
        p.Lines = WrapHintText(*text);
        p.Speech = SpeechEntries(tree, Text);
        break;
    }
    case lkInventory:
    case lkInventorySkin:
    case lkTexture: {
        // Set first, so that a missing file, a failed decode or an exception leaves this result;
        // only full success changes it.
        p.Kind = TPreviewKind::Missing;
        const std::string path = PicturePath(tree, Token.LinkKind, Text);
        if (path.empty()) break;
        try { // a picture that does not decode shows the help cursor
            const std::vector<uint8_t> bytes = readNode(fileNode(tree, path));
            const std::unique_ptr<TBitmap> pic = UpperCase(ExtractExt(path)) == ".BMP"
                                                     ? DecodeBmp(bytes.data(), bytes.size())
                                                     : DecodeJpeg(bytes.data(), bytes.size());
            if (!pic || pic->Empty()) break;
            p.Picture = std::move(*pic);
            p.Skin = Token.LinkKind == lkInventorySkin;
            p.Kind = TPreviewKind::Picture;
        } catch (const std::exception&) {
        }
        break;
    }
    case lkSound: {
        p.Kind = TPreviewKind::Missing;
        try {
            const std::string path = SoundPath(tree, Text);
            if (path.empty()) break;
            p.Sound = fileNode(tree, path);
            // The bytes are read before the kind is set, so a preview of kind Sound always carries
            // its data.
            p.SoundData = readNode(p.Sound);
            p.Kind = TPreviewKind::Sound;
        } catch (const std::exception&) {
        }
        break;
    }
    case lkVariable: {
        // An unset variable and one holding an empty text look the same here: both count as
        // missing.
        const std::string value = Script.GetVariable(UpperCase(Text));
        if (value.empty()) {
            p.Kind = TPreviewKind::Missing;
            break;
        }
        p.Kind = TPreviewKind::Text;
        p.Lines = {value};
        break;
    }
    default:
        break;
    }
    return p;
}

// ---- the hint window as the previews drive it ----

THintPoint HintPlacement(THintPoint Pos, int Width, int Height, const THintRect& Area) {
    constexpr int Gap = 12;
    THintPoint p{Pos.X + Gap, Pos.Y + Gap};
    if (Area.Width > 0 && p.X + Width > Area.Left + Area.Width) p.X = Pos.X - Gap - Width;
    if (Area.Height > 0 && p.Y + Height > Area.Top + Area.Height) p.Y = Pos.Y - Gap - Height;
    // Clamped last, so the top left corner stays in view even when the hint fits on neither side.
    p.X = std::max(p.X, Area.Left);
    p.Y = std::max(p.Y, Area.Top);
    return p;
}

// Both edges count as inside, so on a shared edge the earlier token wins. The pointer leads into
// the line's own items and is valid only until the script's lines change.
const TASL_String* TokenAt(const TScriptObj& Script, int Line, int X) {
    const TASL_Ligne* obj = Script.LineObject(Line);
    if (!obj) return nullptr;
    for (const TASL_Item& item : obj->Items)
        if (const TASL_String* s = std::get_if<TASL_String>(&item))
            if (s->XStart <= X && X <= s->XEnd) return s;
    return nullptr;
}

void ShowLinkHint(TScriptObj& Script, int Line, int X, THintPoint Pos, IHintHost& Host,
                  std::string& FailedKey, const std::string& Language) {
    const TASL_String* token = TokenAt(Script, Line, X);
    if (!token) {
        Host.FreeHint();
        FailedKey.clear();
        return;
    }
    const std::string text(token->Text(Script.FLines[size_t(Line)].Text));
    // The hint for this text is already up: it only follows the pointer, with no new reading.
    if (const std::string* key = Host.HintKey(); key && *key == text) {
        Host.MoveHint(Pos);
        return;
    }
    Host.FreeHint();
    if (!FailedKey.empty() && FailedKey == text) { // tried already: no second reading
        Host.SetHelpCursor();
        return;
    }
    // A different token forgets the last failure, so coming back to the failed one later tries it
    // again.
    FailedKey.clear();
    TLinkPreview preview = BuildLinkPreview(Script, *token, text, Language);
    switch (preview.Kind) {
    case TPreviewKind::None:
        // Link kinds without a preview, such as labels, keep the cursor unchanged and are not
        // recorded as failures.
        return;
    case TPreviewKind::Missing:
        break;
    default:
        // When the host cannot show the preview, it is treated like a missing one.
        if (Host.ShowHint(preview, text, Pos)) return;
        break;
    }
    Host.SetHelpCursor();
    FailedKey = text;
}
