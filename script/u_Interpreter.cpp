// The interpreter: executes a script's merged lines one at a time, in place. Events, brace
// blocks, IF and ELSE, GOTO, GOSUB and RETURN, ACCEPT and REFUSE, conditions and argument
// values; the commands that act on variables and the model are in u_InterpreterCommands.cpp.
#include "script/u_InterpreterCore.h"

#include "platform/Text1252.h"
#include "scene/u_Level.h"

#include <algorithm>
#include <iterator>
#include <vector>

// ExecuteLine calls it before each line of an animated run or a step, when it is set. The handler
// may free the script object or reset its run, so the caller checks the run token afterwards.
std::function<void()> ScriptEventPump;
// A level's objects are the script objects its loader made for it.
std::function<TScriptObj*(TArx_Level&, const std::string&)> FindLevelObject =
    [](TArx_Level& Level, const std::string& Instance) {
        // The cast is not checked at run time: it holds only while the level's objects really are
        // script objects. A null pointer stays null.
        return static_cast<TScriptObj*>(Level.FindObject(Instance));
    };
std::function<void(const std::string&)> AnimationListAdd;

namespace {

// ExecuteLine looks only at whether JumpText is empty, so the text itself has no meaning.
constexpr std::string_view Placeholder = "X"; // a jump target runs at once only when hidden

// Quotes are not considered: a "//" inside a quoted text starts the comment too.
std::string_view cutComment(std::string_view s) {
    const size_t c = s.find("//");
    return c == std::string_view::npos ? s : s.substr(0, c);
}

// +1 for a "{", -1 for a "}" (both: 0), of a code text.
int braces(std::string_view Code) {
    // Each kind counts once however often it occurs: "{ {" gives 1, and "} ELSE {" gives 0, so
    // such a line does not end a block scan.
    return (Code.find('{') != std::string_view::npos ? 1 : 0) -
           (Code.find('}') != std::string_view::npos ? 1 : 0);
}

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// What Interpret does with a word, not the word itself: commands whose operands are merely skipped
// share one value by the number of words they take.
enum TKeyword {
    kwNone,
    kwOpen,
    kwClose,
    kwOn,
    kwTweak,
    kwUseMesh,
    kwLoadAnim,
    kwOneWord,
    kwSetScale,
    kwAttach,
    kwSetTransparency,
    kwSetGroup,
    kwSetObjectType,
    kwNop,
    kwInc1,
    kwDec1,
    kwInc,
    kwDec,
    kwDiv,
    kwMul,
    kwTwoWords,
    kwAccept,
    kwRefuse,
    kwSet,
    kwIf,
    kwElse,
    kwReturn,
    kwGosub,
    kwDropRest,
    kwGoto,
};

struct TKeywordDef {
    std::string_view Word;
    TKeyword Keyword;
};

TKeyword lookupKeyword(std::string_view K) {
    // The words stand here in upper case and without underscores, because Interpret removes
    // underscores before the lookup and ExecutionText has upper-cased the line. An entry written
    // with an underscore would not be found.
    static constexpr TKeywordDef table[] = {
        {"{", kwOpen},
        {"}", kwClose},
        {"ON", kwOn},
        {"TWEAK", kwTweak},
        {"USEMESH", kwUseMesh},
        {"LOADANIM", kwLoadAnim},
        {"SETELEVATOR", kwOneWord},
        {"SETPLATFORM", kwOneWord},
        {"COLLISION", kwOneWord},
        {"VIEWBLOCK", kwOneWord},
        {"SETANGULAR", kwOneWord},
        {"SETSHADOW", kwOneWord},
        {"SETSCALE", kwSetScale},
        {"ATTACH", kwAttach},
        {"WEAPON", kwOneWord},
        {"SETTRANSPARENCY", kwSetTransparency},
        {"PHYSICAL", kwOneWord},
        {"SETGROUP", kwSetGroup},
        {"SETOBJECTTYPE", kwSetObjectType},
        {"NOP", kwNop},
        {"++", kwInc1},
        {"--", kwDec1},
        {"INC", kwInc},
        {"DEC", kwDec},
        {"DIV", kwDiv},
        {"MUL", kwMul},
        {"OBJECTHIDE", kwTwoWords},
        {"SETEVENT", kwTwoWords},
        {"ACCEPT", kwAccept},
        {"REFUSE", kwRefuse},
        {"SET", kwSet},
        {"IF", kwIf},
        {"ELSE", kwElse},
        {"RETURN", kwReturn},
        {"GOSUB", kwGosub},
        {"INVENTORY", kwDropRest},
        {"GOTO", kwGoto},
    };
    // The words by their length: a handful of comparisons for any word.
    struct TByLength {
        // Lists has room for lengths 0 to 15, and SETTRANSPARENCY is exactly 15 long. A longer
        // keyword would be left out here without an error and be skipped as kwNone, so it needs a
        // larger array.
        TByLength() {
            for (const TKeywordDef& d : table)
                if (d.Word.size() < std::size(Lists)) Lists[d.Word.size()].push_back(d);
        }
        std::vector<TKeywordDef> Lists[16];
    };
    static const TByLength byLength;
    if (K.size() < std::size(byLength.Lists))
        for (const TKeywordDef& d : byLength.Lists[K.size()])
            if (d.Word == K) return d.Keyword;
    // Every keyword beginning with TIMER (TIMERMOVE, TIMER1, ...) drops the rest of the line.
    if (K.size() >= 5 && K.substr(0, 5) == "TIMER") return kwDropRest;
    return kwNone;
}

// The next line after Line with a non-empty code text; -1 when none.
int nextCodeLine(const TInterpreter& In, int Line) {
    const TScriptObj& S = In.S;
    for (int i = Line + 1; i < S.LineCount(); ++i) {
        // Lines that turn out empty or mere comments are charged as well, since looking at them is
        // work too.
        In.ChargeLine(i);
        if (HoldsCode(S.FLines[size_t(i)].Text)) return i;
    }
    return -1;
}

std::string_view firstWord(std::string_view Code) {
    return TInterpreter::Word(Code);
}

} // namespace

// The second trim removes the blanks left before a comment, so that an empty result means a line
// without code. Upper-casing lets the callers compare words, labels and ELSE directly.
std::string ReadCodeLine(std::string_view Line) {
    return UpperCase(TrimView(cutComment(TrimView(Line))));
}

// Unlike ReadCodeLine it turns tabs into spaces and does not trim again after the cut: "NOP // x"
// becomes "NOP " here and "NOP" there. Quoted texts are upper-cased as well.
std::string ExecutionText(std::string_view Line) {
    std::string t(Line);
    for (char& c : t)
        if (c == '\t') c = ' ';
    return UpperCase(cutComment(TrimView(t)));
}

// ---- words and values ----

std::string_view TInterpreter::Word(std::string_view& Rest) {
    // Rest is moved past the word, so successive calls take successive operands; the order of
    // calls in a command is the order of its operands.
    const std::string_view w = NextWordView(Rest);
    if (!w.empty() && w[0] == '"' && w.find('"', 1) == std::string_view::npos)
        Rest = {}; // an unclosed quote: nothing after it is interpreted
    return w;
}

std::string TInterpreter::ArgValue(std::string_view W) const {
    if (W.empty()) return {};
    // Only a quote or a digit marks a literal. "-5" is first looked up as a variable and comes
    // back unchanged from the default case when that lookup gives an empty text.
    if (W[0] == '"' || (W[0] >= '0' && W[0] <= '9')) return std::string(W);
    const std::string v = UpperCase(S.GetVariable(std::string(W)));
    Charge(v.size()); // a long value costs its length wherever it is read
    // The cast matters where char is signed: 0xA7 and 0xA3 would otherwise be negative values and
    // match no case.
    switch (uint8_t(W[0])) {
    case '#':
    case '&':
    case '@':
    case 0xA7: // numeric variables
        // An unset number reads as 0, which keeps a comparison with it numeric instead of textual.
        return v.empty() ? std::string("0") : v;
    case '$':
    case 0xA3: // text variables
        // The quotes mark a text, but do not prevent a numeric comparison: a variable holding 12
        // gives "12" in quotes, and IsNumber and ToNumber look inside them.
        return '"' + v + '"';
    default:
        return v.empty() ? std::string(W) : v;
    }
}

std::string TInterpreter::NormalizeDecimal(std::string_view Text) {
    std::string r(Text);
    for (char& c : r)
        if (c == ',') c = '.';
    return r;
}

namespace {
// Each end is tested by itself, so an unclosed "12 still gives 12. The second test for empty is
// needed because a lone quote is used up by the first step.
std::string_view unquotedView(std::string_view S) {
    if (!S.empty() && S.front() == '"') S.remove_prefix(1);
    if (!S.empty() && S.back() == '"') S.remove_suffix(1);
    return S;
}
} // namespace

// A test of the characters only, not of their order: "1-2" passes, and whether it converts is left
// to ToNumber. "+5" and "1E5" fail, so they are compared as text.
bool TInterpreter::IsNumber(std::string_view Text) {
    const std::string_view t = unquotedView(Text);
    if (t.empty() || t == "-") return false;
    for (char c : t)
        if (!(c == '-' || c == '.' || c == ',' || (c >= '0' && c <= '9'))) return false;
    return true;
}

long double TInterpreter::ToNumber(std::string_view Text, bool Unquote) {
    std::string_view t = Unquote ? unquotedView(Text) : Text;
    // Owns the text with its commas replaced. It is declared outside the if because t is a view
    // into it until the conversion and the error message are done.
    std::string normal;
    if (t.find(',') != std::string_view::npos) t = normal = NormalizeDecimal(t);
    long double v = 0;
    if (!TryStrToExtended(t, v))
        throw EConvertError("'" + std::string(t) + "' is not a valid floating point value");
    return v;
}

bool TInterpreter::EvalCondition(std::string_view A, std::string_view Op,
                                 std::string_view B) const {
    // The operator first: an unknown one is false without looking at the values.
    enum {
        opEq,
        opNe,
        opGe,
        opGt,
        opLe,
        opLt,
        opIsClass,
        opIsIn,
        opIsGroup,
        opNotIsGroup,
        opIsType
    };
    int op;
    if (Op == "==")
        op = opEq;
    else if (Op == "!=" || Op == "<>")
        op = opNe;
    else if (Op == ">=")
        op = opGe;
    else if (Op == ">")
        op = opGt;
    else if (Op == "<=")
        op = opLe;
    else if (Op == "<")
        op = opLt;
    else if (Op == "ISCLASS")
        op = opIsClass;
    else if (Op == "ISIN")
        op = opIsIn;
    else if (Op == "ISGROUP")
        op = opIsGroup;
    else if (Op == "!ISGROUP")
        op = opNotIsGroup;
    else if (Op == "ISTYPE")
        op = opIsType;
    else
        return false; // ISELEMENT and anything else

    // Both are values from here on, not words of the script: SELF is recognized below only when
    // its lookup as a variable gave nothing and the word itself came back.
    const std::string L = ArgValue(A), R = ArgValue(B);
    auto holds = [&](const TNameList& List) { return List.Holds(R); };
    // A search for one text in another may compare each of its places with the whole of
    // the other: counted before it is made.
    if (op == opIsClass || op == opIsIn) Charge(L.size() * R.size());
    switch (op) {
    case opIsClass:
        // ISCLASS looks for the right text in the left, ISIN for the left in the right: NPC_GOBLIN
        // ISCLASS GOBLIN and GOBLIN ISIN NPC_GOBLIN both hold. An empty text is contained in every
        // text.
        return contains(StripQuotes(L), StripQuotes(R));
    case opIsIn:
        return contains(StripQuotes(R), StripQuotes(L));
    case opIsGroup:
        return L == "SELF" && holds(S.FGroups);
    case opNotIsGroup:
        // Not the plain opposite of ISGROUP: for a left side other than SELF both are false.
        return L == "SELF" && !holds(S.FGroups);
    case opIsType:
        return L == "SELF" && holds(S.FTypes);
    default:
        break;
    }
    // Numbers are compared by value only when both sides are numeric. So 10 > 9 holds, but "10A"
    // against 9 is a text comparison, where "1" sorts before "9" and the result is less.
    int cmp;
    if (IsNumber(L) && IsNumber(R)) {
        const long double l = ToNumber(L), r = ToNumber(R);
        cmp = l < r ? -1 : (l > r ? 1 : 0);
    } else {
        const int c = StripQuotes(L).compare(StripQuotes(R));
        cmp = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    switch (op) {
    case opEq:
        return cmp == 0;
    case opNe:
        return cmp != 0;
    case opGe:
        return cmp >= 0;
    case opGt:
        return cmp > 0;
    case opLe:
        return cmp <= 0;
    default:
        return cmp < 0;
    }
}

// ---- one line's words ----

TInterpreter::TOutcome TInterpreter::Interpret(std::string_view Rest) {
    std::string key;
    // otDone lets ExecuteLine go on to the next code line. otJump means that FCurLine already
    // holds the target and the rest of this line is dropped. otStop ends the event, with a
    // negative FCurLine as its reason.
    while (!Rest.empty()) {
        const std::string_view w = Word(Rest);
        key.clear();
        // SET_SCALE and SETSCALE are thus the same instruction. Only the key changes; w and the
        // operands still in Rest keep their underscores.
        for (char c : w)
            if (c != '_') key += c;
        switch (lookupKeyword(key)) {
        case kwNone:
            break; // not an instruction: skipped
        case kwOpen:
            ++S.FDepth;
            break;
        case kwClose:
            // The count includes the event's own braces, so the return to 0 is the end of the
            // event, while an inner block's "}" only lowers it. For an event opened at 1 with an
            // IF block at 2, the first "}" gives 1 and the second stops.
            if (--S.FDepth < 0) throw EScriptError("too many \"}\"");
            if (S.FDepth == 0) {
                S.FInEvent = false;
                S.FCurLine = -1;
                if (S.FMemo) S.FMemo->Repaint();
                return otStop;
            }
            break;
        case kwOn:
            // ACCEPT needs the name to know the order of a fused event's parts. ELSE records left
            // from an earlier event would be matched with the wrong IF, hence the clearing.
            S.FEventName = Unquoted(Rest);
            S.FInEvent = true;
            S.FElseStack.clear();
            break;
        case kwTweak:
            Tweak(Rest);
            break;
        case kwUseMesh:
            UseMesh(Rest);
            break;
        case kwLoadAnim:
            LoadAnim(Rest);
            break;
        case kwOneWord:
            // The operand must be taken although it is not used: in "COLLISION ON" the ON would
            // otherwise be read as an event header and overwrite FEventName.
            Word(Rest);
            break;
        case kwSetScale:
            SetScale(Rest);
            break;
        case kwAttach:
            Attach(Rest);
            break;
        case kwSetTransparency:
            SetTransparency(Rest);
            break;
        case kwSetGroup:
            SetList(S.FGroups, Rest);
            break;
        case kwSetObjectType:
            SetList(S.FTypes, Rest);
            break;
        case kwNop:
            break;
        case kwInc1:
            IncDec(Rest, 1);
            break;
        case kwDec1:
            IncDec(Rest, -1);
            break;
        case kwInc:
            Arithmetic(Rest, '+');
            break;
        case kwDec:
            Arithmetic(Rest, '-');
            break;
        case kwMul:
            Arithmetic(Rest, '*');
            break;
        case kwDiv:
            Arithmetic(Rest, '/');
            break;
        case kwTwoWords:
            Word(Rest);
            Word(Rest);
            break;
        case kwAccept:
            return Accept();
        case kwRefuse:
            // Run reads -2 as a refusal. After a REFUSE in ON LOAD it drops ON INIT from the
            // queue; the next ExecuteLine turns the -2 into -1, and ON INITEND is started.
            S.FCurLine = -2;
            return otStop;
        case kwSet:
            Set(Rest);
            break;
        case kwIf:
            if (If(Rest) == otJump) return otJump;
            break;
        case kwElse: {
            if (S.FElseStack.empty()) break;
            // The record is removed whichever way the ELSE goes. The newest one belongs to the
            // innermost IF, so nested IFs find their own.
            std::unique_ptr<TElse> e = std::move(S.FElseStack.back());
            S.FElseStack.pop_back();
            if (!e->CondResult) break; // the ELSE part runs
            S.FCurLine = e->EndLine;   // the whole ELSE part is skipped
            JumpText = Placeholder;
            return otJump;
        }
        case kwReturn: {
            if (S.FGosubStack.empty()) throw EScriptError("RETURN without GOSUB");
            // The saved call goes back to the line of its GOSUB and replaces what is left of the
            // current line. After "GOSUB A INC X 1" a RETURN continues with "INC X 1".
            std::unique_ptr<TGosub> g = std::move(S.FGosubStack.back());
            S.FGosubStack.pop_back();
            S.FCurLine = g->ReturnLine;
            Charge(g->Rest.size()); // the rest of the calling line is interpreted again
            // Rest is only a view, and g is destroyed at the end of this case, so the text moves
            // to Hold, which outlives it. The charge above comes first because a moved-from string
            // has no dependable size.
            Hold = std::move(g->Rest);
            Rest = Hold;
            break;
        }
        case kwGosub: {
            const std::string label = Unquoted(Rest);
            if (int(S.FGosubStack.size()) >= GosubDepthLimit)
                throw EScriptError("too many nested GOSUB");
            // Looked up before anything is pushed, so an unknown label leaves the GOSUB stack as
            // it was.
            const int target = S.FindLabel(label);
            if (target < 0) throw EScriptError("label not found: " + label);
            auto g = std::make_unique<TGosub>();
            g->ReturnLine = S.FCurLine;
            g->Rest = std::string(Rest);
            S.FGosubStack.push_back(std::move(g));
            S.FCurLine = target;
            JumpText = Placeholder;
            return otJump;
        }
        case kwDropRest:
            Rest = {};
            break;
        case kwGoto: {
            const std::string label = Unquoted(Rest);
            // The jump may leave any number of IF blocks, whose ELSE records no longer apply. The
            // GOSUB stack stays, so a RETURN after a GOTO still finds its call.
            S.FElseStack.clear();
            const int target = S.FindLabel(label);
            if (target < 0) throw EScriptError("label not found: " + label);
            S.FCurLine = target;
            // With this off, an ACCEPT reached after the jump stops at once instead of searching
            // for the other part of a fused event.
            S.FInEvent = false;
            S.FDepth = 0;
            JumpText = Placeholder;
            return otJump;
        }
        }
    }
    return otDone;
}

// ---- IF and its blocks ----

TInterpreter::TBlocks TInterpreter::FindIfBlocks(int IfLine, std::string_view Rest) const {
    const int n = S.LineCount();
    auto code = [&](int i) {
        ChargeLine(i);
        return ReadCodeLine(S.FLines[size_t(i)].Text);
    };
    auto pastEnd = [] { throw EScriptError("block runs past the end of the script"); };
    // The block that begins on the line after From (counted from 0), or that From's own "{"
    // opened (counted from 1); the line where the count is back at 0.
    auto blockEnd = [&](int From, int Depth) {
        int i = From;
        do {
            if (++i >= n) pastEnd();
            Depth += braces(code(i));
        } while (Depth > 0);
        return i;
    };
    // The part after a condition or an ELSE: a block on the next lines, a block opened here,
    // or a statement on this line (a "{" whose "}" stands on the same line is one).
    enum { ptNextBlock, ptOpenBlock, ptInline };
    auto partKind = [](std::string_view R) {
        if (R.empty()) return ptNextBlock;
        if (R[0] == '{' && R.find('}') == std::string_view::npos) return ptOpenBlock;
        return ptInline;
    };

    TBlocks b;
    // This stands for a statement on the IF's own line: to skip it is to go on with the next line.
    // A brace block or an ELSE replaces it below.
    b.EndLine = IfLine + 1;
    int i;
    bool candidate = true;
    switch (partKind(Rest)) {
    case ptNextBlock: {
        // Counted from 0 on the next line: a next line without braces ends the scan at once.
        int depth = 0;
        i = IfLine;
        do {
            if (++i >= n) pastEnd();
            depth += braces(code(i));
        } while (depth != 0);
        break;
    }
    case ptOpenBlock:
        i = blockEnd(IfLine, 1);
        break;
    default:
        // After a statement on the IF line, a "}" on the next code line closes an enclosing block
        // and must not be taken for this IF's.
        candidate = false;
        i = nextCodeLine(*this, IfLine);
        if (i < 0) pastEnd();
        break;
    }
    std::string c = code(i);
    std::string_view w = firstWord(c);
    if (w == "}" && candidate) {
        b.BraceBlock = true;
        b.EndLine = i;
        i = nextCodeLine(*this, i);
        // Without a further code line i is -1, which must not reach code() as an index; the empty
        // text then matches no ELSE.
        c = i >= 0 ? code(i) : std::string();
        w = firstWord(c);
    }
    if (w == "ELSE" && i >= 0) {
        b.ElseLine = i;
        std::string_view after(c);
        Word(after); // "ELSE"
        int last = i;
        switch (partKind(after)) {
        case ptNextBlock: {
            int depth = 0;
            do {
                if (++last >= n) pastEnd();
                depth += braces(code(last));
            } while (depth != 0);
            break;
        }
        case ptOpenBlock:
            last = blockEnd(i, 1);
            break;
        default:
            break;
        }
        // This lies beyond the ELSE part's "}", so a jump to it needs no correction of FDepth,
        // unlike a jump to the "}" of a block without ELSE.
        b.EndLine = nextCodeLine(*this, last);
        if (b.EndLine < 0) pastEnd();
    }
    return b;
}

TInterpreter::TOutcome TInterpreter::If(std::string_view& Rest) {
    std::string_view cond;
    // The first ")" ends the condition, even one inside a quoted operand. Without any, the
    // condition stays empty, its operator is unknown and the result is false.
    const size_t close = Rest.find(')');
    if (close != std::string_view::npos) {
        cond = Rest.substr(0, close + 1);
        Rest = TrimView(Rest.substr(close + 1));
    }
    // Without the parentheses; A, the operator and B are its first three words.
    cond = cond.size() >= 2 ? TrimView(cond.substr(1, cond.size() - 2)) : std::string_view();
    // The initializers run from left to right, which the three calls rely on, as each takes the
    // next word.
    const std::string_view a = Word(cond), op = Word(cond), b = Word(cond);

    // Must come before FCurLine changes, as the scan starts from the IF's line. A block without an
    // end is an error even when the condition is true.
    const TBlocks blocks = FindIfBlocks(S.FCurLine, Rest);
    const bool result = EvalCondition(a, op, b);
    // Recorded for both results: when true, the ELSE line reached later is told to skip its part;
    // when false, the jump below lands on that line, which takes the record and runs its part.
    if (blocks.ElseLine >= 0) {
        auto e = std::make_unique<TElse>();
        e->IfLine = S.FCurLine;
        e->ElseLine = blocks.ElseLine;
        e->EndLine = blocks.EndLine;
        e->CondResult = result;
        S.FElseStack.push_back(std::move(e));
    }
    if (result) return otDone; // the rest of the line runs: a statement, or the block's "{"
    if (blocks.ElseLine >= 0) {
        S.FCurLine = blocks.ElseLine;
    } else {
        S.FCurLine = blocks.EndLine;
        if (blocks.BraceBlock) ++S.FDepth; // the block's "}" line brings it back
    }
    JumpText = Placeholder;
    return otJump;
}

// ---- ACCEPT ----

TInterpreter::TOutcome TInterpreter::Accept() {
    if (!S.FInEvent) {
        S.FCurLine = -4;
        return otStop;
    }
    // A fused event has an inherited part and the script's own. In INIT and INITEND the inherited
    // part comes first, in other events the script's own. ACCEPT ends the current part only and
    // goes on with the second; within the second it seeks the event's closing brace.
    const TASL_Ligne* here = S.LineObject(S.FCurLine);
    const bool inheritedHere = here && here->Inherited;
    const bool init = S.FEventName == "INIT" || S.FEventName == "INITEND";
    const int n = S.LineCount();
    for (int j = S.FCurLine + 1; j < n; ++j) {
        ChargeLine(j);
        const TASL_Ligne* L = S.LineObject(j);
        // Where the other part of a fused event begins; its braces count when it runs.
        const bool boundary =
            init ? (inheritedHere && L && !L->Inherited) : (!inheritedHere && L && L->Inherited);
        if (!boundary) {
            // The skipped lines are not executed, so their braces are counted here. With ACCEPT in
            // an IF block at depth 2, passing that block's "}" brings the count to 1, right for
            // the part that follows.
            const std::string c = ReadCodeLine(S.FLines[size_t(j)].Text);
            if (c.find('{') != std::string::npos) ++S.FDepth;
            if (c.find('}') != std::string::npos) --S.FDepth;
            if (S.FDepth > 0) continue;
            S.FDepth = 1; // the event's closing brace: its "}" ends the event
        }
        if (!L) break;
        S.FCurLine = j;
        // The real text, not the placeholder: if the line has no code, JumpText is empty and
        // ExecuteLine goes straight on instead of pausing there.
        JumpText = ReadCodeLine(S.FLines[size_t(j)].Text);
        return otJump;
    }
    // Any negative line ends the event; unlike -2, Run does not drop a queued event for it.
    S.FCurLine = -4;
    return otStop;
}

// ---- the script object's side ----

bool TScriptObj::ExecuteLine(bool Animate) {
    // Returns true when the caller may continue with the line now in FCurLine, false when the
    // event ended or the run has to pause. One call may execute several lines, because hidden and
    // empty ones are passed in the loop.
    TInterpreter in{*this, {}, {}};
    in.Silent = !Animate;
    for (;;) {
        if (Animate) {
            // Events may free this object or reset the run: neither is touched then.
            const std::weak_ptr<TRunToken> token = FRunToken;
            // Copied to locals before the events, since afterwards not even a member may be read
            // until the token proves that the object still exists.
            const uint32_t generation = FRunToken->Generation;
            if (ScriptEventPump) ScriptEventPump();
            const std::shared_ptr<TRunToken> still = token.lock();
            if (!still || still->Generation != generation) return false;
        }
        // Counted anew after the events, which may have changed the script.
        const int n = LineCount();
        if (FCurLine < 0 || FCurLine >= n) {
            FCurLine = -1;
            return false;
        }
        TInterpreter::TOutcome r;
        try {
            // Interpret takes its words as views into this cached text, so FExecTexts must not be
            // resized, nor this entry renewed, before it returns.
            const std::string& text = ExecText(FCurLine);
            // FindEvent sets the count to 0, so the limit holds for each event. It ends a silent
            // GOTO loop that would otherwise run forever; an animated run is not limited by it.
            if (!Animate && ++FEventLines > SilentRunBudget)
                throw EScriptError("too many lines in one event");
            in.Charge(1 + text.size());
            r = in.Interpret(text);
        } catch (const std::exception&) {
            // An error ends only this event: Run sees -1 as the line and starts the next one in
            // the queue.
            FCurLine = -1;
            return false;
        }
        if (r == TInterpreter::otStop) return false;
        if (r == TInterpreter::otDone) {
            // The lines passed over count as work; the next line's start checks the budget.
            do {
                ++FCurLine;
                // Added directly instead of through Charge, because this place is outside the try
                // block above.
                if (FCurLine < n) FRunWork += int64_t(1 + FLines[size_t(FCurLine)].Text.size());
            } while (FCurLine < n &&
                     !(FLines[size_t(FCurLine)].Obj && HoldsCode(FLines[size_t(FCurLine)].Text)));
            if (FCurLine >= n) {
                FCurLine = n;
                return false;
            }
        }
        // FCurLine now names the line to run next, not the one just executed. The hidden-line test
        // comes first, so a step or a breakpoint does not pause on such a line here.
        const TASL_Ligne* L = LineObject(FCurLine);
        // A hidden inherited line runs at once, in this same call (never by recursion).
        if (L && L->Inherited && FShowMode != 1) continue;
        if (r == TInterpreter::otJump && in.JumpText.empty()) continue;
        if (FStepMode) {
            SelectLineRow(FCurLine);
            return true;
        }
        // Tested after the move and before the line runs. A new Run from here therefore executes
        // the line first and does not stop on it again.
        if (L && (L->BreakPoint || FCurLine == FRunToLine)) {
            SelectLineRow(FCurLine);
            return false;
        }
        return true;
    }
}

int TScriptObj::FindEvent(const std::string& Header) {
    // The state of the previous event is dropped even if the header is not found; FInEvent comes
    // back when the ON of the found line is executed.
    FInEvent = false;
    FDepth = 0;
    FEventLines = 0;
    const std::string h = UpperCase(Header);
    if (h.empty()) return -1;
    for (int i = 0; i < LineCount(); ++i) {
        const std::string& t = FLines[size_t(i)].Text;
        if (t.size() < h.size()) continue;
        // The first occurrence, in any case.
        size_t p = std::string::npos;
        for (size_t k = 0; k + h.size() <= t.size(); ++k) {
            size_t m = 0;
            while (m < h.size() && UpperChar(t[k + m]) == h[m]) ++m;
            if (m == h.size()) {
                p = k;
                break;
            }
        }
        if (p == std::string::npos) continue;
        const size_t c = t.find("//");
        // A header inside a comment does not count. Only the line's first occurrence is tried; if
        // it is rejected here or below, the search goes on with the next line.
        if (c != std::string::npos && c <= p) continue;
        if (p > 0 && IsIdentChar(t[p - 1])) continue;
        const size_t after = p + h.size();
        // Keeps "ON INIT" from matching a line with "ON INITEND", where an E follows; the test
        // before it does the same for a longer word on the left.
        if (after < t.size() && IsIdentChar(t[after])) continue;
        return i;
    }
    return -1;
}

namespace {
// Calls Found(label, line) for each line that holds a label, in order, until it returns
// true: the label is the first word after the first ">>" of the line's code text.
template <class F> void eachLabel(const TScriptLines& Lines, F Found) {
    for (size_t i = 0; i < Lines.size(); ++i) {
        const std::string& raw = Lines[i].Text;
        // A cheap test that spares most lines the upper-cased copy. It is repeated on the code
        // text because the ">>" may stand in a comment.
        if (raw.find(">>") == std::string::npos) continue;
        const std::string t = ReadCodeLine(raw);
        const size_t p = t.find(">>");
        if (p == std::string::npos) continue;
        std::string_view after = TrimView(std::string_view(t).substr(p + 2));
        // The label is a view into t and lives only for this call; a callback that keeps it must
        // copy it.
        if (Found(TInterpreter::Word(after), int(i))) return;
    }
}
} // namespace

int TScriptObj::FindLabel(const std::string& Name) const {
    const std::string key = UpperCase(Name);
    // The index is right only while the lines do not change. Run therefore allows it for silent
    // runs alone and discards it at their end.
    if (FKeepLabels) {
        if (!FLabelsIndexed) {
            FLabelIndex.clear();
            eachLabel(FLines, [&](std::string_view Label, int Line) {
                // try_emplace keeps the first line of a repeated label, the same one that the
                // plain search below finds. Returning false lets the pass reach the last line.
                FLabelIndex.try_emplace(std::string(Label), Line);
                return false;
            });
            FLabelsIndexed = true;
        }
        const auto it = FLabelIndex.find(key);
        return it == FLabelIndex.end() ? -1 : it->second;
    }
    int found = -1;
    eachLabel(FLines, [&](std::string_view Label, int Line) {
        if (Label != key) return false;
        found = Line;
        return true;
    });
    return found;
}

// The event queue is emptied too, so a run fills it only after this call. FCurLine is left to the
// caller.
void TScriptObj::ClearStacks() {
    FInEvent = false;
    FDepth = 0;
    FEventQueue.clear();
    FElseStack.clear();
    FGosubStack.clear();
}

// Keeps the stored lines on their text after an insertion or deletion at Index. With the current
// line at 7, an insertion at 5 makes it 8 and a deletion at 5 makes it 6; lines before Index and
// negative states stay.
void TScriptObj::ShiftLineRefs(int Index, bool Deleted) {
    const int d = Deleted ? -1 : 1;
    auto shift = [&](int32_t& Ref) {
        if (Ref >= Index) Ref += d;
    };
    shift(FCurLine);
    for (auto& e : FElseStack) {
        shift(e->IfLine);
        shift(e->ElseLine);
        shift(e->EndLine);
    }
    for (auto& g : FGosubStack) shift(g->ReturnLine);
}

const std::string& TScriptObj::ExecText(int Index) {
    // Entries are kept by position, and each is checked against the line's present text. After an
    // insertion or deletion the shifted entries no longer match and are made again when used, so
    // no edit has to clear the cache.
    if (FExecTexts.size() != FLines.size()) FExecTexts.resize(FLines.size());
    TExecText& e = FExecTexts[size_t(Index)];
    const std::string& line = FLines[size_t(Index)].Text;
    if (e.Line != line || (line.empty() && !e.Text.empty())) {
        e.Line = line;
        e.Text = ExecutionText(line);
    }
    return e.Text;
}

void TScriptObj::SelectLineRow(int Line) {
    // Without a view there is nothing to select; a negative line clears the selection.
    if (FMemo) FMemo->SetSelectedRow(Line < 0 ? -1 : RowOfLine(Line));
}
