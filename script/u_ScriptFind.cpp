/*
 * Answers menu and search questions from a script object's lines without changing them; only the
 * editing state is written. FindNext hands each match to SelectWord, so a hit ends as a selection
 * of the whole word around it. Lines index FLines and rows index FRowToLine, and GotoRow takes the
 * two as equal only in show mode 1.
 */
#include "script/u_ScriptFind.h"

#include "archive/u_UtilText.h"
#include "platform/Text1252.h"

#include <algorithm>

namespace {

// True when no "//" stands before position P.
bool noCommentBefore(std::string_view T, size_t P) {
    const size_t c = T.find("//");
    return c == std::string_view::npos || c >= P;
}

void sortByName(std::vector<TGotoEntry>& List) {
    std::stable_sort(List.begin(), List.end(), [](const TGotoEntry& a, const TGotoEntry& b) {
        return CompareText(a.Name, b.Name) < 0;
    });
}

} // namespace

void BuildGotoMenus(const TScriptObj& S, std::vector<TGotoEntry>& Events,
                    std::vector<TGotoEntry>& Labels) {
    Events.clear();
    Labels.clear();
    for (int i = 0; i < S.LineCount(); ++i) {
        const TScriptLine& line = S.FLines[size_t(i)];
        if (S.FShowMode != 1 && !line.IsOwn()) continue; // no row
        const std::string_view text = line.Text;
        // The match is case-sensitive and must open the line or follow a space, so the end of
        // "ICON " is no event. For "ON HIT {" p is 0, the rest is "HIT {", and cutting at the
        // brace and trimming leaves "HIT".
        const size_t p = text.find("ON ");
        if (p != std::string_view::npos && noCommentBefore(text, p) &&
            (p == 0 || text[p - 1] == ' ')) {
            std::string_view name = text.substr(p + 3);
            const size_t brace = name.find('{');
            if (brace != std::string_view::npos) name = TrimView(name.substr(0, brace));
            Events.push_back({std::string(name), i});
        }
        const size_t q = text.find(">>");
        if (q != std::string_view::npos && noCommentBefore(text, q))
            Labels.push_back({std::string(text.substr(q + 2)), i});
    }
    sortByName(Events);
    sortByName(Labels);
}

int GotoRow(const TScriptObj& S, int Line) {
    if (S.FShowMode == 1) return Line >= 0 && Line < RowCount(S) ? Line : -1;
    return S.RowOfLine(Line);
}

std::string MenuCaption(const std::string& Text) {
    std::string r;
    r.reserve(Text.size());
    for (char c : Text) {
        if (c == '&') r += '&';
        r += c;
    }
    return r;
}

std::string GetWordAtCursor(const TScriptObj& S, int MouseRow, int CaretCol) {
    if (MouseRow < 0 || MouseRow >= RowCount(S)) return {};
    const int line = S.LineOfRow(MouseRow);
    if (line < 0) return {};
    const std::string& t = S.FLines[size_t(line)].Text;
    if (TrimView(t).empty() || CaretCol < 0 || int(t.size()) < CaretCol) return {};
    // Both ends widen from the caret over identifier characters. In "SET abc" with the caret at 5,
    // s becomes 4 and e 7, and the result is " abc" with the blank before it.
    int s = CaretCol, e = CaretCol;
    while (s > 0 && IsIdentChar(t[size_t(s - 1)])) --s;
    while (e < int(t.size()) && IsIdentChar(t[size_t(e)])) ++e;
    if (s > 0) return t.substr(size_t(s - 1), size_t(e - s + 1));
    return t.substr(0, std::min(size_t(e) + 1, t.size()));
}

void SelectWord(const TScriptObj& S, TEditState& E) {
    E.SelStartCol = E.SelEndCol = E.CaretCol;
    E.SelStartRow = E.SelEndRow = E.CaretRow;
    const int line = S.LineOfRow(E.CaretRow);
    const std::string_view t =
        line >= 0 ? std::string_view(S.FLines[size_t(line)].Text) : std::string_view();
    // The caret may stand past the line's end, where indexing the text would overrun; the
    // selection is switched off instead.
    if (line < 0 || int(t.size()) < E.CaretCol) {
        E.SelActive = false;
        return;
    }
    while (E.SelStartCol > 0 && t[size_t(E.SelStartCol - 1)] != ' ') --E.SelStartCol;
    while (E.SelEndCol < int(t.size()) && t[size_t(E.SelEndCol)] != ' ') ++E.SelEndCol;
    // Both rows are the caret's, so the columns decide: a caret between two blanks selects
    // nothing.
    E.SelActive = E.SelStartCol != E.SelEndCol || E.SelStartRow != E.SelEndRow;
    E.WordSelected = E.SelActive;
}

bool FindNext(const TScriptObj& S, TEditState& E, const std::string& Text) {
    if (Text.empty()) return false;
    const int rows = RowCount(S);
    auto rowText = [&](int Row) -> std::string_view { return S.FLines[size_t(S.FRowToLine[size_t(Row)])].Text; };
    auto found = [&](int Row, size_t Col) {
        E.CaretRow = Row;
        E.CaretCol = int(Col);
        SelectWord(S, E);
        return true;
    };
    const bool caretRow = E.CaretRow >= 0 && E.CaretRow < rows;
    if (caretRow) {
        const std::string_view t = rowText(E.CaretRow);
        // Starting one past the caret lets a repeated search leave the match it stands on: caret 4
        // searches from 5, and a negative caret from 0.
        const size_t from = size_t(std::max(E.CaretCol, -1) + 1);
        if (from < t.size()) {
            const size_t c = t.find(Text, from);
            if (c != std::string_view::npos) return found(E.CaretRow, c);
        }
    }
    const int first = caretRow ? E.CaretRow + 1 : 0;
    for (int row = first; row < rows; ++row) {
        const size_t c = rowText(row).find(Text);
        if (c != std::string_view::npos) return found(row, c);
    }
    // The wrap ends before the caret row. Without a caret row the loop above has already covered
    // every row.
    if (caretRow)
        for (int row = 0; row < E.CaretRow; ++row) {
            const size_t c = rowText(row).find(Text);
            if (c != std::string_view::npos) return found(row, c);
        }
    return false;
}
