#pragma once
// A script object made from marked lines for the editor tests: "*" before a line marks it
// inherited, "!" an own line with a breakpoint.
#include "script/u_ScriptEdit.h"

#include <string>
#include <vector>

inline void SetLines(TScriptObj& S, const std::vector<std::string>& Marked, int ShowMode) {
    S.ClearScript();
    for (const std::string& m : Marked) {
        const bool inherited = !m.empty() && m[0] == '*';
        const bool breakPoint = !m.empty() && m[0] == '!';
        TScriptLine& l = S.FLines.emplace_back(inherited || breakPoint ? m.substr(1) : m);
        if (inherited || breakPoint) {
            l.Obj.emplace();
            l.Obj->Inherited = inherited;
            l.Obj->BreakPoint = breakPoint;
        }
    }
    for (int i = 0; i < S.LineCount(); ++i) S.FormatLine(i, true);
    S.FShowMode = ShowMode;
    S.BuildVisibleRows();
}

inline std::vector<std::string> MarkedLines(const TScriptObj& S) {
    std::vector<std::string> r;
    for (const TScriptLine& l : S.FLines)
        r.push_back((l.IsOwn() ? (l.Obj && l.Obj->BreakPoint ? "!" : "") : "*") + l.Text);
    return r;
}
