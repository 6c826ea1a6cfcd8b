/*
 * Builds small FTL models in memory, loads them into T3DObject and checks what the reader keeps,
 * repairs or refuses. The cases start from one fixture, smallModel, which BuildFtl turns into
 * bytes; a test then patches a number in them, cuts them short or alters the model before
 * building. Damage usually still gives a loaded model with the reason in FReadFault, while a face
 * that names a missing vertex raises EFormatError. Later tests cover what a second load or Clear
 * resets, and the steps after loading: PrepareMesh and the lookups by name.
 */
#include "scene/u_FTL.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/FtlFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The stream is not rewound after the write, so LoadFTL has to find the first byte itself. The
// default name is the one later compared with FFileName.
void load(T3DObject& m, const std::string& bytes, const std::string& name = "A\\M.FTL") {
    TMemoryStream s;
    s.WriteString(bytes);
    LoadFTL(s, m, name);
}

// Two textured triangles over four vertices, two groups, two action points, a selection.
TFtlModel smallModel() {
    // The numbers are chosen for the tests below: coordinates are simple multiples or fractions of
    // 128, which PrepareMesh brings to 1, and vertex 3 is used by the second face alone.
    TFtlModel m;
    m.Vertices = {{-128, 0, 0, 0, 0, -1},
                  {128, 0, 0, 0, 0, -1},
                  {0, -64, 0, 0, 0, -1},
                  {0, 64, 256, 0, 0, 1}};
    TFtlFace f;
    f.Vertex[0] = 0, f.Vertex[1] = 1, f.Vertex[2] = 2;
    f.Texture = 0;
    f.U[1] = 1, f.V[2] = 1;
    m.Faces.push_back(f);
    // The same f is changed and pushed again, so the second face keeps vertices 0 and 1 and the
    // texture coordinates of the first.
    f.Vertex[2] = 3;
    f.Texture = 1;
    f.Transparency = 0.5f;
    m.Faces.push_back(f);
    // The second name fills its 256-byte field, leaving no room for a closing zero.
    m.Textures = {"GRAPH\\OBJ3D\\TEXTURES\\A.BMP", std::string(256, 'T')};
    // The empty group stands between two filled ones, so a reader that took an index for it would
    // give "tip" the wrong list.
    m.Groups = {{"root", 1, {0, 1, 2}}, {"empty", 0, {}}, {"tip", 3, {3}}};
    // The names differ only in case and point to different vertices, which shows which record a
    // lookup chose. The selections below do the same.
    m.Actions = {{"hit", 2}, {"HIT", 3}};
    m.Selections = {{"head", {2, 3}}, {"HEAD", {0}}};
    return m;
}

TEST(FtlReader, IdentityAndOffsetTable) {
    struct Case {
        const char* what;
        std::string identity;
        bool no3D;
        // The marker cannot be -1, because that is the first offset of a model without 3D data.
        int32_t offset; // -2: as written
        int faces;
        const char* fault; // what the model says it found amiss (a part of it), "" for nothing
    };
    // Only the first three bytes decide, and case counts. The explicit length of 4 keeps the zero
    // byte, which a plain C string would drop.
    const Case cases[] = {
        {"FTL and a zero byte", std::string("FTL\0", 4), false, -2, 2, ""},
        {"any fourth byte", "FTLx", false, -2, 2, ""},
        {"lower case", "ftl", false, -2, 0, "it does not begin with \"FTL\", so it is not a model"},
        {"other letters", "FTM", false, -2, 0, "not a model"},
        {"no 3D data", "FTL", true, -2, 0, "it holds no 3D data"},
        {"offset past the end", "FTL", false, 1 << 30, 0, "it is cut short"},
        {"negative offset", "FTL", false, -7, 0, "would begin before its first byte"},
    };
    for (const Case& c : cases) {
        TFtlModel model = smallModel();
        model.Identity = c.identity;
        model.No3DData = c.no3D;
        std::string bytes = BuildFtl(model);
        if (c.offset != -2) PatchInt32(bytes, FtlOffsetsAt, c.offset);
        T3DObject m;
        load(m, bytes);
        // Holds for the refused identities too: the load ends normally with no faces, so FLoaded
        // alone does not tell that a file was sound; FReadFault does.
        EXPECT_TRUE(m.FLoaded) << c.what;
        EXPECT_EQ(m.FaceCount(), c.faces) << c.what;
        EXPECT_EQ(m.FFaces.size(), size_t(c.faces)) << c.what;
        EXPECT_EQ(m.FFileName, "A\\M.FTL") << c.what;
        if (*c.fault)
            EXPECT_NE(m.FReadFault.find(c.fault), std::string::npos)
                << c.what << ": " << m.FReadFault;
        else
            EXPECT_EQ(m.FReadFault, "") << c.what;
    }
}

TEST(FtlReader, RecordsAreKeptByteForByte) {
    const std::string bytes = BuildFtl(smallModel());
    T3DObject m;
    load(m, bytes);
    ASSERT_EQ(m.VertexCount(), 4);
    EXPECT_EQ(std::memcmp(m.FIdentity, "FTL", 3), 0);
    EXPECT_FLOAT_EQ(m.FVersion, 0.83257f);
    EXPECT_EQ(std::memcmp(m.FBlock512, bytes.data() + 8, 512), 0);
    // Comparing raw memory requires the structs to have the file's layout, without padding. A
    // field added to one of them or reordered breaks these checks.
    EXPECT_EQ(std::memcmp(&m.FHeader, bytes.data() + FtlHeaderAt, FtlHeaderSize), 0);
    const char* vertices = bytes.data() + FtlHeaderAt + FtlHeaderSize;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(&m.FVertices[size_t(i)], vertices + i * FtlVertexSize, 56), 0) << i;
    // Faces follow the vertices without a gap: 4 vertices of 56 bytes put them 224 bytes further,
    // and the second face starts 116 bytes after that.
    const char* faces = vertices + 4 * FtlVertexSize;
    EXPECT_EQ(std::memcmp(&m.FFaces[1], faces + FtlFaceSize, 116), 0);
    EXPECT_EQ(m.FFaces[1].VertexIndex[2], 3);
    EXPECT_EQ(m.FFaces[1].TextureIndex, 1);
    EXPECT_FLOAT_EQ(m.FFaces[1].Transparency, 0.5f);
    EXPECT_EQ(m.TextureName(0), "GRAPH\\OBJ3D\\TEXTURES\\A.BMP");
    EXPECT_EQ(m.TextureName(1), std::string(256, 'T')); // a full field is taken whole
}

TEST(FtlReader, GroupAndSelectionIndexLists) {
    T3DObject m;
    load(m, BuildFtl(smallModel()));
    ASSERT_EQ(m.GroupCount(), 3);
    EXPECT_EQ(m.FGroups[0].Indices, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(m.FGroups[0].Origin, 1);
    EXPECT_TRUE(m.FGroups[1].Indices.empty()); // consumes no bytes of the lists
    EXPECT_EQ(m.FGroups[2].Indices, (std::vector<int32_t>{3}));
    ASSERT_EQ(m.ActionCount(), 2);
    EXPECT_EQ(m.FActions[1].Vertex, 3);
    ASSERT_EQ(m.SelectionCount(), 2);
    EXPECT_EQ(m.FSelections[0].Indices, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(m.FSelections[1].Indices, (std::vector<int32_t>{0}));
    EXPECT_EQ(FieldName(m.FSelections[1].Name, 64), "HEAD");
}

TEST(FtlReader, TruncatedFilesReadAsZeros) {
    const std::string full = BuildFtl(smallModel());
    const size_t vertices = FtlHeaderAt + FtlHeaderSize;
    const size_t faces = vertices + 4 * FtlVertexSize;
    // Cut points and the counts that remain: vertices, faces, textures.
    struct Case {
        size_t cut;
        int v, f, t;
    };
    // A record that has begun counts as one. 40 bytes of vertices are less than one 56-byte
    // record, yet give 1 vertex; a whole face and 20 bytes of the next give 2 faces.
    const Case cases[] = {
        {0, 0, 0, 0},
        {3, 0, 0, 0},
        {FtlHeaderAt + 10, 0, 0, 0},
        {vertices, 0, 0, 0},
        {vertices + 40, 1, 0, 0},
        {faces, 4, 0, 0},
        {faces + FtlFaceSize + 20, 4, 2, 0},
        {full.size() - 3, 4, 2, 2},
    };
    for (const Case& c : cases) {
        T3DObject m;
        EXPECT_NO_THROW(load(m, full.substr(0, c.cut))) << c.cut;
        EXPECT_TRUE(m.FLoaded) << c.cut;
        EXPECT_EQ(m.VertexCount(), c.v) << c.cut;
        EXPECT_EQ(m.FVertices.size(), size_t(c.v)) << c.cut;
        EXPECT_EQ(m.FaceCount(), c.f) << c.cut;
        EXPECT_EQ(m.TextureCount(), c.t) << c.cut;
        // Each cut is told, with the bytes there.
        const std::string told = c.cut < 3 ? "not a model"
                                           : "it is cut short: it holds " + std::to_string(c.cut) +
                                                 " bytes, and its records call for at least ";
        EXPECT_NE(m.FReadFault.find(told), std::string::npos) << c.cut << ": " << m.FReadFault;
        // Preparing must also cope with what a cut file leaves, including no vertices.
        m.PrepareMesh();
        EXPECT_EQ(m.FWorkVertices.size(), m.FVertices.size());
    }
    T3DObject whole;
    load(whole, full);
    EXPECT_EQ(whole.FReadFault, "");
    // 600 bytes end well before the records do, so this load sets a message that Clear then has to
    // remove.
    load(whole, full.substr(0, 600));
    whole.Clear();
    EXPECT_EQ(whole.FReadFault, "") << "an empty model has nothing to say";
    // A vertex cut inside its position: what is missing reads as zero.
    T3DObject m;
    load(m, full.substr(0, vertices + 36));
    ASSERT_EQ(m.VertexCount(), 1);
    EXPECT_EQ(m.FVertices[0].Position.x, -128.0f);
    EXPECT_EQ(m.FVertices[0].Position.y, 0.0f);
    EXPECT_EQ(m.FVertices[0].Normal.z, 0.0f);
    // The last selection's list cut short.
    T3DObject s;
    // Two of the last index's four bytes are gone. They read as zero, so the list keeps its one
    // entry, and the message still asks for the full size.
    load(s, full.substr(0, full.size() - 2));
    ASSERT_EQ(s.SelectionCount(), 2);
    EXPECT_EQ(s.FSelections[1].Indices, (std::vector<int32_t>{0}));
    EXPECT_NE(s.FReadFault.find("at least " + std::to_string(full.size())), std::string::npos)
        << s.FReadFault;
}

TEST(FtlReader, HostileCountsAllocateNoMoreThanTheBytes) {
    const std::string base = BuildFtl(smallModel());
    // The largest value overflows 32 bits once multiplied by a record size, two are negative, and
    // 100000 is a believable count that would need 5,600,000 bytes for vertices alone.
    const int32_t values[] = {0x7FFFFFFF, -1, int32_t(0x80000000), 100000};
    for (int field = 0; field < 6; ++field)
        for (int32_t v : values) {
            std::string bytes = base;
            PatchInt32(bytes, FtlHeaderAt + size_t(field) * 4, v);
            T3DObject m;
            // Begun after the model is constructed, so that the room reserved for its batches is
            // not part of the measure.
            TAllocationWatch watch;
            try {
                load(m, bytes);
            } catch (const EFormatError&) {
                continue; // faces that now name missing vertices
            }
            const size_t cap = bytes.size();
            // Twice the file's size leaves room for a buffer that grows by doubling. The limits
            // below allow one record more than the bytes hold, since a partly present record is
            // kept whole.
            EXPECT_LE(watch.Largest(), 2 * cap) << field << " " << v;
            EXPECT_LE(m.FVertices.size() * 56, cap + 56);
            EXPECT_LE(m.FFaces.size() * 116, cap + 116);
            EXPECT_LE(m.FTextures.size() * 256, cap + 256);
            EXPECT_LE(m.FGroups.size() * 272, cap + 272);
            EXPECT_LE(m.FActions.size() * 268, cap + 268);
            EXPECT_LE(m.FSelections.size() * 72, cap + 72);
            EXPECT_GE(m.VertexCount(), 0);
            EXPECT_EQ(size_t(m.GroupCount()), m.FGroups.size());
            for (const TModelGroup& g : m.FGroups) {
                // The stored count is lowered to what was read, so loops over IndexCount stay
                // inside Indices.
                EXPECT_EQ(size_t(g.IndexCount), g.Indices.size());
                EXPECT_LE(g.Indices.size() * 4, cap + 4);
            }
        }
    // A group claiming a huge list.
    TFtlModel model = smallModel();
    std::string bytes = BuildFtl(model);
    const size_t groups =
        FtlHeaderAt + FtlHeaderSize + 4 * FtlVertexSize + 2 * FtlFaceSize + 2 * FtlTextureSize;
    // The index count lies 260 bytes into a group record. Times 4 bytes per index, this value
    // passes the 32-bit range.
    PatchInt32(bytes, groups + 260, 0x7FFFFFF0);
    T3DObject m;
    load(m, bytes);
    EXPECT_LE(m.FGroups[0].Indices.size() * 4, bytes.size());
    EXPECT_EQ(size_t(m.FGroups[0].IndexCount), m.FGroups[0].Indices.size());
}

TEST(FtlReader, FacesNamingMissingVerticesAreRefused) {
    TFtlModel model = smallModel();
    // 4 is the first index out of range, so a check that used "greater than" in place of "at
    // least" would let it through.
    model.Faces[1].Vertex[1] = 4; // the model has vertices 0 to 3
    T3DObject m;
    EXPECT_THROW(load(m, BuildFtl(model)), EFormatError);
    // A refused load leaves the model empty, not half filled.
    EXPECT_FALSE(m.FLoaded);
    EXPECT_TRUE(m.FFaces.empty());
    EXPECT_TRUE(m.FVertices.empty());
    // Indices of groups, selections and action points stay as the file has them.
    model = smallModel();
    model.Groups[0].Origin = 99;
    model.Groups[0].Indices = {0, 77};
    model.Actions[0].Vertex = -5;
    T3DObject k;
    // Loads without an error, so code that follows these indices has to check their range itself.
    load(k, BuildFtl(model));
    EXPECT_EQ(k.FGroups[0].Origin, 99);
    EXPECT_EQ(k.FActions[0].Vertex, -5);
}

TEST(FtlReader, LoadingAgainReplacesTheFirstModel) {
    TScriptObjBase host, guest;
    load(*guest.FObj, BuildFtl(smallModel()));
    guest.FObj->PrepareMesh();
    T3DObject& m = *host.FObj;
    load(m, BuildFtl(smallModel()));
    m.PrepareMesh();
    m.Compile();
    // The attachment links both models: loading into the host must empty its list and also release
    // the guest, whose own FAttached flag would otherwise stay set.
    ASSERT_TRUE(AttachModel(host, "HIT", guest, "HIT"));
    m.FMeshName = "X";
    TFtlModel second;
    second.Vertices = {{1, 2, 3}};
    load(m, BuildFtl(second), "B.FTL");
    EXPECT_EQ(m.VertexCount(), 1);
    EXPECT_EQ(m.FaceCount(), 0);
    EXPECT_TRUE(m.FGroups.empty());
    EXPECT_TRUE(m.FBatches.empty());
    EXPECT_TRUE(m.FAttachments.empty());
    // The working copy goes with the old mesh, so PrepareMesh has to be called again after a load.
    EXPECT_TRUE(m.FWorkVertices.empty());
    EXPECT_FALSE(guest.FObj->FAttached);
    EXPECT_EQ(m.FMeshName, "");
    EXPECT_EQ(m.FFileName, "B.FTL");
}

TEST(FtlReader, ClearKeepsTransformsAndModes) {
    T3DObject m;
    load(m, BuildFtl(smallModel()));
    m.PrepareMesh();
    m.FRenderMode = rmCompiled;
    m.FOpacity = 0.5f;
    m.SetScale(2);
    m.FAnimations = {"walk=walk.tea"};
    // Taken after SetScale, just before Clear. Its z is not zero, so a reset centre would show.
    const TVector3 center = m.FCenter;
    m.Clear();
    EXPECT_FALSE(m.FLoaded);
    EXPECT_TRUE(m.FVertices.empty());
    EXPECT_EQ(m.VertexCount(), 0);
    EXPECT_EQ(m.FRenderMode, rmCompiled);
    EXPECT_EQ(m.FOpacity, 0.5f);
    EXPECT_EQ(m.FScale, 2.0f);
    EXPECT_EQ(m.FAnimations.size(), 1u);
    EXPECT_EQ(m.FCenter, center);
    EXPECT_EQ(m.FFileName, "A\\M.FTL");
    // Without 3D data the identity and offsets stay until a model with data replaces them.
    TFtlModel none;
    none.No3DData = true;
    load(m, BuildFtl(none));
    m.Clear();
    EXPECT_EQ(m.FOffsets[0], -1);
}

TEST(FtlModel, CreateStartsEmpty) {
    T3DObject m;
    EXPECT_FALSE(m.FLoaded);
    EXPECT_EQ(m.FRenderMode, rmNone);
    EXPECT_EQ(m.FScale, 1.0f);
    EXPECT_FALSE(m.FScaled);
    EXPECT_EQ(m.FOpacity, 1.0f);
    EXPECT_EQ(m.FCurrentFrame, -1);
    EXPECT_TRUE(m.FLoadSounds);
    EXPECT_GE(m.FBatches.capacity(), 512u);
    // The model exists as soon as its owner does; other tests here load into FObj directly.
    TScriptObjBase s;
    EXPECT_EQ(s.FObj->FRenderMode, rmNone);
}

TEST(FtlModel, PrepareMeshScalesAndCentres) {
    T3DObject m;
    load(m, BuildFtl(smallModel()));
    m.PrepareMesh();
    // FVertices itself is scaled, by 1/128: -128 becomes -1 and 256 becomes 2.
    EXPECT_EQ(m.FVertices[0].Position.x, -1.0f);
    EXPECT_EQ(m.FVertices[1].Position.x, 1.0f);
    EXPECT_EQ(m.FVertices[3].Position.z, 2.0f);
    EXPECT_EQ(m.FCenter.x, 0.0f);
    EXPECT_EQ(m.FCenter.y, 0.0f); // y from -0.5 to 0.5
    // The middle of the extent, not the mean of the vertices: z runs from 0 to 2, which gives 1,
    // while the mean of 0, 0, 0 and 2 would be 0.5.
    EXPECT_EQ(m.FCenter.z, 1.0f);
    ASSERT_EQ(m.FWorkVertices.size(), 4u);
    // The copy is made after scaling, so both hold the same scaled values.
    EXPECT_EQ(std::memcmp(m.FWorkVertices.data(), m.FVertices.data(), 4 * 56), 0);
    // Without vertices nothing changes.
    T3DObject e;
    // Set before the load, so this shows that neither loading nor preparing an empty model touches
    // the centre.
    e.FCenter = {7, 8, 9};
    TFtlModel empty;
    load(e, BuildFtl(empty));
    e.PrepareMesh();
    EXPECT_EQ(e.FCenter, (TVector3{7, 8, 9}));
}

TEST(FtlModel, NameLookupsTakeTheLastMatch) {
    T3DObject m;
    load(m, BuildFtl(smallModel()));
    EXPECT_EQ(m.GetAction("HIT").Vertex, 3);  // both match once upper-cased: the last wins
    EXPECT_EQ(m.FindAction("HIT"), 0);        // the first
    EXPECT_EQ(m.FindAction("hit"), -1);       // callers pass upper case
    // An unknown name gives the first record, not an error. Callers that must know whether the
    // name exists need FindAction and its -1.
    EXPECT_EQ(m.GetAction("NONE").Vertex, 2); // record 0
    EXPECT_EQ(m.GetSelection("HEAD").Indices, (std::vector<int32_t>{0}));
    EXPECT_EQ(m.GetSelection("X").Indices, (std::vector<int32_t>{2, 3}));
    T3DObject e;
    EXPECT_EQ(e.GetAction("HIT").Vertex, 0); // a zeroed record without action points
    EXPECT_TRUE(e.GetSelection("HEAD").Indices.empty());
}

} // namespace
