// Running arbitrary script text, merged with an arbitrary inherited script, silently as a
// level object's first run does, then stepping it: whatever the input, the run returns within
// the silent budget, with bounded memory. The first two bytes give the inherited script's
// length; the rest is split between it and the own script. The script's model and a tweak
// model exist, and ATTACH finds two level objects.
#include "archive/u_PakTree.h"
#include "fuzz/ScriptFuzz.h"
#include "script/u_Script.h"
#include "tests/support/FtlFixture.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {

std::map<TTreeNode*, std::string> Bytes;

void serve(TMemoryStream& s, TTreeNode* n) {
    s.Clear();
    s.WriteString(Bytes.at(n));
    s.SetPosition(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string inherited, own;
    if (!SplitScriptInput(Data, Size, inherited, own)) return 0;

    PathIndex.Reset();
    TArxTree tree;
    Bytes.clear();
    auto add = [&](TTreeNode* parent, const char* name, const std::string& bytes) {
        TTreeNode* n = tree.Add(parent, name, std::make_unique<TArxNode>());
        Bytes[n] = bytes;
        return n;
    };
    TTreeNode* g = tree.Add(nullptr, "G");
    TTreeNode* k = tree.Add(g, "k");
    add(k, "k.asl", inherited);
    TTreeNode* node = add(tree.Add(k, "i"), "k.asl", own);
    TTreeNode* game = tree.Add(tree.Add(tree.Add(nullptr, "GAME"), "G"), "k");
    const std::string model = BuildFtl(FigureModel());
    add(game, "k.ftl", model);
    add(tree.Add(game, "TWEAKS"), "T.FTL", model);
    ScriptNodeReader = serve;
    ModelNodeReader = serve;
    TweakNodeReader = serve;

    static char level;
    TScriptObj a, b;
    FindLevelObject = [&](TArx_Level&, const std::string& Name) -> TScriptObj* {
        return Name == "A" ? &a : (Name == "B" ? &b : nullptr);
    };
    for (TScriptObj* s : {&a, &b}) {
        s->FTree = &tree;
        s->FLevel = reinterpret_cast<TArx_Level*>(&level);
        s->LoadScript(node, nullptr, true, true);
    }
    a.InitLevelObject();
    if (a.FCurLine != -1 && a.FCurLine >= a.LineCount()) std::abort();

    // Single steps with the inherited lines shown (each step is one line then).
    b.FShowMode = 1;
    b.BuildVisibleRows();
    b.FCurLine = -1;
    for (int i = 0; i < 300; ++i) b.StepLine();
    b.ResetExecution();
    if (b.FCurLine != -1 || !b.FEventQueue.empty() || !b.FGosubStack.empty()) std::abort();
    FindLevelObject = nullptr;
    return 0;
}
