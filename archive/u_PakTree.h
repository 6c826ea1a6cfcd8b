#pragma once
// The archive tree: one node per folder and per file of the loaded archives and loose
// files, the entry paths that name them, and the extension-blind path index.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Where one entry's bytes are; each file node owns one. In the pak writer's flat copy of
// a table, FPakFile holds a record's name and FCount the number of file records after a
// directory record.
struct TArxNode {
    std::string FPakFile; // archive holding the entry; empty for a loose file
    int32_t FCount = 0;
    int32_t FOffset = 0;
    int32_t FFlags = 0; // bit 0: imploded (readers look at the bytes instead)
    int32_t FUSize = 0; // uncompressed size, 0 when stored
    int32_t FSize = 0;  // stored size
};

class TArxTree;
struct TTreeNode;
// Children of a node or the top level, in tree order.
using TNodeList = std::vector<TTreeNode*>;

// A node of the tree. Nodes never move in memory once made, so the path index, the
// history and scripts may keep pointers to them for the life of the tree.
struct TTreeNode {
    std::string Text;                 // name as the archive or the disk gives it
    TTreeNode* Parent = nullptr;      // none for a top-level node
    std::unique_ptr<TArxNode> Data;   // set for files; folders carry none
    TNodeList Children;
    int Index = 0;                    // position among its siblings
    uint32_t Order = 0;               // creation number: equal texts keep their load order
    TArxTree* Tree = nullptr;

    bool IsFolder() const { return !Data; }
    TTreeNode* FirstChild() const { return Children.empty() ? nullptr : Children.front(); }
    TTreeNode* NextSibling() const;
    TTreeNode* PrevSibling() const;
};

// Compares two nodes for the tree's order: negative, zero or positive.
using TNodeCompare = int (*)(const TTreeNode* a, const TTreeNode* b);

// Told when the tree is about to change wholesale and when it has; the view's model
// listens to it (and reloads its rows between the two calls).
class ITreeObserver {
public:
    virtual ~ITreeObserver() = default;
    virtual void TreeChanging() = 0;
    virtual void TreeChanged() = 0;
    // Around the removal of one node from its siblings (see TArxTree::Remove).
    virtual void NodeRemoving(const TTreeNode* Node) { (void)Node; }
    virtual void NodeRemoved() {}
};

class TArxTree {
public:
    TArxTree() = default;
    ~TArxTree();
    TArxTree(const TArxTree&) = delete;
    TArxTree& operator=(const TArxTree&) = delete;

    const TNodeList& Roots() const { return FRoots; }
    TTreeNode* FirstNode() const { return FRoots.empty() ? nullptr : FRoots.front(); }
    size_t Count() const { return FCount; }

    // Appends a child under Parent (at the top level when Parent is none).
    TTreeNode* Add(TTreeNode* Parent, std::string Text, std::unique_ptr<TArxNode> Data = nullptr);
    // Removes every node; the deletion handler sees each one first.
    void Clear();
    // Takes a node without children out of the tree: it is no longer among its siblings,
    // walks and the count, but its memory stays (and its data, until Clear), so pointers
    // kept to it stay valid.
    void Remove(TTreeNode* Node);
    // Sorts every level with Compare; ties keep their creation order.
    void SortAll(TNodeCompare Compare);
    // Siblings list that holds a node (its parent's children, or the top level).
    const TNodeList& SiblingsOf(const TTreeNode* Node) const;

    // Suspends and resumes updates (nested calls count); the observer is told on the
    // outermost pair.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }
    void SetObserver(ITreeObserver* Observer) { FObserver = Observer; }

    // The deletion event: runs for every node the tree removes, before it is freed.
    std::function<void(TTreeNode*)> OnDeletion;

private:
    std::deque<TTreeNode> FPool; // every node, in creation order; a deque never moves them
    TNodeList FRoots;
    size_t FCount = 0;
    uint32_t FNextOrder = 0;
    int FUpdateCount = 0;
    ITreeObserver* FObserver = nullptr;
};

// Calls BeginUpdate now and EndUpdate when it goes out of scope.
class TTreeUpdate {
public:
    explicit TTreeUpdate(TArxTree& t) : FTree(t) { FTree.BeginUpdate(); }
    ~TTreeUpdate() { FTree.EndUpdate(); }
    TTreeUpdate(const TTreeUpdate&) = delete;
    TTreeUpdate& operator=(const TTreeUpdate&) = delete;

private:
    TArxTree& FTree;
};

// The extension-blind index: upper-cased entry path without extension -> node, or none
// for a remembered miss. The first node stored for a key answers every later lookup,
// except that a remembered miss gives way to a real node. Keys live in one block of
// text and are found by hashing, so a lookup costs one or two memory reads.
class TPathIndex {
public:
    void Add(std::string_view Key, TTreeNode* Node);
    // True when Key is present; Node receives its node (none for a remembered miss).
    bool Lookup(std::string_view Key, TTreeNode*& Node) const;
    // Every key that answers Node answers what Walk gives for that key instead (the node that
    // stands there now, or none).
    void Rewalk(const TTreeNode* Node, const std::function<TTreeNode*(const std::string&)>& Walk);
    // Marks the end of the first reading (the index is "sorted" from then on).
    void Sort() { FSorted = true; }
    bool Sorted() const { return FSorted; }
    size_t Count() const { return FCount; }
    // Back to the program's start state (empty, unsorted).
    void Reset();

private:
    struct TSlot {
        uint64_t Hash = 0;
        uint32_t Offset = 0, Length = 0;
        TTreeNode* Node = nullptr;
        bool Used = false;
    };
    size_t find(std::string_view key, uint64_t hash) const;
    void grow();
    std::vector<TSlot> FSlots;
    std::string FText;
    size_t FCount = 0;
    bool FSorted = false;
};

extern TPathIndex PathIndex;
extern std::string ArxDir;   // the game folder with a trailing '/', or empty
extern std::string Language; // the game's language name from its cfg.ini

std::string GetNodePath(const TTreeNode* Node);
std::string RemoveLastDir(const std::string& Path);
// Upper-cases and folds each pair of backslashes into one (one left-to-right pass).
std::string NormalizePath(const std::string& Path);
// The extension of a path's last component, dot included (empty when it has none).
std::string ExtractExt(const std::string& Path);
std::string RemoveExt(const std::string& Path);
// The folder part of a path with its closing backslash (empty for a bare name).
std::string FolderOf(const std::string& Path);
TTreeNode* FindNode(TArxTree& Tree, const std::string& Path);
TTreeNode* FindNodeExact(TArxTree& Tree, const std::string& Path);
bool NodeExists(TArxTree& Tree, const std::string& Path);
// The file a model, texture, animation, tweak or script lookup names: the node with Path's own
// extension when the tree has one, else the extension-blind match; a folder is never the
// answer (a file of the same blind name beside it is).
TTreeNode* FindFileNode(TArxTree& Tree, const std::string& Path);
// Takes a file node out of the tree (TArxTree::Remove); the path index then answers its
// keys with what the tree holds there now.
void RemoveFileNode(TArxTree& Tree, TTreeNode* Node);
