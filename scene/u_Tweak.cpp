// Tweaks: one body part of a model replaced by the same part of a tweak model, aligned on the
// joints between the parts, with every index table renumbered; and texture replacement.
#include "scene/u_Tweak.h"

#include "archive/u_PakRead.h"
#include "archive/u_PakTree.h"
#include "platform/Text1252.h"
#include "scene/u_FTL.h"

#include <cstring>
#include <unordered_map>

std::function<void(TMemoryStream&, TTreeNode*)> TweakNodeReader =
    [](TMemoryStream& Dest, TTreeNode* Node) { LoadNodeData(Dest, Node); };

namespace {

// A name into a 256-byte field, zero-filled, cut to fit with its terminating zero.
void setName(char (&Field)[256], const std::string& Name) {
    std::memset(Field, 0, sizeof Field);
    std::memcpy(Field, Name.data(), std::min(Name.size(), sizeof Field - 1));
}

bool valid(int32_t Index, size_t Count) {
    return Index >= 0 && size_t(Index) < Count;
}

// The vertex of the named action point (the lookup's rule: the last of that name, else the
// first record); none when the model has no action points or the index is not a vertex.
TModelVertex* actionVertex(T3DObject& M, const char* Name) {
    if (M.FActions.empty()) return nullptr;
    const int32_t v = M.GetAction(Name).Vertex;
    return valid(v, M.FVertices.size()) ? &M.FVertices[size_t(v)] : nullptr;
}

// Marks the valid indices of List in Set with Value.
void mark(std::vector<uint8_t>& Set, const std::vector<int32_t>& List, uint8_t Value) {
    for (int32_t i : List)
        if (valid(i, Set.size())) Set[size_t(i)] = Value;
}

// The records of List by their upper-cased names, each name giving its last record: one
// pass over the tweak model's tables serves the lookups of all the model's names.
template <typename T> class TLastByName {
public:
    explicit TLastByName(const std::vector<T>& List) {
        for (const T& r : List) FNames[UpperCase(FieldName(r.Name, sizeof r.Name))] = &r;
    }
    // The last record named Name (upper case); none otherwise.
    const T* Find(const std::string& Name) const {
        const auto it = FNames.find(Name);
        return it == FNames.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<std::string, const T*> FNames;
};

} // namespace

TMemoryStream* TModelCache::Find(const std::string& Path) const {
    auto it = FItems.find(UpperCase(Path));
    return it == FItems.end() ? nullptr : it->second.get();
}

void TModelCache::Add(const std::string& Path, std::unique_ptr<TMemoryStream> Stream) {
    FItems[UpperCase(Path)] = std::move(Stream);
}

size_t T3DObject::Tweak(const std::string& Part, const std::string& FileName, TArxTree* Tree,
                        TModelCache* Cache) {
    // 1-2: the tweak file beside the model, through the cache when there is one.
    const std::string path = FolderOf(FFileName) + "TWEAKS\\" + RemoveExt(FileName) + ".FTL";
    TMemoryStream work;
    if (TMemoryStream* cached = Cache ? Cache->Find(path) : nullptr) {
        work.LoadFrom(*cached);
        cached->SetPosition(0);
    } else {
        if (!Tree) return 1;
        TTreeNode* node = FindFileNode(*Tree, path);
        if (!node) return 1; // no tweak file: the model stays as it is
        if (Cache) {
            auto read = std::make_unique<TMemoryStream>();
            TweakNodeReader(*read, node);
            work.LoadFrom(*read);
            read->SetPosition(0);
            Cache->Add(path, std::move(read));
        } else {
            TweakNodeReader(work, node);
        }
    }
    work.SetPosition(0);

    // 3: the tweak model.
    T3DObject tw;
    LoadFTL(work, tw, path);
    tw.PrepareMesh();
    // What the steps below go through: both models' tables, the new ones and the lists,
    // and the names of the records (a few hundred bytes each).
    size_t done = size_t(work.Size()) + 2 * (FVertices.size() + FFaces.size()) +
                  tw.FVertices.size() + tw.FFaces.size() +
                  sizeof(TTextureName) *
                      (FTextures.size() + FGroups.size() + FSelections.size() + FActions.size());

    // 4: aligned on the joints.
    if (Part == "HEAD" || Part == "LEGGINGS") {
        const char* joint = Part == "HEAD" ? "HEAD2CHEST" : "CHEST2LEGGINGS";
        const TModelVertex* o = actionVertex(*this, joint);
        const TModelVertex* t = actionVertex(tw, joint);
        if (o && t) {
            TVector3 d;
            VecSub(o->Position, t->Position, d);
            for (TModelVertex& v : tw.FVertices) VecAdd(v.Position, d, v.Position);
        }
    } else {
        for (const char* joint : {"HEAD2CHEST", "CHEST2LEGGINGS"}) {
            TModelVertex* o = actionVertex(*this, joint);
            const TModelVertex* t = actionVertex(tw, joint);
            if (o && t) *o = *t;
        }
    }

    // 5: merged texture names, the model's first.
    std::vector<std::string> names;
    std::unordered_map<std::string, int32_t> namePos;
    auto texMap = [&](const std::vector<TTextureName>& Textures) {
        std::vector<int32_t> map;
        map.reserve(Textures.size());
        for (const TTextureName& t : Textures) {
            const std::string key = UpperCase(RemoveExt(FieldName(t.Name, sizeof t.Name)));
            auto [it, added] = namePos.try_emplace(key, int32_t(names.size()));
            if (added) names.push_back(key);
            map.push_back(it->second);
        }
        return map;
    };
    const std::vector<int32_t> modelTex = texMap(FTextures);
    const std::vector<int32_t> tweakTex = texMap(tw.FTextures);

    // 6: what goes (R, on the model) and what comes (A, on the tweak model). The vertices a
    // part shares with its neighbours stay.
    const size_t V = FVertices.size(), TV = tw.FVertices.size();
    std::vector<uint8_t> inR(V, 0), inA(TV, 0);
    mark(inR, GetSelection(Part).Indices, 1);
    if (Part == "CHEST") {
        mark(inR, GetSelection("HEAD").Indices, 0);
        mark(inR, GetSelection("LEGGINGS").Indices, 0);
    } else {
        mark(inR, GetSelection("CHEST").Indices, 0);
    }
    mark(inA, tw.GetSelection(Part).Indices, 1);
    auto allIn = [](const TModelFace& f, const std::vector<uint8_t>& Set) {
        for (uint16_t v : f.VertexIndex)
            if (v >= Set.size() || !Set[v]) return false;
        return true;
    };

    // The tweak model's groups, selections and action points by name.
    const TLastByName<TModelGroup> twGroups(tw.FGroups);
    const TLastByName<TModelSelection> twSelections(tw.FSelections);
    const TLastByName<TActionPoint> twActions(tw.FActions);
    // The vertex of the tweak model's action point Name (upper case), by the lookup's rule:
    // the last of that name, else the first record (there is one).
    auto twActionVertex = [&](const std::string& Name) {
        const TActionPoint* a = twActions.Find(Name);
        return a ? a->Vertex : tw.FActions[0].Vertex;
    };

    // 7: the new vertex table.
    size_t kept = 0, added = 0;
    for (uint8_t r : inR) kept += !r;
    for (uint8_t a : inA) added += a;
    std::vector<TModelVertex> nv;
    nv.reserve(kept + added + FActions.size());
    std::vector<int32_t> map(V, -1), tmap(TV, -1);
    for (size_t i = 0; i < V; ++i)
        if (!inR[i]) {
            map[i] = int32_t(nv.size());
            nv.push_back(FVertices[i]);
        }
    for (size_t i = 0; i < TV; ++i)
        if (inA[i]) {
            tmap[i] = int32_t(nv.size());
            nv.push_back(tw.FVertices[i]);
        }
    // Action points on removed vertices take the tweak's action point of their name; when
    // the tweak model has none, the old vertex stays for them.
    std::vector<int32_t> ownCopy(FActions.size(), -1);
    for (size_t a = 0; a < FActions.size(); ++a) {
        const int32_t v = FActions[a].Vertex;
        if (valid(v, V) && !inR[size_t(v)]) continue;
        if (!tw.FActions.empty()) {
            const int32_t tv = twActionVertex(UpperCase(FieldName(FActions[a].Name, 256)));
            if (valid(tv, TV)) {
                tmap[size_t(tv)] = int32_t(nv.size());
                nv.push_back(tw.FVertices[size_t(tv)]);
                continue;
            }
        }
        if (valid(v, V)) {
            ownCopy[a] = int32_t(nv.size());
            nv.push_back(FVertices[size_t(v)]);
        }
    }

    // 8: the new face table; a face with a vertex that went is dropped.
    std::vector<uint8_t> faceIn(tw.FFaces.size());
    size_t facesAdded = 0;
    for (size_t i = 0; i < tw.FFaces.size(); ++i)
        facesAdded += faceIn[i] = allIn(tw.FFaces[i], inA);
    std::vector<TModelFace> nf;
    nf.reserve(FFaces.size() + facesAdded);
    auto addFace = [&](const TModelFace& Face, const std::vector<int32_t>& Map,
                       const std::vector<int32_t>& Tex) {
        TModelFace& f = nf.emplace_back(Face);
        for (uint16_t& v : f.VertexIndex) {
            const int32_t n = v < Map.size() ? Map[v] : -1;
            if (n < 0 || n > 0xFFFF) {
                nf.pop_back();
                return;
            }
            v = uint16_t(n);
        }
        if (f.TextureIndex != -1)
            f.TextureIndex =
                valid(f.TextureIndex, Tex.size()) ? int16_t(Tex[size_t(f.TextureIndex)]) : -1;
    };
    for (const TModelFace& f : FFaces)
        if (!allIn(f, inR)) addFace(f, map, modelTex);
    for (size_t i = 0; i < tw.FFaces.size(); ++i)
        if (faceIn[i]) addFace(tw.FFaces[i], tmap, tweakTex);

    // 9-10: the groups' old origins set aside; the new tables in place.
    std::vector<TModelVertex> oldOrigin(FGroups.size(), TModelVertex{});
    for (size_t g = 0; g < FGroups.size(); ++g)
        if (valid(FGroups[g].Origin, V)) oldOrigin[g] = FVertices[size_t(FGroups[g].Origin)];
    FVertices = std::move(nv);
    FFaces = std::move(nf);

    // 11: groups.
    for (size_t gi = 0; gi < FGroups.size(); ++gi) {
        TModelGroup& g = FGroups[gi];
        std::vector<int32_t> L;
        for (int32_t i : g.Indices)
            if (valid(i, V) && !inR[size_t(i)]) L.push_back(map[size_t(i)]);
        const bool K = !L.empty();
        const TModelGroup* m = twGroups.Find(UpperCase(FieldName(g.Name, 256)));
        const bool originKept = valid(g.Origin, V) && !inR[size_t(g.Origin)];
        int32_t origin = -1;
        if (K && originKept)
            origin = map[size_t(g.Origin)];
        else if (K && m && valid(m->Origin, TV) && tmap[size_t(m->Origin)] >= 0)
            origin = tmap[size_t(m->Origin)];
        if (m)
            for (int32_t i : m->Indices)
                if (valid(i, TV) && inA[size_t(i)]) L.push_back(tmap[size_t(i)]);
        done += g.Indices.size() + L.size();
        if (origin < 0) {
            // The first vertex at the old origin's exact place, else the old origin itself.
            const TVector3 p = oldOrigin[gi].Position;
            for (size_t i = 0; i < FVertices.size() && origin < 0; ++i, ++done) {
                const TVector3& q = FVertices[i].Position;
                if (q.x == p.x && q.y == p.y && q.z == p.z) origin = int32_t(i);
            }
            if (origin < 0) {
                origin = int32_t(FVertices.size());
                FVertices.push_back(oldOrigin[gi]);
            }
        }
        g.Origin = origin;
        g.Indices = std::move(L);
        g.IndexCount = int32_t(g.Indices.size());
    }

    // 12: selections.
    for (TModelSelection& s : FSelections) {
        std::vector<int32_t> L;
        for (int32_t i : s.Indices)
            if (valid(i, V) && !inR[size_t(i)]) L.push_back(map[size_t(i)]);
        if (const TModelSelection* m = twSelections.Find(UpperCase(FieldName(s.Name, 64))))
            for (int32_t i : m->Indices)
                if (valid(i, TV) && inA[size_t(i)]) L.push_back(tmap[size_t(i)]);
        done += s.Indices.size() + L.size();
        s.Indices = std::move(L);
        s.IndexCount = int32_t(s.Indices.size());
    }

    // 13: action points.
    for (size_t a = 0; a < FActions.size(); ++a) {
        TActionPoint& ap = FActions[a];
        const int32_t v = ap.Vertex;
        int32_t n = valid(v, V) ? map[size_t(v)] : -1;
        if (n < 0 && !tw.FActions.empty()) {
            const int32_t tv = twActionVertex(UpperCase(FieldName(ap.Name, 256)));
            if (valid(tv, TV)) n = tmap[size_t(tv)];
        }
        if (n < 0) n = ownCopy[a] >= 0 ? ownCopy[a] : 0;
        ap.Vertex = n;
    }

    // 14: only the textures that faces use, renumbered, as upper-case ".BMP" names.
    std::vector<int32_t> renumber(names.size(), -1);
    for (const TModelFace& f : FFaces)
        if (f.TextureIndex >= 0) renumber[size_t(f.TextureIndex)] = 0;
    std::vector<TTextureName> textures;
    for (size_t i = 0; i < names.size(); ++i)
        if (renumber[i] == 0) {
            renumber[i] = int32_t(textures.size());
            TTextureName t;
            setName(t.Name, names[i] + ".BMP");
            textures.push_back(t);
        }
    for (TModelFace& f : FFaces)
        if (f.TextureIndex >= 0) f.TextureIndex = int16_t(renumber[size_t(f.TextureIndex)]);
    FTextures = std::move(textures);

    FHeader.VertexCount = int32_t(FVertices.size());
    FHeader.FaceCount = int32_t(FFaces.size());
    FHeader.TextureCount = int32_t(FTextures.size());

    // 15: posed again from the new rest vertices; attachments follow.
    ResetPose();
    UpdateAttachmentVertices();
    UpdateAttachmentGroups();
    size_t groupIndices = 0;
    for (const TModelGroup& g : FGroups) groupIndices += g.Indices.size();
    return done + FVertices.size() + FActions.size() +
           FAttachments.size() * (1 + FActions.size() + groupIndices);
}

void T3DObject::ReplaceTexture(const std::string& OldName, const std::string& NewName, TArxTree*) {
    for (TTextureName& t : FTextures) {
        std::string name = FieldName(t.Name, sizeof t.Name);
        const size_t slash = name.rfind('\\');
        if (slash != std::string::npos) name.erase(0, slash + 1);
        if (UpperCase(RemoveExt(name)) == OldName)
            setName(t.Name, "GRAPH\\obj3d\\textures\\" + NewName + ".bmp");
    }
}
