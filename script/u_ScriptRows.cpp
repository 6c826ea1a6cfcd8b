// The visible rows of a shown script: row -> line and line -> row, with the inherited lines
// shown or hidden.
#include "script/u_Script.h"

bool TScriptObj::BuildVisibleRows() {
    FRowToLine.clear();
    FLineToRow.clear();
    bool hasInherited = false;
    const int n = LineCount();
    FLineToRow.reserve(size_t(n));
    if (FShowMode == 1) {
        FRowToLine.reserve(size_t(n));
        int32_t own = 0; // own lines before line i
        for (int i = 0; i < n; ++i) {
            FRowToLine.push_back(i);
            FLineToRow.push_back(own);
            if (FLines[size_t(i)].IsOwn())
                ++own;
            else
                hasInherited = true;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            if (FLines[size_t(i)].IsOwn())
                FRowToLine.push_back(i);
            else
                hasInherited = true;
            FLineToRow.push_back(int32_t(FRowToLine.size()) - 1);
        }
    }
    if (!hasInherited)
        FShowMode = 3;
    else if (FShowMode == 3)
        FShowMode = 2;
    if (FMemo) FMemo->SetRowCount(int(FRowToLine.size()));
    return hasInherited;
}

int TScriptObj::RowOfLine(int Line) const {
    if (Line < 0 || Line >= LineCount()) return -1;
    if (FShowMode == 1) return Line;
    return size_t(Line) < FLineToRow.size() ? FLineToRow[size_t(Line)] : -1;
}

int TScriptObj::LineOfRow(int Row) const {
    if (Row < 0 || size_t(Row) >= FRowToLine.size()) return -1;
    const int line = FRowToLine[size_t(Row)];
    return line < LineCount() ? line : -1;
}

TASL_Ligne* TScriptObj::LineObject(int Line) {
    if (Line < 0 || Line >= LineCount()) return nullptr;
    auto& obj = FLines[size_t(Line)].Obj;
    return obj ? &*obj : nullptr;
}

const TASL_Ligne* TScriptObj::LineObject(int Line) const {
    if (Line < 0 || Line >= LineCount()) return nullptr;
    const auto& obj = FLines[size_t(Line)].Obj;
    return obj ? &*obj : nullptr;
}

int TScriptObj::ToggleShowInherited(int CaretRow) {
    if (FShowMode == 3) return CaretRow;
    int row = -1;
    if (CaretRow >= 0 && size_t(CaretRow) < FRowToLine.size()) {
        if (FShowMode == 1) // shown, to be hidden: the row the line takes then
            row = size_t(CaretRow) < FLineToRow.size() ? FLineToRow[size_t(CaretRow)] : -1;
        else // hidden, to be shown: the line is the row
            row = FRowToLine[size_t(CaretRow)];
    }
    FShowMode = FShowMode == 1 ? 2 : 1;
    BuildVisibleRows();
    const int rows = int(FRowToLine.size());
    if (row >= rows) row = rows - 1; // an inherited line after the last own line
    return row;
}
