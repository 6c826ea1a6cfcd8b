#pragma once
// The script objects of a level's objects: the level loader asks this maker for one script
// object per DLF object whose script the tree holds, and for its first run.
//
// The seam for the script engine: LoadLevelObjectScript is where the object's script is
// loaded (LoadScript with the load's script cache, no display, the object kept), and
// InitLevelObject is where its silent first run goes (Run(-1, false)) before the model is
// placed. Until the interpreter exists, the first run finds the script's default model.
#include "scene/u_Level.h"
#include "script/u_Script.h"

#include <memory>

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
    std::unique_ptr<TModelCache> FScriptCache;
    std::unique_ptr<TModelCache> FModelCache;
};

// The script of a level object from its node: names and path, then (with the script engine)
// its lines.
void LoadLevelObjectScript(TScriptObj& Object, TTreeNode* Node, TModelCache* ScriptCache);
// The first run of a level object and the placing of its model at FPosition, turned by
// FAngles, drawn from compiled batches. Marks the object initialised before its run.
void InitLevelObject(TScriptObj& Object);
