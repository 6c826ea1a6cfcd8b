// Loading a script with the script it inherits, and the merge of the two texts event by
// event; the text rules the merge uses.
#include "script/u_Script.h"

#include "archive/u_PakTree.h"
#include "archive/u_UtilText.h"
#include "platform/Text1252.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>

// ---- text rules ----

namespace {

// The trimmed text begins with Prefix (given in upper case, not ending in a blank unless
// more follows), compared in ASCII upper case. Only the left end needs trimming: a prefix
// that ends in a blank also needs a non-blank after it.
bool trimmedStartsWith(std::string_view Text, std::string_view Prefix) {
    size_t b = 0;
    while (b < Text.size() && IsBlank(Text[b])) ++b;
    if (Text.size() - b < Prefix.size()) return false;
    for (size_t i = 0; i < Prefix.size(); ++i)
        if (UpperChar(Text[b + i]) != Prefix[i]) return false;
    if (!IsBlank(Prefix.back())) return true;
    for (size_t i = b + Prefix.size(); i < Text.size(); ++i)
        if (!IsBlank(Text[i])) return true;
    return false;
}

bool contains(std::string_view s, char c) {
    return s.find(c) != std::string_view::npos;
}

} // namespace

void SplitScriptLines(std::string_view Bytes, std::vector<std::string>& Lines) {
    const size_t zero = Bytes.find('\0');
    if (zero != std::string_view::npos) Bytes = Bytes.substr(0, zero);
    const char* p = Bytes.data();
    const char* end = p + Bytes.size();
    while (p < end) {
        const char* e = p;
        while (e < end && *e != '\r' && *e != '\n') ++e;
        Lines.emplace_back(p, size_t(e - p));
        if (e == end) break;
        p = e + ((*e == '\r' && e + 1 < end && e[1] == '\n') ? 2 : 1);
    }
}

void ReplaceTabs(std::string& Line) {
    for (char& c : Line)
        if (c == '\t') c = ' ';
}

bool HoldsCode(std::string_view Line) {
    std::string_view t = TrimView(Line);
    const size_t cut = t.find("//");
    if (cut != std::string_view::npos) t = t.substr(0, cut);
    return !TrimView(t).empty();
}

bool IsEventLine(std::string_view Text) {
    return trimmedStartsWith(Text, "ON ");
}

bool IsInitEventLine(std::string_view Text) {
    return trimmedStartsWith(Text, "ON INIT");
}

void CountBraces(std::string_view Text, int& Count) {
    const size_t cut = Text.find("//");
    if (cut != std::string_view::npos) Text = Text.substr(0, cut);
    if (contains(Text, '{')) ++Count;
    if (contains(Text, '}')) --Count;
}

std::string NormalizeHeader(std::string_view Text) {
    std::string_view t = TrimView(Text);
    if (!t.empty() && t.back() == '{') t = TrimView(t.substr(0, t.size() - 1));
    return UpperCase(t);
}

// ---- the items' memory ----

// Multiples of 16 bytes up to 1 KB (a line of up to about twenty tokens takes its size
// exactly), then eight classes from each power of two to the next, so a piece holds at most
// an eighth more than its request.
size_t TItemArena::classOf(size_t Bytes, size_t& Size) {
    if (Bytes <= 1024) {
        const size_t i = std::max<size_t>((Bytes + 15) / 16, 1);
        Size = i * 16;
        return i - 1;
    }
    const unsigned p = unsigned(std::bit_width(Bytes - 1)) - 1; // 2^p < Bytes <= 2^(p + 1)
    const size_t low = size_t(1) << p, eighth = low / 8;
    const size_t q = (Bytes - low + eighth - 1) / eighth; // 1 ... 8
    Size = low + q * eighth;
    return 64 + (p - 10) * 8 + (q - 1);
}

void TItemArena::Reset() {
    FBlock = 0;
    FUsed = 0;
    std::fill(std::begin(FFree), std::end(FFree), nullptr); // their pieces lie in the blocks
}

void* TItemArena::do_allocate(size_t Bytes, size_t Align) {
    if (Align > PieceAlign) return ::operator new(Bytes, std::align_val_t(Align));
    if (Bytes > LargeBytes) return ::operator new(Bytes); // aligned as PieceAlign asks
    size_t size = 0;
    const size_t c = classOf(Bytes, size);
    if (TFreePiece* piece = FFree[c]) {
        FFree[c] = piece->Next;
        return piece;
    }
    for (;;) {
        if (FBlock < FBlocks.size()) {
            const size_t at = (FUsed + PieceAlign - 1) / PieceAlign * PieceAlign;
            if (at + size <= FSizes[FBlock]) {
                FUsed = at + size;
                return FBlocks[FBlock].get() + at;
            }
            ++FBlock; // on to the next block
            FUsed = 0;
            continue;
        }
        // A new block: twice the last, at least 64 KB (so any small piece fits).
        const size_t bytes = FSizes.empty() ? size_t(1) << 16 : FSizes.back() * 2;
        FBlocks.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes));
        FSizes.push_back(bytes);
        FBlock = FBlocks.size() - 1;
        FUsed = 0;
    }
}

void TItemArena::do_deallocate(void* P, size_t Bytes, size_t Align) {
    if (Align > PieceAlign) {
        ::operator delete(P, std::align_val_t(Align));
        return;
    }
    if (Bytes > LargeBytes) {
        ::operator delete(P);
        return;
    }
    size_t size = 0;
    const size_t c = classOf(Bytes, size);
    FFree[c] = ::new (P) TFreePiece{FFree[c]};
}

// ---- the merge ----

namespace {

// Could the line's normalised text begin with "ON" (and so equal an event header's)?
bool mayBeHeader(std::string_view Text) {
    return trimmedStartsWith(Text, "ON");
}

// The own lines go in front, in their order; the inherited lines that no fused event takes
// follow. Own lines are only ever appended to the front part, so whatever the input, every
// own line stays, in its order. The inherited lines not yet taken stay in their array;
// taking one (moving it to the front or deleting it) marks it dead, and a "next live line"
// map with path compression keeps the walks over them linear.
class TMerge {
public:
    // The merged lines go into Out (emptied; its storage is reused).
    TMerge(TScriptLines& Inherited, size_t OwnCount, TScriptLines& Out)
        : FInh(Inherited), FOut(Out) {
        FOut.clear();
        const size_t n = FInh.size();
        FNext.resize(n + 1);
        for (size_t i = 0; i <= n; ++i) FNext[i] = int(i);
        for (size_t i = 0; i < n; ++i)
            if (mayBeHeader(FInh[i].Text))
                FInhKeys[NormalizeHeader(FInh[i].Text)].Lines.push_back(int(i));
        FOut.reserve(n + OwnCount);
    }

    void Run(std::vector<std::string>& Own) {
        const int n = int(Own.size());
        for (int i = 0; i < n; ++i) {
            std::string& s = Own[size_t(i)];
            if (IsEventLine(s)) {
                const int h = findHeader(NormalizeHeader(s));
                const bool headerBrace = contains(s, '{');
                const bool init = IsInitEventLine(s);
                putOwn(std::move(s));
                if (h < 0) continue; // an ordinary event
                FH = h;
                FInit = init;
                if (FInit) {
                    // The inherited body goes before the own one, now.
                    FCount = headerBrace ? 1 : 0;
                    if (FCount == 0 && i + 1 < n) {
                        ++i;
                        FCount = contains(Own[size_t(i)], '{') ? 1 : 0;
                        putOwn(std::move(Own[size_t(i)]));
                    }
                    int body = live(h + 1);
                    if (!contains(FInh[size_t(h)].Text, '{') && body < end()) body = live(body + 1);
                    if (FCount != 0) {
                        const int closing = moveBody(body);
                        if (closing >= 0) kill(closing);
                    }
                } else {
                    // The inherited header goes at once; its body follows the own one.
                    FHeaderBrace = contains(FInh[size_t(h)].Text, '{');
                    kill(h);
                    FCount = headerBrace ? 1 : 0;
                }
                FFusing = true;
            } else if (FFusing) {
                CountBraces(s, FCount);
                if (FCount != 0) {
                    putOwn(std::move(s));
                    continue;
                }
                FFusing = false;
                int remove = FH; // init: the inherited header
                if (!FInit) {
                    int body = live(FH + 1);
                    if (!FHeaderBrace && body < end()) body = live(body + 1); // its "{" stays
                    remove = moveBody(body);
                }
                if (remove >= 0 && alive(remove)) kill(remove);
                putOwn(std::move(s));
            } else {
                putOwn(std::move(s));
            }
        }
    }

    // The merged lines: the front part, then the inherited lines still in place.
    void Finish() {
        for (int i = live(0); i < end(); i = live(i + 1))
            FOut.push_back(std::move(FInh[size_t(i)]));
    }

private:
    struct TKeyLines {
        std::vector<int> Lines; // inherited lines with this key, ascending
        size_t Head = 0;        // the ones before it are dead
    };

    int end() const { return int(FInh.size()); }
    bool alive(int i) const { return i >= 0 && i < end() && FNext[size_t(i)] == i; }
    // The first live inherited line at or after i (end() when none).
    int live(int i) {
        if (i >= end()) return end();
        int r = i;
        while (FNext[size_t(r)] != r) r = FNext[size_t(r)];
        while (FNext[size_t(i)] != r) { // path compression
            const int next = FNext[size_t(i)];
            FNext[size_t(i)] = r;
            i = next;
        }
        return r;
    }
    void kill(int i) { FNext[size_t(i)] = i + 1; }

    void noteKey(const std::string& Text) {
        if (mayBeHeader(Text)) FOutKeys.insert(NormalizeHeader(Text));
    }
    void putOwn(std::string&& Text) {
        noteKey(Text);
        FOut.emplace_back(std::move(Text));
    }
    // The first line of the whole list whose normalised text is Key: -1 when none, or when
    // it lies in the front part (an own event placed earlier).
    int findHeader(const std::string& Key) {
        if (FOutKeys.count(Key)) return -1;
        auto it = FInhKeys.find(Key);
        if (it == FInhKeys.end()) return -1;
        TKeyLines& k = it->second;
        while (k.Head < k.Lines.size() && !alive(k.Lines[k.Head])) ++k.Head;
        return k.Head < k.Lines.size() ? k.Lines[k.Head] : -1;
    }
    // Moves the inherited body from line Start on to the front, counting braces from 1,
    // up to the closing line; returns that line (still in place), or -1 at the end.
    int moveBody(int Start) {
        int count = 1;
        for (int j = live(Start); j < end(); j = live(j + 1)) {
            CountBraces(FInh[size_t(j)].Text, count);
            if (count == 0) return j;
            noteKey(FInh[size_t(j)].Text);
            FOut.push_back(std::move(FInh[size_t(j)]));
            kill(j);
        }
        return -1;
    }

    TScriptLines& FInh;
    TScriptLines& FOut;
    std::vector<int> FNext;
    std::unordered_map<std::string, TKeyLines> FInhKeys;
    std::unordered_set<std::string> FOutKeys;
    bool FFusing = false;
    bool FInit = false;
    bool FHeaderBrace = false;
    int FCount = 0;
    int FH = -1;
};

} // namespace

namespace {
void mergeInto(TScriptLines& Inherited, std::vector<std::string>& Own, TScriptLines& Out) {
    TMerge merge(Inherited, Own.size(), Out);
    merge.Run(Own);
    merge.Finish();
}
} // namespace

void MergeInheritedScript(TScriptLines& Lines, std::vector<std::string>& Own) {
    TScriptLines inherited = std::move(Lines);
    Lines.clear();
    mergeInto(inherited, Own, Lines);
}

// ---- loading ----

std::string TScriptObj::InheritedPath(const std::string& Path) {
    const size_t last = Path.rfind('\\');
    if (last == std::string::npos || last == 0) return {};
    const size_t second = Path.rfind('\\', last - 1);
    if (second == std::string::npos) return {}; // one folder deep: nothing above to inherit
    const std::string folder = Path.substr(0, last + 1);
    return UpperCase(RemoveLastDir(folder) + Path.substr(last + 1));
}

TTreeNode* TScriptObj::FindInheritedNode(const std::string& Path) const {
    return FTree && !Path.empty() ? FindFileNode(*FTree, Path) : nullptr;
}

namespace {
// Reads a node's text into lines; with Tabs the tabs become spaces first (in one pass over
// the bytes rather than one per line).
void readLines(TTreeNode* Node, std::vector<std::string>& Lines, bool Tabs) {
    TMemoryStream stream;
    ScriptNodeReader(stream, Node);
    if (Tabs)
        std::replace(stream.Bytes().begin(), stream.Bytes().end(), uint8_t('\t'), uint8_t(' '));
    SplitScriptLines(
        std::string_view(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size())),
        Lines);
}
} // namespace

void TScriptObj::LoadScript(TTreeNode* Node, TScriptCache* Cache, bool Display, bool ClearObject) {
    ClearScript();
    FRowToLine.clear();
    FLineToRow.clear();
    if (!Node) {
        FNode = nullptr;
        return;
    }
    try {
        FScriptName = RemoveExt(Node->Text);
        FScriptPath = GetNodePath(Node);
        FNode = Node;

        std::vector<std::string> inherited;
        const std::string path = InheritedPath(FScriptPath);
        bool cached = false;
        if (Cache && !path.empty()) {
            auto it = Cache->find(path);
            if (it != Cache->end()) {
                inherited = it->second;
                cached = true;
            }
        }
        if (!cached) {
            if (TTreeNode* inh = FindInheritedNode(path)) {
                readLines(inh, inherited, !Cache); // the cache keeps the lines as read
                if (Cache) (*Cache)[path] = inherited;
            }
        }
        TScriptLines inheritedLines;
        inheritedLines.reserve(inherited.size());
        for (std::string& s : inherited) {
            if (Cache) ReplaceTabs(s);
            TScriptLine& line = inheritedLines.emplace_back(std::move(s));
            line.Obj.emplace();
            line.Obj->Inherited = true;
        }
        inherited = {};

        std::vector<std::string> own;
        if (!Node->IsFolder()) readLines(Node, own, true);
        mergeInto(inheritedLines, own, FLines); // into the lines' storage of the last load
    } catch (...) {
        // Nothing partial stays: no lines to show or save, no node to save them to.
        ClearScript();
        FNode = nullptr;
        if (Display && FMemo) FMemo->SetRowCount(0);
        throw;
    }
    FormatAllLines(Display, ClearObject);
    if (Display) BuildVisibleRows();
    FCurLine = -1;
    FEventName.clear();
}

void TScriptObj::ClearScript() {
    ++FRunToken->Generation; // a run over the old lines ends
    FLines.clear();
    FItemMemory.Reset(); // after the lines whose items it holds
    FElseStack.clear();
    FGosubStack.clear();
}

void TScriptObj::GetOwnLines(std::vector<std::string>& List) const {
    for (const TScriptLine& l : FLines)
        if (l.IsOwn()) List.push_back(l.Text);
}
