#pragma once
// Tweaks: body parts and skins of a model replaced by those of tweak models (the model
// operations live in T3DObject, u_Tweak.cpp), and the cache of model and tweak files that a
// level's script objects share while it loads.
#include "archive/u_Stream.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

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

// Reads a tweak file's entry, decompressed (the archive's entry reader; tests replace it).
extern std::function<void(TMemoryStream&, TTreeNode*)> TweakNodeReader;
