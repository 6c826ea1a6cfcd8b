#pragma once
// The interpreter's inner steps, shared by the control flow (u_Interpreter.cpp) and the
// commands that act on variables and the model (u_InterpreterCommands.cpp). Not used
// elsewhere.
#include "archive/u_UtilText.h"
#include "script/u_Script.h"

#include <stdexcept>
#include <string>
#include <string_view>

// An error inside a line: the event ends quietly.
class EScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that passed the number test but does not convert.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TInterpreter {
    enum TOutcome {
        otDone, // the line is done: the next code line follows
        otJump, // another line is current (CheckStop decides with JumpText)
        otStop, // the run stops here (FCurLine says why)
    };

    TScriptObj& S;
    // The rest of a line handed back by RETURN, which the text being interpreted then views.
    std::string Hold;
    // CheckStop's text: a placeholder for IF, ELSE, GOSUB and GOTO; ACCEPT's target line.
    std::string JumpText;
    // A silent run: the work is counted against the run's budget.
    bool Silent = false;

    // Counts Units of work; in a silent run past its budget the event ends here.
    void Charge(size_t Units) const {
        S.FRunWork += int64_t(Units);
        if (Silent && S.FRunWork > SilentRunWorkBudget)
            throw EScriptError("too much work in one silent run");
    }
    // A line passed over by a search.
    void ChargeLine(int Line) const { Charge(1 + S.FLines[size_t(Line)].Text.size()); }

    // Interprets the words of Text (an execution text) one instruction after the other.
    TOutcome Interpret(std::string_view Text);

    // ---- words and values ----
    // NextWord; a quote that never closes takes the whole text and leaves nothing after it.
    static std::string_view Word(std::string_view& Rest);
    static std::string Unquoted(std::string_view& Rest) { return StripQuotes(Word(Rest)); }
    // Word's value: a literal (quote or digit first) as written, a numeric variable's value
    // or "0", a text variable's value in quotes, else a variable's value or the word itself.
    std::string ArgValue(std::string_view W) const;
    // Every "," and "." becomes the decimal separator ".".
    static std::string NormalizeDecimal(std::string_view Text);
    // Only "-", digits and "." after the quotes are removed and the separator normalised;
    // the empty text and a lone "-" are no numbers.
    static bool IsNumber(std::string_view Text);
    // Text (quotes removed when Unquote) normalised and converted; EConvertError otherwise.
    static long double ToNumber(std::string_view Text, bool Unquote = true);
    bool EvalCondition(std::string_view A, std::string_view Op, std::string_view B) const;

    // ---- commands (u_InterpreterCommands.cpp) ----
    void Tweak(std::string_view& Rest);
    void UseMesh(std::string_view& Rest);
    void LoadAnim(std::string_view& Rest);
    void SetScale(std::string_view& Rest);
    void Attach(std::string_view& Rest);
    void SetTransparency(std::string_view& Rest);
    void SetList(TNameList& List, std::string_view& Rest);
    void IncDec(std::string_view& Rest, int Delta);
    void Arithmetic(std::string_view& Rest, char Op);
    void Set(std::string_view& Rest);

    // ---- control flow (u_Interpreter.cpp) ----
    TOutcome If(std::string_view& Rest);
    TOutcome Accept();
    struct TBlocks {
        int32_t ElseLine = -1;
        int32_t EndLine = 0;
        bool BraceBlock = false;
    };
    TBlocks FindIfBlocks(int IfLine, std::string_view Rest) const;
};

// The line's text trimmed, cut before "//" and trimmed again, in upper case.
std::string ReadCodeLine(std::string_view Line);
// The line with tabs as blanks, trimmed, cut before "//", in upper case.
std::string ExecutionText(std::string_view Line);
