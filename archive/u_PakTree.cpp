/*
 * Keeps folders and files as a tree of nodes and finds them by backslash-separated paths, exactly
 * or with extensions ignored. Nodes live in the tree's pool and link by raw pointers, and Index
 * mirrors each one's place in its sibling list. FindNode asks the shared PathIndex first, walks
 * the tree only for a key not seen yet, and stores the answer, misses included. FindFileNode
 * builds on it to prefer the extension asked for. TArxTree's own Add, Remove and Clear leave
 * PathIndex alone, so the caller has to keep the two in step, as RemoveFileNode does.
 */
#include "archive/u_PakTree.h"

#include "platform/Text1252.h"

#include <algorithm>

// Keyed by path alone, not by tree, so its answers fit only the one tree it was filled from.
TPathIndex PathIndex;
std::string ArxDir;
std::string Language;

// ---- nodes and tree ----

TTreeNode* TTreeNode::NextSibling() const {
    const auto& list = Tree->SiblingsOf(this);
    size_t next = size_t(Index) + 1;
    return next < list.size() ? list[next] : nullptr;
}

TTreeNode* TTreeNode::PrevSibling() const {
    const auto& list = Tree->SiblingsOf(this);
    return Index > 0 ? list[size_t(Index) - 1] : nullptr;
}

// Goes through Clear so that OnDeletion still sees the nodes; whatever the handler and the
// observer use must outlive the tree.
TArxTree::~TArxTree() { Clear(); }

const TNodeList& TArxTree::SiblingsOf(const TTreeNode* Node) const {
    return Node->Parent ? Node->Parent->Children : FRoots;
}

TTreeNode* TArxTree::Add(TTreeNode* Parent, std::string Text, std::unique_ptr<TArxNode> Data) {
    auto& list = Parent ? Parent->Children : FRoots;
    TTreeNode* node = &FPool.emplace_back();
    node->Text = std::move(Text);
    node->Parent = Parent;
    node->Data = std::move(Data);
    // Taken before the push, so it equals the new node's position; the sibling steps and walk rely
    // on that match.
    node->Index = int(list.size());
    node->Order = FNextOrder++;
    node->Tree = this;
    list.push_back(node);
    ++FCount;
    return node;
}

// Also shows OnDeletion the nodes that Remove took out earlier, since they stay in the pool.
// Pointers kept elsewhere, PathIndex's among them, dangle afterwards.
void TArxTree::Clear() {
    TTreeUpdate update(*this);
    // A node is always made after its parent, so going through the pool from the newest
    // node back shows the deletion event every node before its parent, at any depth.
    if (OnDeletion)
        for (auto it = FPool.rbegin(); it != FPool.rend(); ++it) OnDeletion(&*it);
    FRoots.clear();
    FPool.clear();
    FCount = 0;
    FNextOrder = 0;
}

void TArxTree::Remove(TTreeNode* Node) {
    if (!Node || Node->Tree != this || !Node->Children.empty()) return;
    TNodeList& list = Node->Parent ? Node->Parent->Children : FRoots;
    const size_t at = size_t(Node->Index);
    if (at >= list.size() || list[at] != Node) return; // not among its siblings (any more)
    if (FObserver && !FUpdateCount) FObserver->NodeRemoving(Node);
    list.erase(list.begin() + std::ptrdiff_t(at));
    // Closes the gap: after removing position 2 of 5, the nodes at 3 and 4 become 2 and 3.
    for (size_t i = at; i < list.size(); ++i) list[i]->Index = int(i);
    --FCount;
    if (FObserver && !FUpdateCount) FObserver->NodeRemoved();
}

void TArxTree::SortAll(TNodeCompare Compare) {
    TTreeUpdate update(*this);
    auto less = [Compare](const TTreeNode* a, const TTreeNode* b) {
        int c = Compare(a, b);
        // std::sort is not stable, so the creation number settles ties and makes the result
        // repeatable.
        return c != 0 ? c < 0 : a->Order < b->Order;
    };
    // Every sibling list once, from a stack of our own (folders may nest very deep).
    std::vector<TNodeList*> lists{&FRoots};
    while (!lists.empty()) {
        // Refers to the node list itself, not to the stack's element, so popping and pushing below
        // leave it valid.
        TNodeList& list = *lists.back();
        lists.pop_back();
        std::sort(list.begin(), list.end(), less);
        for (size_t i = 0; i < list.size(); ++i) {
            list[i]->Index = int(i);
            if (!list[i]->Children.empty()) lists.push_back(&list[i]->Children);
        }
    }
}

void TArxTree::BeginUpdate() {
    if (FUpdateCount++ == 0 && FObserver) FObserver->TreeChanging();
}

void TArxTree::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never drops below zero.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FObserver) FObserver->TreeChanged();
}

// ---- path index ----

namespace {
uint64_t hashKey(std::string_view key) {
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    // Slots are picked by the low bits only, so the high bits are mixed into them.
    return h ^ (h >> 29);
}
} // namespace

// Gives the slot holding the key, or the free slot where it belongs. FSlots must not be empty, its
// size must be a power of two for the mask, and at least one slot must be free or a missing key
// would loop forever; Add's growth rule ensures all three.
size_t TPathIndex::find(std::string_view key, uint64_t hash) const {
    size_t mask = FSlots.size() - 1;
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        const TSlot& s = FSlots[i];
        if (!s.Used) return i;
        if (s.Hash == hash && s.Length == key.size() &&
            std::string_view(FText.data() + s.Offset, s.Length) == key)
            return i;
    }
}

void TPathIndex::grow() {
    std::vector<TSlot> old = std::move(FSlots);
    FSlots.assign(old.empty() ? 1024 : old.size() * 2, TSlot());
    size_t mask = FSlots.size() - 1;
    for (const TSlot& s : old) {
        if (!s.Used) continue;
        // The old keys are all distinct, so the stored hash and the first free slot suffice, with
        // no text compared.
        size_t i = size_t(s.Hash) & mask;
        while (FSlots[i].Used) i = (i + 1) & mask;
        FSlots[i] = s;
    }
}

void TPathIndex::Add(std::string_view Key, TTreeNode* Node) {
    // Keeps the table at most half full: 1024 slots take 512 keys, and the 513th doubles them (513
    // * 2 > 1024). It runs before find because growing moves the slots.
    if ((FCount + 1) * 2 > FSlots.size()) grow();
    uint64_t h = hashKey(Key);
    TSlot& s = FSlots[find(Key, h)];
    if (s.Used) {
        if (!s.Node && Node) s.Node = Node; // a real node replaces a remembered miss
        return;
    }
    s.Used = true;
    s.Hash = h;
    // An offset rather than a pointer, because FText may move when it grows.
    s.Offset = uint32_t(FText.size());
    s.Length = uint32_t(Key.size());
    s.Node = Node;
    FText.append(Key);
    ++FCount;
}

void TPathIndex::Rewalk(const TTreeNode* Node,
                        const std::function<TTreeNode*(const std::string&)>& Walk) {
    // Remembered misses hold no node either, so without this check none would match every one of
    // them.
    if (!Node) return;
    for (TSlot& s : FSlots)
        if (s.Used && s.Node == Node) s.Node = Walk(FText.substr(s.Offset, s.Length));
}

bool TPathIndex::Lookup(std::string_view Key, TTreeNode*& Node) const {
    if (FSlots.empty()) return false;
    const TSlot& s = FSlots[find(Key, hashKey(Key))];
    if (!s.Used) return false;
    Node = s.Node;
    return true;
}

void TPathIndex::Reset() {
    FSlots = std::vector<TSlot>();
    FText = std::string();
    FCount = 0;
    FSorted = false;
}

// ---- paths ----

std::string GetNodePath(const TTreeNode* Node) {
    // Measures first, then fills from the end backwards, as the parents are met innermost first.
    // For "B.c" under "A" the length is 5: "B.c" goes to 2, "A" to 0, and the prefilled backslash
    // at 1 stays.
    size_t len = 0;
    for (const TTreeNode* n = Node; n; n = n->Parent) len += n->Text.size() + 1;
    std::string result(len ? len - 1 : 0, '\\');
    size_t end = result.size();
    for (const TTreeNode* n = Node; n; n = n->Parent) {
        end -= n->Text.size();
        result.replace(end, n->Text.size(), n->Text);
        if (end) --end;
    }
    return result;
}

std::string FolderOf(const std::string& Path) {
    const size_t p = Path.rfind('\\');
    return p == std::string::npos ? std::string() : Path.substr(0, p + 1);
}

// Drops the folder just before the last component: "A\B\c.x" becomes "A\c.x". A path with fewer
// than two backslashes comes back unchanged.
std::string RemoveLastDir(const std::string& Path) {
    size_t last = Path.rfind('\\');
    if (last == std::string::npos || last == 0) return Path;
    size_t second = Path.rfind('\\', last - 1);
    if (second == std::string::npos) return Path;
    return Path.substr(0, second + 1) + Path.substr(last + 1);
}

namespace {
void normalizeInto(const std::string& path, std::string& r) {
    r.resize(path.size());
    size_t n = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        // Skips one backslash of a pair, so three in a row leave two and four also leave two.
        if (c == '\\' && i + 1 < path.size() && path[i + 1] == '\\') ++i;
        r[n++] = UpperChar(c);
    }
    r.resize(n);
}
} // namespace

std::string NormalizePath(const std::string& Path) {
    std::string r;
    normalizeInto(Path, r);
    return r;
}

namespace {
size_t extPos(const std::string& s) {
    size_t dot = s.rfind('.');
    if (dot == std::string::npos) return std::string::npos;
    size_t slash = s.rfind('\\');
    // A dot before the last backslash belongs to a folder: "A.B\C" has no extension.
    if (slash != std::string::npos && slash > dot) return std::string::npos;
    return dot;
}

// The length of a node text's extension-blind form: up to its last dot.
size_t blindLength(const std::string& text) {
    const size_t dot = text.rfind('.');
    return dot == std::string::npos ? text.size() : dot;
}

// Walks the tree along the components of a normalised path. With blind set, a node's
// compared form loses its extension.
TTreeNode* walk(TArxTree& tree, const std::string& path, bool blind) {
    // Expects an upper-cased path, since only the node texts are folded here. At each level the
    // first matching sibling is final: if the rest of the path is not below it, later siblings of
    // the same form are not tried.
    TTreeNode* current = tree.FirstNode();
    size_t pos = 0;
    bool more = !path.empty();
    std::string form;
    while (current && more) {
        size_t bs = path.find('\\', pos);
        std::string_view comp(path.data() + pos, (bs == std::string::npos ? path.size() : bs) - pos);
        // A closing backslash opens no further component, so "A\" finds the same node as "A".
        more = bs != std::string::npos && bs + 1 < path.size();
        if (bs != std::string::npos) pos = bs + 1;
        const auto& siblings = tree.SiblingsOf(current);
        TTreeNode* found = nullptr;
        for (size_t i = size_t(current->Index); i < siblings.size(); ++i) {
            const std::string& text = siblings[i]->Text;
            const size_t len = blind ? blindLength(text) : text.size();
            if (len != comp.size()) continue;
            bool same = true;
            for (size_t k = 0; k < len && same; ++k) same = UpperChar(text[k]) == comp[k];
            if (same) {
                found = siblings[i];
                break;
            }
        }
        if (!found) current = nullptr;
        else if (more) current = found->FirstChild();
        else current = found;
    }
    return current;
}
} // namespace

std::string ExtractExt(const std::string& Path) {
    size_t p = extPos(Path);
    return p == std::string::npos ? std::string() : Path.substr(p);
}

std::string RemoveExt(const std::string& Path) {
    size_t p = extPos(Path);
    return p == std::string::npos ? Path : Path.substr(0, p);
}

TTreeNode* FindNodeExact(TArxTree& Tree, const std::string& Path) {
    return walk(Tree, NormalizePath(Path), false);
}

bool NodeExists(TArxTree& Tree, const std::string& Path) { return FindNodeExact(Tree, Path) != nullptr; }

TTreeNode* FindNode(TArxTree& Tree, const std::string& Path) {
    // Kept between calls so that repeated lookups reuse its memory.
    thread_local std::string key;
    normalizeInto(Path, key);
    size_t ext = extPos(key);
    // Only the last extension goes: "A.B\C.D" gives "A.B\C". The blind walk then compares "A.B"
    // with a folder form of "A", so a folder with a dot in its name is not reached.
    if (ext != std::string::npos) key.resize(ext);
    TTreeNode* node = nullptr;
    if (PathIndex.Lookup(key, node)) return node;
    node = walk(Tree, key, true);
    // A miss is stored too and keeps answering none until PathIndex.Add, a Rewalk or a Reset
    // changes it.
    PathIndex.Add(key, node);
    return node;
}

TTreeNode* FindFileNode(TArxTree& Tree, const std::string& Path) {
    TTreeNode* node = FindNode(Tree, Path);
    // The blind walk reaches every path the exact one does unless a folder's name holds a
    // dot, so a remembered miss answers without a walk (drawing asks for a missing texture
    // in every frame).
    const size_t bs = Path.rfind('\\');
    // True when no folder part holds a dot, as find gives npos, above any position, when there is
    // no dot. "A.B\c.d" has its dot at 1 and backslash at 3, so it goes on to the exact walk.
    if (!node && (bs == std::string::npos || Path.find('.') > bs)) return nullptr;
    // With "X.bmp" and "X.jpg" side by side the index knows only one node for "X"; this returns
    // the one asked for.
    if (TTreeNode* exact = FindNodeExact(Tree, Path); exact && !exact->IsFolder()) return exact;
    if (!node || !node->IsFolder()) return node;
    // The blind match is a folder: a file of the same blind name beside it still answers.
    const std::string_view name(node->Text.data(), blindLength(node->Text));
    for (TTreeNode* n : Tree.SiblingsOf(node)) {
        if (n->IsFolder() || blindLength(n->Text) != name.size()) continue;
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k)
            same = UpperChar(n->Text[k]) == UpperChar(name[k]);
        if (same) return n;
    }
    return nullptr;
}

void RemoveFileNode(TArxTree& Tree, TTreeNode* Node) {
    if (!Node || Node->IsFolder()) return;
    // Has to come before Rewalk, or the walk could find the same node again.
    Tree.Remove(Node);
    // Uses walk rather than FindNode, which would answer from the index being corrected and could
    // add to it while Rewalk goes through its slots.
    PathIndex.Rewalk(Node, [&Tree](const std::string& Key) { return walk(Tree, Key, true); });
}
