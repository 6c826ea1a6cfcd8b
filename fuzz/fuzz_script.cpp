// Script loading, the merge with an inherited script and the formatting of every line, on
// arbitrary bytes: the first two bytes give the inherited script's length, the rest is split
// between it and the own script. Whatever the input, the own lines come back in order.
#include "archive/u_PakTree.h"
#include "fuzz/ScriptFuzz.h"
#include "script/u_Script.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {
std::map<TTreeNode*, std::string> Bytes;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string inherited, own;
    if (!SplitScriptInput(Data, Size, inherited, own)) return 0;

    PathIndex.Reset();
    TArxTree tree;
    TTreeNode* g = tree.Add(nullptr, "G");
    TTreeNode* k = tree.Add(g, "k");
    Bytes.clear();
    Bytes[tree.Add(k, "k.asl", std::make_unique<TArxNode>())] = inherited;
    TTreeNode* i = tree.Add(k, "i");
    TTreeNode* node = tree.Add(i, "k.asl", std::make_unique<TArxNode>());
    Bytes[node] = own;
    ScriptNodeReader = [](TMemoryStream& s, TTreeNode* n) {
        s.Clear();
        s.WriteString(Bytes.at(n));
        s.SetPosition(0);
    };

    TScriptObj script;
    script.FTree = &tree;
    script.LoadScript(node, nullptr, true, true);

    std::vector<std::string> expected, got;
    SplitScriptLines(own, expected);
    for (std::string& l : expected) ReplaceTabs(l);
    script.GetOwnLines(got);
    if (got != expected) std::abort();

    // Rows both ways, the cursor under every token start, a reload through a cache.
    const int rows = int(script.FRowToLine.size());
    const int caret = script.ToggleShowInherited(rows ? int(Size % size_t(rows)) : -1);
    if (caret >= int(script.FRowToLine.size())) std::abort();
    script.ToggleShowInherited(caret);
    for (int l = 0; l < script.LineCount(); ++l) (void)script.GetCursorAt(l, l * 7);
    TScriptCache cache;
    script.LoadScript(node, &cache, false, false);
    script.LoadScript(node, &cache, true, false);
    return 0;
}
