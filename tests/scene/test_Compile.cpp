/*
 * Checks how a posed model's faces are sorted into vertex batches for drawing. A model goes
 * through BuildFtl, LoadFTL and PrepareMesh, and Compile then copies texture coordinates from the
 * faces and positions from FWorkVertices into FBatches. Texture numbers come from the global
 * TextureSource, which a fake replaces for as long as it lives. The batches do not follow later
 * changes of the pose until Compile runs again.
 */
#include "scene/u_FTL.h"
#include "tests/support/FtlFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Texture names to numbers, counting the lookups.
class TFakeTextures : public ITextureSource {
public:
    // The previous source is kept and put back by the destructor, so a test leaves the global as
    // it found it.
    TFakeTextures() : FSaved(TextureSource) { TextureSource = this; }
    ~TFakeTextures() override { TextureSource = FSaved; }
    uint32_t GetTexture(const std::string& Name) override {
        ++Lookups[Name];
        // The number comes from the last digit, so "T2" gives 102; the name must not be empty.
        return uint32_t(100 + Name.back() - '0');
    }
    std::map<std::string, int> Lookups;

private:
    ITextureSource* FSaved;
};

// Three consecutive vertices starting at a. U[0] differs from face to face, so a batch filled from
// the wrong face shows up.
TFtlFace face(uint16_t a, int16_t texture, float transparency) {
    TFtlFace f;
    f.Vertex[0] = a, f.Vertex[1] = uint16_t(a + 1), f.Vertex[2] = uint16_t(a + 2);
    f.Texture = texture;
    f.Transparency = transparency;
    f.U[0] = float(a), f.V[2] = 0.25f;
    return f;
}

TEST(Compile, BatchesByTextureThenValueInOrderOfFirstUse) {
    TFtlModel model;
    for (int i = 0; i < 12; ++i) model.Vertices.push_back({float(i) * 128, 0, 0});
    model.Textures = {"T0", "T1", "T2"};
    struct Face {
        int16_t texture;
        float transparency;
    };
    // Faces 3 and 5 name textures -1 and 5, which the model with its three textures does not have:
    // they end up in no batch.
    const Face faces[] = {{2, 0},    {0, 0},    {2, 0.5f}, {-1, 0}, {2, 0.25f},
                          {5, 0.5f}, {2, 0.5f}, {0, -1},   {2, 0},  {0, 1.5f}};
    uint16_t v = 0;
    // The first vertex runs from 0 to 8 and starts over, so the highest index is 10, within the 12
    // vertices.
    for (const Face& f : faces) model.Faces.push_back(face(v++ % 9, f.texture, f.transparency));
    TMemoryStream s;
    s.WriteString(BuildFtl(model));
    T3DObject m;
    LoadFTL(s, m, "M.FTL");
    m.PrepareMesh();
    TFakeTextures textures;
    m.Compile();
    EXPECT_EQ(m.FRenderMode, rmCompiled);

    struct Batch {
        uint8_t kind;
        float transparency;
        uint32_t texture;
        std::vector<int> faces;
    };
    // Textures come in index order, although face 0 uses T2 first; within a texture the values
    // keep their order of first use, so 0.5 precedes 0.25. Kind 3 holds the faces with
    // transparency 0, and kind 4 those with another value, negative ones included.
    const Batch expected[] = {
        {3, 0, 100, {1}},    {4, -1, 100, {7}},      {4, 1.5f, 100, {9}},
        {3, 0, 102, {0, 8}}, {4, 0.5f, 102, {2, 6}}, {4, 0.25f, 102, {4}},
    };
    ASSERT_EQ(m.FBatches.size(), std::size(expected));
    for (size_t b = 0; b < std::size(expected); ++b) {
        const TFaceArray& a = *m.FBatches[b];
        const Batch& e = expected[b];
        EXPECT_EQ(a.FKind, e.kind) << b;
        EXPECT_EQ(a.FTransparency, e.transparency) << b;
        EXPECT_EQ(a.FTexture, e.texture) << b;
        ASSERT_EQ(a.FCount, int32_t(e.faces.size() * 3)) << b;
        ASSERT_EQ(a.FVertices.size(), e.faces.size() * 3) << b;
        // Each triangle has three vertices of its own, so shared corners are repeated and no index
        // list is needed.
        EXPECT_TRUE(a.FIndices.empty());
        for (size_t f = 0; f < e.faces.size(); ++f) {
            const TModelFace& src = m.FFaces[size_t(e.faces[f])];
            for (int c = 0; c < 3; ++c) {
                const TBatchVertex& bv = a.FVertices[f * 3 + size_t(c)];
                const TVector3& p = m.FWorkVertices[src.VertexIndex[c]].Position;
                EXPECT_EQ(bv.U, src.U[c]);
                EXPECT_EQ(bv.V, src.V[c]);
                EXPECT_EQ(bv.X, p.x);
                EXPECT_EQ(bv.Y, p.y);
                EXPECT_EQ(bv.Z, p.z);
            }
        }
    }
    // Texture names are resolved once per compile, and only for textures in use.
    EXPECT_EQ(textures.Lookups["T0"], 1);
    EXPECT_EQ(textures.Lookups["T2"], 1);
    EXPECT_EQ(textures.Lookups.count("T1"), 0u);

    // The batches are a snapshot of the pose: compiling again replaces them.
    m.SetTranslation({0, 1, 0});
    m.ApplyTranslation();
    m.Compile();
    EXPECT_EQ(m.FBatches.size(), std::size(expected));
    EXPECT_EQ(m.FBatches[0]->FVertices[0].Y, 1.0f);
}

TEST(Compile, AnUnposedModelCompilesNothing) {
    TFtlModel model = GridModel(2, 1);
    TMemoryStream s;
    s.WriteString(BuildFtl(model));
    T3DObject m;
    LoadFTL(s, m, "M.FTL"); // not prepared: no posed vertices
    // The faces' indices have no entries in FWorkVertices to point at, so Compile must stop before
    // reading positions; the render mode is switched all the same.
    m.Compile();
    EXPECT_TRUE(m.FBatches.empty());
    EXPECT_EQ(m.FRenderMode, rmCompiled);
}

} // namespace
