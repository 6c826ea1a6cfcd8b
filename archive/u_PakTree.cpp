#include "archive/u_PakTree.h"

#include "platform/Text1252.h"

#include <algorithm>

TPathIndex PathIndex;
std::string ArxDir;
std::string Language;

// ---- nodes and tree ----

TTreeNode* TTreeNode::NextSibling() const {
    const auto& list = Tree->SiblingsOf(this);
    size_t next = size_t(Index) + 1;
    return next < list.size() ? list[next].get() : nullptr;
}

TTreeNode* TTreeNode::PrevSibling() const {
    const auto& list = Tree->SiblingsOf(this);
    return Index > 0 ? list[size_t(Index) - 1].get() : nullptr;
}

TArxTree::~TArxTree() { Clear(); }

const std::vector<std::unique_ptr<TTreeNode>>& TArxTree::SiblingsOf(const TTreeNode* Node) const {
    return Node->Parent ? Node->Parent->Children : FRoots;
}

TTreeNode* TArxTree::Add(TTreeNode* Parent, std::string Text, std::unique_ptr<TArxNode> Data) {
    auto& list = Parent ? Parent->Children : FRoots;
    auto node = std::make_unique<TTreeNode>();
    node->Text = std::move(Text);
    node->Parent = Parent;
    node->Data = std::move(Data);
    node->Index = int(list.size());
    node->Order = FNextOrder++;
    node->Tree = this;
    list.push_back(std::move(node));
    ++FCount;
    return list.back().get();
}

void TArxTree::clearList(std::vector<std::unique_ptr<TTreeNode>>& list) {
    for (auto& n : list) {
        clearList(n->Children);
        if (OnDeletion) OnDeletion(n.get());
    }
    list.clear();
}

void TArxTree::Clear() {
    TTreeUpdate update(*this);
    clearList(FRoots);
    FCount = 0;
    FNextOrder = 0;
}

namespace {
void sortList(std::vector<std::unique_ptr<TTreeNode>>& list, TNodeCompare compare) {
    std::sort(list.begin(), list.end(), [compare](const auto& a, const auto& b) {
        int c = compare(a.get(), b.get());
        return c != 0 ? c < 0 : a->Order < b->Order;
    });
    for (size_t i = 0; i < list.size(); ++i) {
        list[i]->Index = int(i);
        if (!list[i]->Children.empty()) sortList(list[i]->Children, compare);
    }
}
} // namespace

void TArxTree::SortAll(TNodeCompare Compare) {
    TTreeUpdate update(*this);
    sortList(FRoots, Compare);
}

void TArxTree::BeginUpdate() {
    if (FUpdateCount++ == 0 && FObserver) FObserver->TreeChanging();
}

void TArxTree::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FObserver) FObserver->TreeChanged();
}

// ---- path index ----

namespace {
bool keyLess(const std::pair<std::string, TTreeNode*>& item, const std::string& key) {
    return item.first < key;
}
} // namespace

void TPathIndex::Add(const std::string& Key, TTreeNode* Node) {
    if (!FSorted) {
        FItems.emplace_back(Key, Node);
        return;
    }
    auto it = std::lower_bound(FItems.begin(), FItems.end(), Key, keyLess);
    if (it != FItems.end() && it->first == Key) {
        if (!it->second && Node) it->second = Node; // a real node replaces a remembered miss
        return;
    }
    FItems.emplace(it, Key, Node);
}

bool TPathIndex::Lookup(const std::string& Key, TTreeNode*& Node) const {
    if (FSorted) {
        auto it = std::lower_bound(FItems.begin(), FItems.end(), Key, keyLess);
        if (it == FItems.end() || it->first != Key) return false;
        Node = it->second;
        return true;
    }
    for (const auto& item : FItems)
        if (item.first == Key) {
            Node = item.second;
            return true;
        }
    return false;
}

void TPathIndex::Sort() {
    if (FSorted) return;
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    FSorted = true;
}

void TPathIndex::Reset() {
    FItems.clear();
    FItems.shrink_to_fit();
    FSorted = false;
}

// ---- paths ----

std::string GetNodePath(const TTreeNode* Node) {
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

std::string RemoveLastDir(const std::string& Path) {
    size_t last = Path.rfind('\\');
    if (last == std::string::npos || last == 0) return Path;
    size_t second = Path.rfind('\\', last - 1);
    if (second == std::string::npos) return Path;
    return Path.substr(0, second + 1) + Path.substr(last + 1);
}

std::string NormalizePath(const std::string& Path) {
    std::string r;
    r.reserve(Path.size());
    for (size_t i = 0; i < Path.size(); ++i) {
        char c = Path[i];
        if (c == '\\' && i + 1 < Path.size() && Path[i + 1] == '\\') ++i;
        r += UpperChar(c);
    }
    return r;
}

namespace {
size_t extPos(const std::string& s) {
    size_t dot = s.rfind('.');
    if (dot == std::string::npos) return std::string::npos;
    size_t slash = s.rfind('\\');
    if (slash != std::string::npos && slash > dot) return std::string::npos;
    return dot;
}

// Walks the tree along the components of a normalised path. With blind set, a node's
// compared form loses its extension.
TTreeNode* walk(TArxTree& tree, const std::string& path, bool blind) {
    TTreeNode* current = tree.FirstNode();
    size_t pos = 0;
    bool more = !path.empty();
    std::string form;
    while (current && more) {
        size_t bs = path.find('\\', pos);
        std::string_view comp(path.data() + pos, (bs == std::string::npos ? path.size() : bs) - pos);
        more = bs != std::string::npos && bs + 1 < path.size();
        if (bs != std::string::npos) pos = bs + 1;
        const auto& siblings = tree.SiblingsOf(current);
        TTreeNode* found = nullptr;
        for (size_t i = size_t(current->Index); i < siblings.size(); ++i) {
            const std::string& text = siblings[i]->Text;
            size_t len = text.size();
            if (blind) {
                size_t dot = text.rfind('.');
                if (dot != std::string::npos) len = dot;
            }
            if (len != comp.size()) continue;
            bool same = true;
            for (size_t k = 0; k < len && same; ++k) same = UpperChar(text[k]) == comp[k];
            if (same) {
                found = siblings[i].get();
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
    std::string key = RemoveExt(NormalizePath(Path));
    TTreeNode* node = nullptr;
    if (PathIndex.Lookup(key, node)) return node;
    node = walk(Tree, key, true);
    PathIndex.Add(key, node);
    return node;
}
