#include "script/u_ScriptLevel.h"

#include "archive/u_PakTree.h"

void TScriptLevelObjects::BeginLoad() {
    FScriptCache = std::make_unique<TModelCache>();
    FModelCache = std::make_unique<TModelCache>();
}

void TScriptLevelObjects::EndLoad() {
    FScriptCache.reset();
    FModelCache.reset();
}

std::unique_ptr<TScriptObjBase> TScriptLevelObjects::MakeObject(TArx_Level& Level, int32_t Index,
                                                                const std::string& InstanceName,
                                                                TTreeNode* Node, TArxTree& Tree) {
    auto obj = std::make_unique<TScriptObj>();
    obj->FLevelIndex = Index;
    obj->FTree = &Tree;
    obj->FLevel = &Level;
    obj->FInstanceName = InstanceName;
    obj->FModelCache = FModelCache.get();
    LoadLevelObjectScript(*obj, Node, FScriptCache.get());
    obj->FInitialised = false;
    return obj;
}

bool TScriptLevelObjects::Initialised(TScriptObjBase& Object) {
    return static_cast<TScriptObj&>(Object).FInitialised;
}

void TScriptLevelObjects::InitObject(TScriptObjBase& Object) {
    InitLevelObject(static_cast<TScriptObj&>(Object));
}

void LoadLevelObjectScript(TScriptObj& Object, TTreeNode* Node, TModelCache* ScriptCache) {
    (void)ScriptCache; // for the inherited scripts that LoadScript reads
    // LoadScript(Node, ScriptCache, false, false) goes here; it sets these as well.
    Object.FNode = Node;
    Object.FScriptPath = GetNodePath(Node);
    Object.FScriptName = RemoveExt(Node->Text);
}

void InitLevelObject(TScriptObj& Object) {
    Object.FInitialised = true;
    // The script's first run, Run(-1, false), goes here; a script that never names its model
    // gets its default one, which is all there is to load until then.
    Object.LoadMesh();
    Object.FModelCache = nullptr;
    T3DObject& m = *Object.FObj;
    if (!m.FLoaded) return;
    m.ResetPose();
    m.FLoadSounds = false;
    m.FPivot = Object.FPosition;
    m.SetTranslation(Object.FPosition);
    m.SetRotation(Object.FAngles);
    if (m.FRotated) m.ApplyRotation();
    if (m.FTranslated) m.ApplyTranslation();
    m.Compile();
}
