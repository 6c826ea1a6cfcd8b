#pragma once
// The script objects of a level's objects: the level loader asks this maker for one script
// object per DLF object whose script the tree holds, and for its first run.
//
// Each object's script is loaded with the load's cache of inherited scripts (no display, the
// object kept); its first run is TScriptObj::InitLevelObject, once every object exists.
#include "scene/u_Level.h"
#include "script/u_Script.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

class TScriptLevelObjects : public TLevelObjectMaker {
public:
    void BeginLoad() override;
    std::unique_ptr<TScriptObjBase> MakeObject(TArx_Level& Level, int32_t Index,
                                               const std::string& InstanceName, TTreeNode* Node,
                                               TArxTree& Tree) override;
    bool Initialised(TScriptObjBase& Object) override;
    void InitObject(TScriptObjBase& Object) override;
    void EndLoad() override;

    // The caches of the load in progress (none between loads): inherited scripts and model
    // files read during the load, shared by its objects.
    std::unique_ptr<TScriptCache> FScriptCache;
    std::unique_ptr<TModelCache> FModelCache;

private:
    // During a load the script reader keeps the bytes of every script read a second time,
    // so objects of one class read their script once however many they are; the reader of
    // before the load is put back when it ends.
    struct TReadCache {
        TNodeReader Previous;
        std::unordered_set<const TTreeNode*> ReadOnce;
        struct TRead {
            std::string Bytes;
            int64_t Position; // where the read left the stream
        };
        std::unordered_map<const TTreeNode*, TRead> Reads;
    };
    std::shared_ptr<TReadCache> FReadCache;
};

// The script of a level object from its node: its names, path and lines.
void LoadLevelObjectScript(TScriptObj& Object, TTreeNode* Node, TScriptCache* ScriptCache);
