#include "script/u_Script.h"

#include "archive/u_PakRead.h"
#include "archive/u_PakTree.h"

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// The folder part of a path with its trailing backslash (empty without one).
std::string folderOf(const std::string& Path) {
    const size_t p = Path.rfind('\\');
    return p == std::string::npos ? std::string() : Path.substr(0, p + 1);
}

std::string withFtl(const std::string& Path) {
    return RemoveExt(Path) + ".ftl";
}

} // namespace

TNodeReader ModelNodeReader = [](TMemoryStream& Dest, TTreeNode* Node) {
    LoadNodeData(Dest, Node);
};

TMemoryStream* TModelCache::Find(const std::string& Path) const {
    auto it = FItems.find(upper(Path));
    return it == FItems.end() ? nullptr : it->second.get();
}

void TModelCache::Add(const std::string& Path, std::unique_ptr<TMemoryStream> Stream) {
    FItems[upper(Path)] = std::move(Stream);
}

TScriptObj::TScriptObj() {
    FObj->FRenderMode = rmTextured;
}

TScriptObj::~TScriptObj() = default;

std::vector<std::string> TScriptObj::MeshCandidates() const {
    const std::string dir = folderOf(FScriptPath);
    const std::string up1 = RemoveLastDir(dir);
    const std::string up2 = RemoveLastDir(up1);
    std::vector<std::string> c;
    if (!FObj->FMeshName.empty()) {
        const std::string m = withFtl(FObj->FMeshName);
        c.push_back("GAME\\" + up2 + m);
        c.push_back("GAME\\" + up1 + m);
    } else if (!FScriptName.empty()) {
        c.push_back("GAME\\" + up2 + FScriptName + "\\" + FScriptName + ".ftl");
    } else {
        c.push_back(withFtl(FScriptPath));
    }
    c.push_back("GAME\\" + withFtl(FScriptPath));
    c.push_back("GAME\\" + withFtl(RemoveLastDir(FScriptPath)));
    if (upper(dir) == "GRAPH\\OBJ3D\\INTERACTIVE\\PLAYER\\")
        c.push_back("GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\NPC\\HUMAN_BASE\\HUMAN_BASE.FTL");
    return c;
}

bool TScriptObj::LoadMesh() {
    if (!FTree) return false;
    TTreeNode* node = nullptr;
    std::string path;
    for (const std::string& p : MeshCandidates())
        if ((node = FindNode(*FTree, p))) {
            path = p;
            break;
        }
    if (!node) return false;
    TMemoryStream stream;
    if (!FModelCache) {
        ModelNodeReader(stream, node);
    } else if (TMemoryStream* cached = FModelCache->Find(path)) {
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
    if (m.FLoaded) LoadMesh();
}

void SetModelEntry(TScriptObj& Script, TTreeNode* Node) {
    Script.ClearVariables();
    Script.FObj->ClearAnimations();
    Script.FScriptName.clear();
    Script.FScriptPath = GetNodePath(Node);
    Script.FNode = Node;
}

bool LoadModelEntry(TScriptObj& Script, TTreeNode* Node) {
    SetModelEntry(Script, Node);
    return Script.LoadMesh();
}
