// Display lines: every line cut into coloured, positioned tokens with their cursors and link
// kinds, by a small left-to-right state machine over the script language's commands; the
// label list.
#include "script/u_Script.h"

#include "archive/u_UtilText.h"
#include "platform/Text1252.h"

#include <initializer_list>
#include <span>

// One list for all script objects: rule 3 of applyRules appends to it while lines are formatted
// for display, and FormatAllLines empties it.
std::vector<TLabelEntry> LabelList;

namespace {

// T in ASCII upper case equals Word (given in upper case).
bool is(std::string_view T, std::string_view Word) {
    if (T.size() != Word.size()) return false;
    for (size_t i = 0; i < T.size(); ++i)
        if (UpperChar(T[i]) != Word[i]) return false;
    return true;
}

bool startsWith(std::string_view T, std::string_view P) {
    return T.size() >= P.size() && T.compare(0, P.size(), P) == 0;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isVariablePrefix(char c) {
    // The cast matters where char is signed: 0xA3 and 0xA7 would otherwise be negative and match
    // no case.
    switch (uint8_t(c)) {
    case '#':
    case '&':
    case '@':
    case '^':
    case '~':
    case 0xA3:
    case 0xA7:
        return true;
    default:
        return false;
    }
}

// What the words before a token on the same line said.
struct TCommandState {
    // The state lives for one line, since FormatLine starts each line with a fresh one; rules that
    // finish a command early reset it with St = {}.
    bool SetTarget = false, Comment = false, Label = false, Event = false, Jump = false;
    bool Inventory = false, InventorySkin = false, Sound = false, Tweak = false;
    bool TweakSkin = false, TweakPart = false, Mesh = false, Animation = false;
    bool HasTarget = false;   // the SET target is remembered
    bool HasSkinName = false; // the first texture name of TWEAK SKIN is remembered
    bool HasAnimArg = false;  // the first LOADANIM argument is remembered
};

void link(TASL_Fonte& F, TASL_String& S, uint8_t Kind, int16_t Cursor, bool Underlined) {
    // An underlined link replaces the colour the caller has already set; a plain one keeps it and
    // adds only the cursor and the kind.
    if (Underlined) {
        F.Color = clScriptDarkGreen;
        F.Style |= fsUnderline;
    }
    F.Cursor = Cursor;
    S.LinkKind = Kind;
}

// The command words the rules know, found by length first.
enum TKeyword {
    kwOther,
    kwGoto,
    kwReplaceMe,
    kwGosub,
    kwInventory,
    kwSkin,
    kwPlay,
    kwAmbiance,
    kwTweak,
    kwSet,
    kwUseMesh,
    kwLoadAnim,
    kwTweakPart,
    kwBold
};

// The length picks a short table, then the first letter filters it before the full comparison.
// Case is ignored, so "goto" gives kwGoto.
TKeyword keywordOf(std::string_view T) {
    struct TWord {
        std::string_view Text;
        TKeyword Kind;
    };
    static constexpr TWord k2[] = {{"IF", kwBold}};
    static constexpr TWord k3[] = {{"SET", kwSet}, {"ALL", kwTweakPart}};
    static constexpr TWord k4[] = {{"GOTO", kwGoto},      {"SKIN", kwSkin},      {"PLAY", kwPlay},
                                   {"HEAD", kwTweakPart}, {"LEGS", kwTweakPart}, {"ELSE", kwBold}};
    static constexpr TWord k5[] = {
        {"GOSUB", kwGosub}, {"TWEAK", kwTweak}, {"LOWER", kwTweakPart}, {"TORSO", kwTweakPart}};
    static constexpr TWord k6[] = {{"ACCEPT", kwBold}, {"RETURN", kwBold}};
    static constexpr TWord k7[] = {{"USEMESH", kwUseMesh}};
    static constexpr TWord k8[] = {
        {"AMBIANCE", kwAmbiance}, {"USE_MESH", kwUseMesh}, {"LOADANIM", kwLoadAnim}};
    static constexpr TWord k9[] = {
        {"REPLACEME", kwReplaceMe}, {"INVENTORY", kwInventory}, {"LOAD_ANIM", kwLoadAnim}};
    std::span<const TWord> words;
    switch (T.size()) {
    case 2:
        words = k2;
        break;
    case 3:
        words = k3;
        break;
    case 4:
        words = k4;
        break;
    case 5:
        words = k5;
        break;
    case 6:
        words = k6;
        break;
    case 7:
        words = k7;
        break;
    case 8:
        words = k8;
        break;
    case 9:
        words = k9;
        break;
    default:
        return kwOther;
    }
    // Only lengths 2 to 9 get here, so T[0] exists.
    const char first = UpperChar(T[0]);
    for (const TWord& w : words)
        if (w.Text[0] == first && is(T, w.Text)) return w.Kind;
    return kwOther;
}

// The rules for one non-blank token T of line Index; the first that matches decides.
void applyRules(std::string_view T, std::string_view Line, int Index, TCommandState& St,
                TASL_Fonte& F, TASL_String& S) {
    // Standing first, this rule takes the next two non-blank tokens after SET as target and value,
    // whatever they look like. In "SET #a 5", "#a" turns purple as a variable, "5" navy, and the
    // reset lets the rest of the line start afresh.
    if (St.SetTarget) { // 1
        if (!St.HasTarget) {
            F.Color = clScriptPurple;
            F.Cursor = crNone;
            S.LinkKind = lkVariable;
            St.HasTarget = true;
        } else {
            F.Color = T[0] == '"' ? clScriptGreen : clScriptNavy;
            St = {};
        }
        return;
    }
    // Once set, Comment is not cleared by any rule the later tokens can reach, so the grey italics
    // run to the end of the line.
    if (startsWith(T, "//") || St.Comment) { // 2
        F.Color = clScriptGrey;
        F.Style |= fsItalic;
        St.Comment = true;
        return;
    }
    if (startsWith(T, ">>") || St.Label) { // 3
        F.Color = clScriptBlue;
        F.Style |= fsBold;
        // The name is cut from the whole line, because the blank in ">> start" makes the name a
        // token of its own; the recorded entry is "START". The Label flag keeps that second token
        // from adding another entry.
        if (!St.Label) { // the line's label, recorded once
            std::string_view t = TrimView(Line);
            t = TrimView(t.substr(t.size() < 2 ? t.size() : 2));
            LabelList.push_back({UpperCase(t), Index});
        }
        St.Label = true;
        return;
    }
    // Exactly one token after a jump word is the target. Testing this before the rules for numbers
    // and words lets a target look like either and still become a label link.
    if (St.Jump) { // 4
        F.Color = clScriptBlue;
        F.Style |= fsBold;
        F.Cursor = crHandPoint;
        S.LinkKind = lkLabel;
        St.Jump = false;
        return;
    }
    const bool brace = T[0] == '{' || T[0] == '}';
    if (is(T, "ON") || St.Event || brace) { // 5
        F.Color = clScriptNavy;
        F.Style |= fsBold;
        // ON opens the event heading and a brace closes it: in "ON HIT {" the flag colours "HIT",
        // and "{" is coloured itself while clearing the flag.
        St.Event = !brace;
        return;
    }
    if (T[0] == '[' || T[0] == ']') { // 6
        link(F, S, lkLocalisation, crNone, true);
        return;
    }
    // Only the first character counts, so "==" and ">=" are red too; a token starting with ">>"
    // was already taken by rule 3.
    switch (T[0]) { // 7
    case '(':
    case ')':
    case '<':
    case '=':
    case '>':
        F.Color = clScriptRed;
        return;
    default:
        break;
    }
    if (T[0] == '"' || isDigit(T[0])) { // 8
        F.Color = T[0] == '"' ? clScriptGreen : clScriptNavy;
        // The size test stops a lone quote from passing as both the opening and the closing one.
        // An unclosed string is not a sound link.
        if (St.Sound && T.size() >= 2 && T.front() == '"' && T.back() == '"') {
            link(F, S, lkSound, crNone, true);
        } else if (St.InventorySkin) {
            // INVENTORY SKIN sets both flags, so the narrower one must be asked first.
            link(F, S, lkInventorySkin, crNone, false);
        } else if (St.Inventory) {
            link(F, S, lkInventory, crNone, false);
        } else if (St.Mesh) {
            link(F, S, lkMesh, crHandPoint, true);
        } else if (St.Animation) {
            // The first argument is plain text and later ones are animation links. A word can be
            // that first argument as well: rule 10 then sets HasAnimArg.
            if (St.HasAnimArg) {
                link(F, S, lkAnimation, crHandPoint, true);
            } else {
                St.HasAnimArg = true;
                F.Color = clScriptText;
            }
        } else if (St.TweakPart) {
            link(F, S, lkMesh, crHandPoint, true);
            // The command takes a single mesh, so the state is cleared and later strings on the
            // line are not linked to it.
            St = {};
        } else if (St.TweakSkin) {
            link(F, S, lkTexture, crNone, true);
            // TWEAK SKIN links two textures: the first sets the flag, the second ends the command.
            if (!St.HasSkinName)
                St.HasSkinName = true;
            else
                St = {};
        }
        return;
    }
    if (isVariablePrefix(T[0])) { // 9
        F.Color = clScriptPurple;
        F.Cursor = crNone;
        S.LinkKind = lkVariable;
        return;
    }
    // 10: a word.
    const TKeyword kw = keywordOf(T);
    if (kw == kwGoto || kw == kwReplaceMe || kw == kwGosub) {
        F.Style |= fsBold;
        St.Jump = true;
    } else if (kw == kwInventory) {
        St.Inventory = true;
    } else if (kw == kwSkin && St.Inventory) {
        // The meaning of SKIN comes from an earlier word on the line, INVENTORY or TWEAK;
        // INVENTORY wins when both were seen.
        St.InventorySkin = true;
    } else if (kw == kwSkin && St.Tweak) {
        St.TweakSkin = true;
    } else if (kw == kwPlay || kw == kwAmbiance) {
        St.Sound = true;
    } else if (kw == kwTweak) {
        St.Tweak = true;
    } else if (kw == kwSet) {
        St.SetTarget = true;
    } else if (kw == kwUseMesh) {
        St.Mesh = true;
    } else if (kw == kwLoadAnim) {
        St.Animation = true;
    } else if (kw == kwTweakPart) {
        // HEAD, LEGS and the other part words end the plain TWEAK state, so a later SKIN no longer
        // counts as TWEAK SKIN.
        St.Tweak = false;
        St.TweakPart = true;
    } else if (St.Sound && T[0] != '-') {
        // Sound names may stand without quotes, while words starting with "-" are left unlinked.
        // Keywords tested above keep their own meaning even after PLAY.
        link(F, S, lkSound, crNone, true);
    } else if (St.Animation) {
        St.HasAnimArg = true;
    } else if (kw == kwBold) {
        F.Style |= fsBold;
    }
}

} // namespace

namespace {
// Byte classes of the tokenizer: 1 blank, 2 parenthesis, 0 anything else.
struct TTokenClasses {
    uint8_t Of[256] = {};
    TTokenClasses() {
        Of[uint8_t(' ')] = Of[uint8_t('\t')] = 1;
        Of[uint8_t('(')] = Of[uint8_t(')')] = 2;
    }
};
const TTokenClasses kClasses;

// The end of the token that starts at P (P < End).
inline const char* tokenEnd(const char* P, const char* End) {
    // Each branch consumes at least the first byte, which is what lets the callers' loops end. "IF
    // (x)" is cut into "IF", " ", "(", "x" and ")".
    const char c = *P;
    const char* e = P + 1;
    // A string keeps its blanks and its closing quote; an unclosed one runs to the end. Only a
    // quote at the token's start has this effect, since inside a word it is an ordinary character.
    if (c == '"') {
        while (e < End && *e != '"') ++e;
        return e < End ? e + 1 : End;
    }
    const uint8_t cls = kClasses.Of[uint8_t(c)];
    if (cls == 1) {
        while (e < End && kClasses.Of[uint8_t(*e)] == 1) ++e;
    } else if (cls == 2) {
        while (e < End && *e == c) ++e;
    } else {
        while (e < End && kClasses.Of[uint8_t(*e)] == 0) ++e;
    }
    return e;
}

} // namespace

// The token is a view into the caller's text, so that text must outlive it. Blanks are returned as
// tokens too, and an empty result means the end.
std::string_view GetNextToken(std::string_view& Rest) {
    if (Rest.empty()) return {};
    const size_t n = size_t(tokenEnd(Rest.data(), Rest.data() + Rest.size()) - Rest.data());
    const std::string_view token = Rest.substr(0, n);
    Rest.remove_prefix(n);
    return token;
}

// Unlike keywordOf, this compares exactly, so "if" is not bold here.
bool IsBoldKeyword(std::string_view Word) {
    return Word == "ACCEPT" || Word == "IF" || Word == "ELSE" || Word == "RETURN";
}

int TScriptObj::ColumnWidth() const {
    const int w = FMemo ? FMemo->ColumnWidth() : 0;
    // The fallback keeps token positions from collapsing to zero when there is no memo or it
    // reports no width.
    return w > 0 ? w : 7;
}

void TScriptObj::FormatLine(int Index, bool Display) {
    if (Index < 0 || Index >= LineCount()) return;
    TScriptLine& line = FLines[size_t(Index)];
    bool blank = true;
    for (const char c : line.Text)
        if (!IsBlank(c)) {
            blank = false;
            break;
        }
    if (!Display) {
        // Without display, a non-blank line only gets an object if it has none; an existing one
        // keeps its flags.
        if (!line.Obj && !blank) line.Obj.emplace();
        return;
    }
    // Both flags are read before the reset below, which destroys the object holding them.
    const bool inherited = line.Obj && line.Obj->Inherited;
    const bool breakPoint = line.Obj && line.Obj->BreakPoint;
    line.Obj.reset();
    const int w = ColumnWidth();
    if (blank) {
        // After formatting for display, a blank line has an object only when it is inherited.
        if (inherited) {
            line.Obj.emplace();
            line.Obj->Inherited = true;
        }
        return;
    }
    // The tokens are cut first, so the items take one allocation.
    const std::string_view text = line.Text;
    // Every token holds at least one byte, so the text's size bounds their number. The buffer is a
    // member that only grows here, which spares an allocation per line.
    if (FTokens.size() < text.size()) FTokens.resize(text.size()); // never more than bytes
    std::string_view* const tokenAt = FTokens.data();
    size_t tokenCount = 0;
    for (const char *p = text.data(), *end = p + text.size(); p < end;) {
        const char* e = tokenEnd(p, end);
        tokenAt[tokenCount++] = std::string_view(p, size_t(e - p));
        p = e;
    }
    const std::span<const std::string_view> tokens(tokenAt, tokenCount);
    TASL_Ligne& obj = line.Obj.emplace(&FItemMemory);
    obj.Inherited = inherited;
    obj.BreakPoint = breakPoint;
    // Own lines need at most one marker and one string per token; inherited lines store no
    // markers.
    obj.Items.reserve(inherited ? tokens.size()
                                : 2 * tokens.size()); // arena space costs nothing untouched
    TCommandState state;
    int32_t x = 0;
    TASL_Fonte last;
    bool hasMarker = false;
    for (const std::string_view t : tokens) {
        TASL_Fonte f;
        TASL_String s;
        // Blanks skip the rules and keep the default font, so in "GOTO x" the style changes at
        // each of the three tokens, giving three markers and three strings.
        if (t[0] != ' ' && t[0] != '\t') applyRules(t, text, Index, state, f, s);
        // A marker equal to the one in force adds nothing: only changes are stored.
        if (!inherited && (!hasMarker || f.Color != last.Color || f.Style != last.Style ||
                           f.Cursor != last.Cursor)) {
            obj.Items.emplace_back(f);
            last = f;
            hasMarker = true;
        }
        s.XStart = x;
        // Width counts bytes, a tab being one column. At width 7, "GOTO" spans 0 to 28, the blank
        // 28 to 35 and "x" 35 to 42.
        s.XEnd = x + int32_t(t.size()) * w;
        // The item stores an offset into the line's text, not a pointer.
        s.Start = uint32_t(t.data() - text.data());
        s.Length = uint32_t(t.size());
        x = s.XEnd;
        obj.Items.emplace_back(s);
    }
}

void TScriptObj::FormatAllLines(bool Display, bool ClearObject) {
    // Emptied before the loop because formatting for display fills it again; without Display the
    // rules do not run and it stays empty.
    LabelList.clear();
    if (ClearObject) {
        FObj->Clear();
        ClearVariables();
        FObj->ClearAnimations();
        FObj->FMeshName.clear();
    }
    for (int i = 0; i < LineCount(); ++i) FormatLine(i, Display);
}

// Walks the items remembering the last marker's cursor until a token covers X. Both ends are
// inclusive, so on a shared edge the left token wins. Inherited lines have no markers and give 0,
// as does an X past the last token.
int16_t TScriptObj::GetCursorAt(int Line, int X) const {
    const TASL_Ligne* obj = LineObject(Line);
    if (!obj) return 0;
    int16_t cursor = 0;
    for (const TASL_Item& item : obj->Items) {
        if (const TASL_Fonte* f = std::get_if<TASL_Fonte>(&item)) {
            cursor = f->Cursor;
        } else {
            const TASL_String& s = std::get<TASL_String>(item);
            if (s.XStart <= X && X <= s.XEnd) return cursor;
        }
    }
    return 0;
}
