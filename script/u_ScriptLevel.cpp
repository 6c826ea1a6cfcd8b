/*
 * Makes a level's script objects and holds the caches that live for one load. BeginLoad sets up
 * the caches and puts a caching reader in front of ScriptNodeReader; EndLoad drops them and puts
 * the former reader back. Called between the two, MakeObject lends the script and model caches to
 * the object it fills; InitObject is a separate step.
 */
#include "script/u_ScriptLevel.h"

#include "archive/u_PakTree.h"

void TScriptLevelObjects::BeginLoad() {
    FScriptCache = std::make_unique<TScriptCache>();
    FModelCache = std::make_unique<TModelCache>();
    if (FReadCache) return; // a load within a load keeps the outer one's
    FReadCache = std::make_shared<TReadCache>();
    FReadCache->Previous = ScriptNodeReader;
    ScriptNodeReader = [cache = FReadCache](TMemoryStream& Dest, TTreeNode* Node) {
        // Only a read into an empty stream is remembered (the loader's own reads are).
        if (Dest.Size() != 0) return cache->Previous(Dest, Node);
        const auto hit = cache->Reads.find(Node);
        if (hit != cache->Reads.end()) {
            Dest.WriteString(hit->second.Bytes);
            Dest.SetPosition(hit->second.Position);
            return;
        }
        cache->Previous(Dest, Node);
        // The first read of a node only notes it; the second stores bytes and position, and from
        // the third on reads are answered from the store. Nodes read once thus cost no copy.
        if (!cache->ReadOnce.insert(Node).second)
            cache->Reads.emplace(
                Node, TReadCache::TRead{std::string(reinterpret_cast<const char*>(Dest.Memory()),
                                                    size_t(Dest.Size())),
                                        Dest.Position()});
    };
}

void TScriptLevelObjects::EndLoad() {
    FScriptCache.reset();
    FModelCache.reset();
    if (FReadCache) {
        // The former reader lives in FReadCache, so it has to be taken out before the reset.
        ScriptNodeReader = FReadCache->Previous;
        FReadCache.reset();
    }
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
    // The cast is unchecked: Object must be a TScriptObj, as the ones from MakeObject are.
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
