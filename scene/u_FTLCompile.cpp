// Compiling a model into per-texture batches of interleaved vertices.
#include "scene/u_FTL.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

// Faces with exactly the same transparency share a batch; every NaN counts as one value.
uint32_t transparencyKey(float t) {
    if (std::isnan(t)) return 0x7FC00000u;
    uint32_t k;
    std::memcpy(&k, &t, 4);
    return k;
}

void addFace(TFaceArray& b, const TModelFace& f, const TArrayVertex& pose) {
    for (int i = 0; i < 3; ++i) {
        const TVector3& p = pose[f.VertexIndex[i]].Position;
        b.FVertices.push_back({f.U[i], f.V[i], p.x, p.y, p.z});
    }
}

} // namespace

void T3DObject::Compile() {
    FBatches.clear();
    const size_t textures = FTextures.size();
    // Faces by texture, in face order; faces without a texture, with an index the model does
    // not have, or naming vertices that are not posed, are left out.
    std::vector<std::vector<uint32_t>> byTexture(textures);
    for (size_t i = 0; i < FFaces.size(); ++i) {
        const TModelFace& f = FFaces[i];
        if (f.TextureIndex < 0 || size_t(f.TextureIndex) >= textures) continue;
        if (f.VertexIndex[0] >= FWorkVertices.size() || f.VertexIndex[1] >= FWorkVertices.size() ||
            f.VertexIndex[2] >= FWorkVertices.size())
            continue;
        byTexture[size_t(f.TextureIndex)].push_back(uint32_t(i));
    }
    for (size_t p = 0; p < textures; ++p) {
        const auto& faces = byTexture[p];
        if (faces.empty()) continue;
        const uint32_t texture = LookupTexture(TextureName(int(p)));
        std::vector<uint32_t> transparent;
        auto opaque = std::make_unique<TFaceArray>();
        for (uint32_t i : faces) {
            if (FFaces[i].Transparency == 0)
                addFace(*opaque, FFaces[i], FWorkVertices);
            else
                transparent.push_back(i);
        }
        if (!opaque->FVertices.empty()) {
            opaque->FKind = 3;
            opaque->FTexture = texture;
            opaque->FCount = int32_t(opaque->FVertices.size());
            FBatches.push_back(std::move(opaque));
        }
        // One batch per value, in the order in which the values first occur.
        std::vector<TFaceArray*> open;
        std::unordered_map<uint32_t, TFaceArray*> byValue;
        for (uint32_t i : transparent) {
            const float t = FFaces[i].Transparency;
            TFaceArray*& batch = byValue[transparencyKey(t)];
            if (!batch) {
                auto b = std::make_unique<TFaceArray>();
                b->FKind = 4;
                b->FTransparency = t;
                b->FTexture = texture;
                batch = b.get();
                open.push_back(batch);
                FBatches.push_back(std::move(b));
            }
            addFace(*batch, FFaces[i], FWorkVertices);
        }
        for (TFaceArray* b : open) b->FCount = int32_t(b->FVertices.size());
    }
    FRenderMode = rmCompiled;
}
