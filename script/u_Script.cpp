/*
 * Keeps a script object's variables and finds, loads, poses and resets the model it owns.
 * MeshCandidates lists tree paths, LoadMesh takes the first that exists, and RefreshObject then
 * poses the model if it is highlighted. The mesh name, script name and script path decide the
 * candidates, so they must be set before a load. A level object runs its start-up events first and
 * has its model placed afterwards.
 */
#include "script/u_Script.h"

#include "archive/u_PakRead.h"
#include "archive/u_PakTree.h"
#include "platform/Text1252.h"

namespace {

std::string withFtl(const std::string& Path) {
    return RemoveExt(Path) + ".ftl";
}

} // namespace

TNodeReader ModelNodeReader = [](TMemoryStream& Dest, TTreeNode* Node) {
    LoadNodeData(Dest, Node);
};

TNodeReader ScriptNodeReader = [](TMemoryStream& Dest, TTreeNode* Node) {
    LoadNodeData(Dest, Node);
};

std::function<void(TScriptObj&)> LevelObjectRun;


TScriptObj::TScriptObj() {
    FObj->FRenderMode = rmTextured;
}

TScriptObj::~TScriptObj() {
    ClearScript();
}

// ---- variables ----

void TScriptObj::SetVariable(const std::string& Name, const std::string& Value) {
    const std::string key = UpperCase(Name);
    // An emptied variable and an unset one look the same afterwards: GetVariable returns an empty
    // text for both, and INC and DEC then count from 0.
    if (Value.empty())
        FVariables.Remove(key);
    else
        FVariables.Set(key, Value);
}

std::string TScriptObj::GetVariable(const std::string& Name) const {
    size_t start = 0;
    // The entry is a whole NAME=value text and start is where its value begins: for "HP=12" that
    // is 3, so "12" is returned.
    const std::string* e = FVariables.Find(Name, &start);
    return e ? e->substr(start) : std::string();
}

// ---- level objects ----

void TScriptObj::InitLevelObject() {
    // The start-up events run silently to their end; the run loads the model when the
    // script never does.
    FInitialising = true;
    // Clears the flag on an exception too; left set, it would make ATTACH pass over this object
    // from then on.
    struct TDone {
        bool& f;
        ~TDone() { f = false; }
    } done{FInitialising};
    if (LevelObjectRun)
        LevelObjectRun(*this);
    else
        Run(-1, false);
    FInitialised = true;
    FModelCache = nullptr;
    T3DObject& m = *FObj;
    m.ResetPose();
    m.FLoadSounds = false;
    m.FPivot = FPosition;
    m.SetTranslation(FPosition);
    m.SetRotation(FAngles);
    if (m.FRotated) m.ApplyRotation();
    if (m.FTranslated) m.ApplyTranslation();
    m.Compile();
}

std::vector<std::string> TScriptObj::MeshCandidates() const {
    const std::string dir = FolderOf(FScriptPath);
    const std::string up1 = RemoveLastDir(dir);
    const std::string up2 = RemoveLastDir(up1);
    std::vector<std::string> c;
    if (!FObj->FMeshName.empty()) {
        const std::string m = withFtl(FObj->FMeshName);
        c.push_back("GAME\\" + up2 + m);
        c.push_back("GAME\\" + up1 + m);
    } else if (!FScriptName.empty()) {
        // Without a mesh name the script's name serves as both folder and file: "RAT" gives
        // RAT\RAT.ftl under up2.
        c.push_back("GAME\\" + up2 + FScriptName + "\\" + FScriptName + ".ftl");
    } else {
        c.push_back(withFtl(FScriptPath));
    }
    c.push_back("GAME\\" + withFtl(FScriptPath));
    c.push_back("GAME\\" + withFtl(RemoveLastDir(FScriptPath)));
    if (UpperCase(dir) == "GRAPH\\OBJ3D\\INTERACTIVE\\PLAYER\\")
        c.push_back("GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\NPC\\HUMAN_BASE\\HUMAN_BASE.FTL");
    return c;
}

bool TScriptObj::LoadMesh() {
    if (!FTree) return false;
    TTreeNode* node = nullptr;
    std::string path;
    for (const std::string& p : MeshCandidates())
        if ((node = FindFileNode(*FTree, p))) {
            path = p;
            break;
        }
    if (!node) return false;
    TMemoryStream stream;
    if (!FModelCache) {
        ModelNodeReader(stream, node);
    } else if (TMemoryStream* cached = FModelCache->Find(path)) {
        // The model is read from a copy, so the cached stream stays whole for the next load of the
        // same path.
        stream.LoadFrom(*cached);
        cached->SetPosition(0);
    } else {
        auto read = std::make_unique<TMemoryStream>();
        ModelNodeReader(*read, node);
        stream.LoadFrom(*read);
        read->SetPosition(0);
        FModelCache->Add(path, std::move(read));
    }
    LoadFTL(stream, *FObj, path);
    FObj->PrepareMesh();
    // The mesh arrives at its file size, so a scale set earlier has to be applied again before
    // posing.
    if (FObj->FScaled) FObj->ApplyScale();
    RefreshObject();
    return true;
}

void TScriptObj::RefreshObject() {
    T3DObject& m = *FObj;
    if (!m.FSelected) return;
    if (m.FRotated) m.ApplyRotation();
    if (m.FTranslated) m.ApplyTranslation();
    if (m.FRenderMode == rmCompiled) m.Compile();
    m.ComputeBoundingBox();
}

void TScriptObj::Reset3DObject() {
    ClearVariables();
    T3DObject& m = *FObj;
    m.ClearAnimations();
    m.FMeshName.clear();
    m.FRenderMode = rmTextured;
    m.SetScale(1.0f);
    m.FOpacity = 1.0f;
    m.DetachAll();
    // The mesh name and scale are reset before this call because LoadMesh uses both.
    if (m.FLoaded) LoadMesh();
}

void SetModelEntry(TScriptObj& Script, TTreeNode* Node) {
    Script.ClearVariables();
    Script.FObj->ClearAnimations();
    // With no script name, and no mesh name set, MeshCandidates begins with the entry's own path,
    // without the GAME prefix.
    Script.FScriptName.clear();
    Script.FScriptPath = GetNodePath(Node);
    Script.FNode = Node;
}

bool LoadModelEntry(TScriptObj& Script, TTreeNode* Node) {
    SetModelEntry(Script, Node);
    return Script.LoadMesh();
}
