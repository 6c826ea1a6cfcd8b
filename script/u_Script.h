#pragma once
// The script object: one ASL script with what the viewer keeps about it. So far its model
// side: owning the model, finding and loading it, bringing it up to date and resetting it.
#include "scene/u_FTL.h"

#include "archive/u_Stream.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TArxTree;
class TArx_Level;
struct TTreeNode;

// The model and tweak files read while a level loads, shared by its script objects: upper-
// cased tree path -> the entry's bytes (at position 0).
class TModelCache {
public:
    TMemoryStream* Find(const std::string& Path) const;
    void Add(const std::string& Path, std::unique_ptr<TMemoryStream> Stream);
    size_t Count() const { return FItems.size(); }

private:
    std::map<std::string, std::unique_ptr<TMemoryStream>> FItems;
};

// Reads a node's entry, decompressed, into a stream (the archive's entry reader; tests
// replace it).
using TNodeReader = std::function<void(TMemoryStream&, TTreeNode*)>;
extern TNodeReader ModelNodeReader;

class TScriptObj;
// Makes the object stand for a bare FTL entry: no script name, the entry's path, its
// variables and animation table emptied (LoadMesh then finds the entry's model).
void SetModelEntry(TScriptObj& Script, TTreeNode* Node);
// SetModelEntry, then the entry's model is loaded.
bool LoadModelEntry(TScriptObj& Script, TTreeNode* Node);

class TScriptObj : public TScriptObjBase {
public:
    TScriptObj();
    ~TScriptObj() override;

    void ClearVariables() { FVariables.clear(); }
    // Finds the script's model in the tree and loads it; false (model unchanged) when no
    // candidate exists. Errors of reading the file pass on.
    bool LoadMesh();
    // The candidate paths of LoadMesh in the order they are tried.
    std::vector<std::string> MeshCandidates() const;
    // Poses a highlighted model again after a command changed it.
    void RefreshObject();
    // The model and the variables as before any command ran.
    void Reset3DObject();

    std::vector<std::string> FVariables; // NAME=value lines
    TArxTree* FTree = nullptr;
    std::string FScriptName; // entry name without extension; empty for a bare model entry
    std::string FScriptPath; // tree path of the script entry, or of the FTL entry
    std::string FInstanceName;
    TTreeNode* FNode = nullptr;
    TModelCache* FModelCache = nullptr; // not owned
    bool FInitialised = false;
    TArx_Level* FLevel = nullptr; // the level that owns a level object
    int32_t FLevelIndex = 0;      // its index among the level's DLF objects
};
