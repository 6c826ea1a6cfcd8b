// The script editor on arbitrary input: the first byte picks lines (own and inherited) from
// a small set, every following pair of bytes is one operation (a key with Shift and Ctrl, a
// typed byte, a paste of the bytes that follow, cut, a caret or selection placed anywhere,
// find, the Goto menus, inherited lines shown or hidden). After each one the rows map the
// lines, every token lies inside its line and the caret row is a row or none, and the text
// grew by no more than the operation put in: the bytes typed or pasted and the blanks that
// pad a line to the caret (a deletion never makes text longer).
#include "script/u_ScriptFind.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const kLines[] = {"ON INIT {", "  SET \xA7" "a 1 // x", "  >>LBL", "}", "", "  ACCEPT",
                              "ON MAIN", "{", "  IF (\xA7" "a == 1) GOTO LBL", "    "};

void check(const TScriptObj& S, const TEditState& E) {
    const int rows = RowCount(S);
    if (E.CaretRow < -1 || E.CaretRow >= std::max(rows, 1)) std::abort();
    for (int r = 0; r < rows; ++r)
        if (S.LineOfRow(r) < 0) std::abort();
    for (int i = 0; i < S.LineCount(); ++i) {
        const TASL_Ligne* obj = S.LineObject(i);
        if (!obj) continue;
        for (const TASL_Item& item : obj->Items)
            if (const TASL_String* t = std::get_if<TASL_String>(&item))
                if (t->Start + t->Length > S.FLines[size_t(i)].Text.size()) std::abort();
    }
}

size_t textBytes(const TScriptObj& S) {
    size_t n = 0;
    for (const TScriptLine& l : S.FLines) n += l.Text.size();
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1) return 0;
    TScriptObj s;
    const int count = Data[0] % 24;
    for (int i = 0; i < count; ++i) {
        const uint32_t pick = uint32_t(i * 7 + Data[0]) * 2654435761u;
        TScriptLine& l = s.FLines.emplace_back(kLines[(pick >> 8) % 10]);
        if ((pick >> 20) % 3 == 0) {
            l.Obj.emplace();
            l.Obj->Inherited = true;
        }
    }
    s.FormatAllLines(true, false); // as a load does: the label list starts afresh
    s.FShowMode = Data[0] & 0x80 ? 1 : 2;
    s.BuildVisibleRows();
    s.FCurLine = count / 2;
    TEditState e;
    e.CaretRow = RowCount(s) ? 0 : -1;
    std::string findText;
    for (size_t p = 1; p + 1 < Size; p += 2) {
        const uint8_t op = Data[p], arg = Data[p + 1];
        const int rows = RowCount(s);
        const size_t bytesBefore = textBytes(s);
        size_t put = 0; // bytes the operation inserts
        // Without a selection, a line may be padded with blanks up to the caret; a selection
        // is deleted first and leaves the caret on its line.
        size_t pad = 0;
        if (!e.SelActive && e.CaretRow >= 0 && e.CaretRow < rows) {
            const size_t length = s.FLines[size_t(s.LineOfRow(e.CaretRow))].Text.size();
            const size_t col = size_t(std::max(e.CaretCol, 0));
            pad = col - std::min(length, col);
        }
        switch (op % 12) {
        case 0:
        case 1:
        case 2: {
            const TEditKey k = TEditKey(arg % (ekF9 + 1));
            EditKeyDown(s, e, k, op & 0x40, op & 0x80);
            break;
        }
        case 3: {
            TKeyResult r;
            EditKeyPress(s, e, arg, r);
            put = 1;
            break;
        }
        case 4: { // paste the next arg % 16 bytes
            const size_t n = std::min<size_t>(arg % 16, Size - p - 2);
            PasteAtCursor(s, e, std::string_view(reinterpret_cast<const char*>(Data) + p + 2, n));
            p += n;
            put = n;
            break;
        }
        case 5: {
            const std::string cut = CutSelection(s, e);
            if (op & 0x80) PasteAtCursor(s, e, cut);
            put = cut.size();
            break;
        }
        case 6: // the caret somewhere (the view keeps its row a row or none)
            e.CaretRow = rows ? int(arg) % (rows + 1) - 1 : -1;
            e.CaretCol = op >> 4 << 2;
            break;
        case 7: // a selection end anywhere, also beyond the rows
            e.SelActive = true;
            (op & 0x80 ? e.SelStartRow : e.SelEndRow) = int(arg % 32) - 2;
            (op & 0x80 ? e.SelStartCol : e.SelEndCol) = (op >> 4) * 3;
            break;
        case 8:
            findText = std::string(1, char(arg));
            FindNext(s, e, findText);
            break;
        case 9: {
            std::vector<TGotoEntry> ev, lb;
            BuildGotoMenus(s, ev, lb);
            for (const TGotoEntry& g : ev)
                if (GotoRow(s, g.Line) >= rows) std::abort();
            (void)GetWordAtCursor(s, int(arg) % (rows + 2) - 1, op >> 3);
            break;
        }
        case 10: SelectWord(s, e); break;
        case 11: e.CaretRow = s.ToggleShowInherited(e.CaretRow); break;
        }
        check(s, e);
        if (textBytes(s) > bytesBefore + pad + put) std::abort();
    }
    (void)OwnLinesText(s);
    return 0;
}
