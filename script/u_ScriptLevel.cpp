/*
 * Makes script objects for a level loader and shares one pair of caches among them. The caches
 * exist from BeginLoad to EndLoad, so MakeObject belongs between the two; running an object is a
 * separate step.
 */
#include "script/u_ScriptLevel.h"

#include "archive/u_PakTree.h"

void TScriptLevelObjects::BeginLoad() {
    FScriptCache = std::make_unique<TScriptCache>();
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
    // Cleared after the load, so Initialised answers false for a new object whatever loading left
    // there.
    obj->FInitialised = false;
    return obj;
}

bool TScriptLevelObjects::Initialised(TScriptObjBase& Object) {
    // The cast is unchecked, so Object must be a TScriptObj, as those from MakeObject are.
    return static_cast<TScriptObj&>(Object).FInitialised;
}

void TScriptLevelObjects::InitObject(TScriptObjBase& Object) {
    static_cast<TScriptObj&>(Object).InitLevelObject();
}

void LoadLevelObjectScript(TScriptObj& Object, TTreeNode* Node, TScriptCache* ScriptCache) {
    // The lines are read (the inherited script once per load, through the cache) but not
    // formatted; the object's level fields stay.
    Object.LoadScript(Node, ScriptCache, false, false);
}
