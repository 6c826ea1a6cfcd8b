// Tweaks and texture replacement, through the TWEAK command on fixture models: the mapping of
// a head tweak, the parts each part name stands for, ICON, SKIN with its tilde names, a
// missing tweak file, the cache, and the consistency of the result.
#include "ScriptTree.h"

#include "tests/support/FtlFixture.h"

#include <cstring>

namespace {

const char* const Tex = "GRAPH\\OBJ3D\\TEXTURES\\";

// A body: head 0, 1; joint 2 (head and chest); chest 3, 4; joint 5 (chest and legs); legs
// 6, 7. An attachment point on head vertex 0.
TFtlModel body() {
    TFtlModel m;
    m.Vertices = {{0, -210, 0},  {10, -200, 0}, {0, -100, 0}, {20, -60, 0},
                  {-20, -60, 0}, {0, 0, 0},     {10, 60, 0},  {-10, 60, 0}};
    m.Textures = {std::string(Tex) + "head.bmp", std::string(Tex) + "chest.jpg",
                  std::string(Tex) + "legs.bmp"};
    m.Faces = {{{0, 1, 2}, 0}, {{2, 3, 4}, 1}, {{3, 4, 5}, 1}, {{5, 6, 7}, 2}, {{1, 2, 3}, 0}};
    m.Selections = {{"head", {0, 1, 2}}, {"chest", {2, 3, 4, 5}}, {"leggings", {5, 6, 7}}};
    m.Groups = {{"head", 0, {0, 1}}, {"chest", 3, {2, 3, 4}}, {"legs", 6, {5, 6, 7}}};
    m.Actions = {{"head2chest", 2}, {"chest2leggings", 5}, {"primary_attach", 0}};
    return m;
}

// A helmet: two head vertices and its own joint, 10 units right and 50 lower than the body's.
TFtlModel helmet() {
    TFtlModel m;
    m.Vertices = {{10, -190, 5}, {20, -170, 5}, {10, -50, 0}};
    m.Textures = {std::string(Tex) + "helmet.bmp"};
    m.Faces = {{{0, 1, 2}, 0}};
    m.Selections = {{"HEAD", {0, 1, 2}}};
    m.Groups = {{"HEAD", 0, {0, 1}}};
    m.Actions = {{"HEAD2CHEST", 2}, {"primary_attach", 1}};
    return m;
}

class TweakTest : public ScriptTreeTest {
protected:
    void SetUp() override {
        ScriptTreeTest::SetUp();
        FModel = ModelNodeReader;
        FTweak = TweakNodeReader;
        auto serve = [this](TMemoryStream& s, TTreeNode* n) {
            ++ModelReads[n];
            s.Clear();
            s.WriteString(Bytes.at(n));
            s.SetPosition(0);
        };
        ModelNodeReader = serve;
        TweakNodeReader = serve;
        Add("GAME\\M\\M.ftl", BuildFtl(body()));
        Helmet = Add("GAME\\M\\TWEAKS\\HELMET.FTL", BuildFtl(helmet()));
    }
    void TearDown() override {
        ModelNodeReader = FModel;
        TweakNodeReader = FTweak;
        ScriptTreeTest::TearDown();
    }
    // Runs Lines inside ON INIT of the script M\M.asl, whose model is GAME\M\M.ftl.
    void RunInit(const std::string& Lines) {
        std::string text = "ON INIT {\r\n" + Lines + "\r\n}\r\n";
        Script.LoadScript(Add("M\\M.asl", text), nullptr, false, false);
        Script.LoadMesh();
        Script.Run(-1, false);
    }
    std::vector<std::string> Textures() const {
        std::vector<std::string> r;
        for (int i = 0; i < Script.FObj->TextureCount(); ++i)
            r.push_back(Script.FObj->TextureName(i));
        return r;
    }
    void ExpectConsistent() const {
        const T3DObject& m = *Script.FObj;
        EXPECT_EQ(m.FaceCount(), int(m.FFaces.size()));
        EXPECT_EQ(m.VertexCount(), int(m.FVertices.size()));
        EXPECT_EQ(m.TextureCount(), int(m.FTextures.size()));
        for (const TModelFace& f : m.FFaces) {
            for (uint16_t v : f.VertexIndex) EXPECT_LT(v, m.VertexCount());
            EXPECT_LT(f.TextureIndex, m.TextureCount());
        }
        for (const TModelGroup& g : m.FGroups) {
            EXPECT_LT(g.Origin, m.VertexCount());
            for (int32_t v : g.Indices) EXPECT_LT(v, m.VertexCount());
        }
        for (const TActionPoint& a : m.FActions) EXPECT_LT(a.Vertex, m.VertexCount());
    }
    std::map<TTreeNode*, int> ModelReads;
    TTreeNode* Helmet = nullptr;
    TNodeReader FModel;
    std::function<void(TMemoryStream&, TTreeNode*)> FTweak;
};

TEST_F(TweakTest, HeadMapping) {
    RunInit("TWEAK HEAD HELMET");
    const T3DObject& m = *Script.FObj;
    ExpectConsistent();
    // Kept 2..7 -> 0..5, helmet 0..2 -> 6..8, the attachment point's vertex 9, and the head
    // group's old origin appended as 10.
    ASSERT_EQ(m.VertexCount(), 11);
    EXPECT_FLOAT_EQ(m.FVertices[0].Position.y, -100 * WorldScale);
    // The helmet moved so that its joint lies on the body's: by (-10, -50, 0).
    EXPECT_FLOAT_EQ(m.FVertices[6].Position.x, 0);
    EXPECT_FLOAT_EQ(m.FVertices[6].Position.y, -240 * WorldScale);
    EXPECT_FLOAT_EQ(m.FVertices[8].Position.y, -100 * WorldScale);
    EXPECT_FLOAT_EQ(m.FVertices[9].Position.y, -220 * WorldScale);
    EXPECT_FLOAT_EQ(m.FVertices[10].Position.y, -210 * WorldScale);
    // Faces touching the removed head go; the chest, legs and helmet faces stay.
    ASSERT_EQ(m.FaceCount(), 4);
    auto face = [&](int i) {
        const TModelFace& f = m.FFaces[size_t(i)];
        return std::vector<int>{f.VertexIndex[0], f.VertexIndex[1], f.VertexIndex[2],
                                f.TextureIndex};
    };
    EXPECT_EQ(face(0), (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(face(1), (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(face(2), (std::vector<int>{3, 4, 5, 1}));
    EXPECT_EQ(face(3), (std::vector<int>{6, 9, 8, 2}));
    // Unused HEAD gone; every name upper case with ".BMP", the JPEG one too.
    EXPECT_EQ(Textures(), (std::vector<std::string>{std::string(Tex) + "CHEST.BMP",
                                                    std::string(Tex) + "LEGS.BMP",
                                                    std::string(Tex) + "HELMET.BMP"}));
    EXPECT_EQ(m.FGroups[0].Indices, (std::vector<int32_t>{6, 9}));
    EXPECT_EQ(m.FGroups[0].Origin, 10);
    EXPECT_EQ(m.FGroups[1].Indices, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(m.FGroups[1].Origin, 1);
    EXPECT_EQ(m.FSelections[0].Indices, (std::vector<int32_t>{0, 6, 9, 8}));
    EXPECT_EQ(m.FSelections[1].Indices, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(m.FActions[0].Vertex, 0);
    EXPECT_EQ(m.FActions[1].Vertex, 3);
    EXPECT_EQ(m.FActions[2].Vertex, 9);
    EXPECT_EQ(m.FWorkVertices.size(), 11u);
}

// Names the tweak model gives twice, in any case: its last group, selection and action
// point of the name count.
TEST_F(TweakTest, TheTweaksLastRecordOfANameCounts) {
    TFtlModel twice = helmet();
    twice.Groups = {{"HEAD", 0, {0}}, {"head", 1, {0, 1}}};
    twice.Actions = {{"HEAD2CHEST", 2}, {"primary_attach", 0}, {"PRIMARY_ATTACH", 1}};
    twice.Selections = {{"HEAD", {0}}, {"Head", {0, 1, 2}}};
    Add("GAME\\M\\TWEAKS\\TWICE.FTL", BuildFtl(twice));
    RunInit("TWEAK HEAD TWICE");
    ExpectConsistent();
    const T3DObject& m = *Script.FObj;
    // The last HEAD selection (0, 1, 2) and group (0, 1) are added; the last attachment
    // point's vertex (helmet 1, moved by -50) is appended and takes vertex 1's place.
    ASSERT_EQ(m.VertexCount(), 11);
    EXPECT_EQ(m.FGroups[0].Indices, (std::vector<int32_t>{6, 9}));
    EXPECT_EQ(m.FSelections[0].Indices, (std::vector<int32_t>{0, 6, 9, 8}));
    EXPECT_EQ(m.FActions[2].Vertex, 9);
    EXPECT_FLOAT_EQ(m.FVertices[9].Position.y, -220 * WorldScale);
}

TEST_F(TweakTest, LowerCasePartIsASelectionName) {
    Script.LoadScript(Add("M\\M.asl", "ON INIT {\r\n}\r\n"), nullptr, false, false);
    ASSERT_TRUE(Script.LoadMesh());
    Script.FObj->Tweak("head", "HELMET", &Tree, nullptr);
    ExpectConsistent();
    // No move: the helmet's joint copied over the body's (vertex 2 stays, renumbered 0).
    EXPECT_FLOAT_EQ(Script.FObj->FVertices[0].Position.x, 10 * WorldScale);
    EXPECT_FLOAT_EQ(Script.FObj->FVertices[0].Position.y, -50 * WorldScale);
}

// Leggings: the boots' leg joint (vertex 2) lies 5 right and 20 lower than the body's, their
// head joint (3) only 10 lower than the body's. Vertex 1 lands on the legs group's origin.
TFtlModel boots() {
    TFtlModel m;
    m.Vertices = {{5, 10, 0}, {15, 80, 0}, {5, 20, 0}, {0, -90, 0}};
    m.Textures = {std::string(Tex) + "boots.bmp"};
    m.Faces = {{{0, 1, 2}, 0}};
    m.Selections = {{"LEGGINGS", {0, 1, 2}}};
    m.Actions = {{"HEAD2CHEST", 3}, {"CHEST2LEGGINGS", 2}};
    return m;
}

TEST_F(TweakTest, LeggingsAlignOnTheLegJointAndReuseAVertexAtTheOldOrigin) {
    Add("GAME\\M\\TWEAKS\\BOOTS.FTL", BuildFtl(boots()));
    RunInit("TWEAK LEGS BOOTS");
    const T3DObject& m = *Script.FObj;
    ExpectConsistent();
    // Kept 0..5 (the legs' joint 5 is shared with the chest), the boots 0..2 -> 6..8, moved
    // by (-5, -20, 0).
    ASSERT_EQ(m.VertexCount(), 9);
    auto at = [&](int i) {
        const TVector3& p = m.FVertices[size_t(i)].Position;
        return std::vector<float>{p.x / WorldScale, p.y / WorldScale, p.z / WorldScale};
    };
    EXPECT_EQ(at(6), (std::vector<float>{0, -10, 0}));
    EXPECT_EQ(at(7), (std::vector<float>{10, 60, 0}));
    EXPECT_EQ(at(8), (std::vector<float>{0, 0, 0}));
    // The legs group lost its origin (6) and has no match in the boots: the first vertex at
    // the old origin's place serves, and nothing is appended.
    EXPECT_EQ(m.FGroups[2].Indices, (std::vector<int32_t>{5}));
    EXPECT_EQ(m.FGroups[2].Origin, 7);
}

struct TPartCase {
    const char* Line;
    int Reads;         // tweak file reads: one per Tweak call
    const char* After; // a variable the rest of the line set, or ""
};

const TPartCase PartCases[] = {
    {"TWEAK ALL HELMET", 3, ""},           {"TWEAK UP_LO HELMET", 2, ""},
    {"TWEAK UPPER HELMET", 2, ""},         {"TWEAK LOWER HELMET", 2, ""},
    {"TWEAK LEGS HELMET", 1, ""},          {"TWEAK TORSO HELMET", 1, ""},
    {"TWEAK HEAD HELMET", 1, ""},          {"TWEAK ICON X Y SET #A 1", 0, "#A"},
    {"TWEAK HEAD NONE SET #A 1", 0, "#A"},
};

class TweakParts : public TweakTest, public ::testing::WithParamInterface<TPartCase> {};

TEST_P(TweakParts, Calls) {
    RunInit(GetParam().Line);
    EXPECT_EQ(ModelReads[Helmet], GetParam().Reads);
    if (*GetParam().After) {
        EXPECT_EQ(Script.GetVariable(GetParam().After), "1");
    }
    ExpectConsistent();
}

INSTANTIATE_TEST_SUITE_P(Parts, TweakParts, ::testing::ValuesIn(PartCases));

TEST_F(TweakTest, MissingTweakLeavesTheModelAsItWas) {
    Script.LoadScript(Add("M\\M.asl", "ON INIT {\r\n}\r\n"), nullptr, false, false);
    ASSERT_TRUE(Script.LoadMesh());
    const T3DObject& m = *Script.FObj;
    const auto vertices = m.FVertices;
    const auto faces = m.FFaces;
    const auto textures = m.FTextures;
    Script.FObj->Tweak("HEAD", "NONE", &Tree, nullptr);
    ASSERT_EQ(m.FVertices.size(), vertices.size());
    EXPECT_EQ(
        std::memcmp(m.FVertices.data(), vertices.data(), vertices.size() * sizeof vertices[0]), 0);
    EXPECT_EQ(std::memcmp(m.FFaces.data(), faces.data(), faces.size() * sizeof faces[0]), 0);
    EXPECT_EQ(
        std::memcmp(m.FTextures.data(), textures.data(), textures.size() * sizeof textures[0]), 0);
}

TEST_F(TweakTest, CacheReadsTheArchiveOnce) {
    Script.LoadScript(Add("M\\M.asl", "ON INIT {\r\n}\r\n"), nullptr, false, false);
    ASSERT_TRUE(Script.LoadMesh());
    TModelCache cache;
    Script.FObj->Tweak("HEAD", "HELMET", &Tree, &cache);
    Script.FObj->Tweak("HEAD", "helmet.ftl", &Tree, &cache);
    EXPECT_EQ(ModelReads[Helmet], 1);
    EXPECT_EQ(cache.Count(), 1u);
}

struct TSkinCase {
    const char* Lines;
    const char* Texture0; // the body's first texture afterwards
};

const TSkinCase SkinCases[] = {
    {"SET \xA7LEVEL 2\r\n TWEAK SKIN HEAD HEAD~\xA7LEVEL~", "GRAPH\\obj3d\\textures\\HEAD2.bmp"},
    {"TWEAK SKIN HEAD HEAD~\xA7LEVEL~", "GRAPH\\obj3d\\textures\\HEAD0.bmp"},
    {"SET \xA3X 1\r\n SET \xA3Y Z\r\n TWEAK SKIN HEAD B~\xA3X~C~\xA3Y~",
     "GRAPH\\obj3d\\textures\\B1CZ.bmp"},
    {"TWEAK SKIN HEAD A~\xA3X", "GRAPH\\obj3d\\textures\\A.bmp"},
    {"TWEAK SKIN HEAD A~PLAIN~", "GRAPH\\obj3d\\textures\\APLAIN.bmp"},
    {"TWEAK SKIN CHEST NEW", "GRAPH\\OBJ3D\\TEXTURES\\head.bmp"},
};

class TweakSkin : public TweakTest, public ::testing::WithParamInterface<TSkinCase> {};

TEST_P(TweakSkin, Replaces) {
    RunInit(GetParam().Lines);
    EXPECT_EQ(Script.FObj->TextureName(0), GetParam().Texture0);
}

INSTANTIATE_TEST_SUITE_P(Skins, TweakSkin, ::testing::ValuesIn(SkinCases));

TEST_F(TweakTest, ReplaceTextureMatchesUpperCaseOnly) {
    Script.LoadScript(Add("M\\M.asl", "ON INIT {\r\n}\r\n"), nullptr, false, false);
    ASSERT_TRUE(Script.LoadMesh());
    T3DObject& m = *Script.FObj;
    std::strcpy(m.FTextures[2].Name, "GRAPH\\OBJ3D\\TEXTURES\\HEAD.TGA");
    m.ReplaceTexture("head", "X", &Tree);
    EXPECT_EQ(m.TextureName(0), std::string(Tex) + "head.bmp");
    m.ReplaceTexture("HEAD", "X", &Tree);
    EXPECT_EQ(m.TextureName(0), "GRAPH\\obj3d\\textures\\X.bmp");
    EXPECT_EQ(m.TextureName(2), "GRAPH\\obj3d\\textures\\X.bmp");
    EXPECT_EQ(m.TextureName(1), std::string(Tex) + "chest.jpg");
}

// ---- the other model commands ----

// Each model command on a model not yet loaded (a run whose first event is there loads none
// by itself), with a further command after it on the same line.
struct TModelLineCase {
    const char* Line;
    bool Loads; // the command loads the model first
};

const TModelLineCase ModelLineCases[] = {
    {"USEMESH M", true},
    {"SETSCALE 150", true},
    {"SETTRANSPARENCY 40", true},
    {"TWEAK SKIN HEAD X", false},
    {"TWEAK HEAD HELMET", false},
    {"LOADANIM WAIT A", false},
    {"ATTACH X HOOK SELF HOOK", false},
    {"SET #B 1", false},
};

class TweakModelLines : public TweakTest, public ::testing::WithParamInterface<TModelLineCase> {};

TEST_P(TweakModelLines, LoadAndGoOn) {
    const TModelLineCase& c = GetParam();
    const std::string text = std::string("ON LOAD {\r\n ") + c.Line + " SET #A 1\r\n}\r\n";
    Script.LoadScript(Add("M\\M.asl", text), nullptr, false, false);
    ASSERT_FALSE(Script.FObj->FLoaded);
    EXPECT_TRUE(Script.Run(-1, true));
    EXPECT_EQ(Script.FObj->FLoaded, c.Loads);
    EXPECT_EQ(Script.GetVariable("#A"), "1");
}

INSTANTIATE_TEST_SUITE_P(Commands, TweakModelLines, ::testing::ValuesIn(ModelLineCases));

TEST_F(TweakTest, ScaleTransparencyMeshAndAnimations) {
    Add("GAME\\M\\SUB\\OTHER.ftl", BuildFtl(helmet()));
    RunInit("SETSCALE 200\r\n SETSCALE 50\r\n SETTRANSPARENCY 40\r\n LOADANIM WAIT \"a.tea\"\r\n");
    const T3DObject& m = *Script.FObj;
    EXPECT_FLOAT_EQ(m.FScale, 0.5f);
    EXPECT_FLOAT_EQ(m.FOpacity, 0.4f);
    EXPECT_EQ(m.AnimationFile("WAIT"), "A.TEA");
    // The second scale is applied to the file size, not on top of the first: the lowest point
    // stays, the top comes half way down (from -210 to -105 file units above 60).
    float top = 1e9f;
    for (const TModelVertex& v : m.FVertices) top = std::min(top, v.Position.y);
    EXPECT_NEAR(top, (60 - 270 * 0.5f) * WorldScale, 1e-5);

    RunInit("SETSCALE 0\r\n SETSCALE 200\r\n");
    top = 1e9f;
    for (const TModelVertex& v : m.FVertices) top = std::min(top, v.Position.y);
    EXPECT_NEAR(top, (60 - 270 * 2.0f) * WorldScale, 1e-5);

    RunInit("SETSCALE \"150\"\r\n SET #A 1");
    EXPECT_EQ(Script.GetVariable("#A"), ""); // a quoted number does not convert

    RunInit("USEMESH \"SUB\\\\OTHER.TEO\"");
    EXPECT_EQ(m.VertexCount(), 3);
    EXPECT_EQ(m.FFileName, "GAME\\M\\SUB\\OTHER.ftl");
}

// ---- the work a silent run may do ----

// ON LOAD tweaks the head for ever, counting its passes in #N; ON INIT follows.
const char* const TweakLoop = "ON LOAD {\r\n >>L\r\n INC #N 1\r\n TWEAK HEAD HELMET\r\n"
                              " GOTO L\r\n}\r\nON INIT {\r\n SET #I 1\r\n}\r\n";

// Each tweak adds vertices, so the loop's work grows with every pass: the run's work bound
// ends the event long before the line budget would (4 lines a pass), the tweaks done stay,
// and the rest of the run's events end at their first line. Another run does it again.
TEST_F(TweakTest, ATweakLoopEndsAtTheRunsWorkBound) {
    Script.LoadScript(Add("M\\M.asl", TweakLoop), nullptr, false, false);
    ASSERT_TRUE(Script.LoadMesh());
    EXPECT_TRUE(Script.Run(-1, false));
    const int passes = std::stoi(Script.GetVariable("#N"));
    EXPECT_GT(passes, 100);
    EXPECT_LT(passes, SilentRunBudget / 4);
    EXPECT_EQ(Script.GetVariable("#I"), "");
    EXPECT_EQ(Script.FCurLine, -1);
    EXPECT_GT(Script.FObj->VertexCount(), int(body().Vertices.size()) + passes / 2);
    ExpectConsistent();

    EXPECT_TRUE(Script.Run(-1, false));
    EXPECT_EQ(Script.GetVariable("#N"), std::to_string(passes));
}

// The Script page's animated run is not bounded by it: the same loop goes on past that
// point until it is paused.
TEST_F(TweakTest, AnAnimatedRunGoesOnPastTheWorkBound) {
    Script.LoadScript(Add("M\\M.asl", TweakLoop), nullptr, false, false);
    ASSERT_TRUE(Script.LoadMesh());
    Script.Run(-1, false);
    const int silent = std::stoi(Script.GetVariable("#N"));
    const std::function<void()> saved = ScriptEventPump;
    const int pausedAt = silent + 200;
    ScriptEventPump = [&] {
        if (Script.GetVariable("#N") == std::to_string(pausedAt)) Script.PauseExecution();
    };
    EXPECT_TRUE(Script.Run(-1, true));
    ScriptEventPump = saved;
    EXPECT_EQ(Script.GetVariable("#N"), std::to_string(pausedAt));
    EXPECT_EQ(Script.FCurLine, -1);
}

} // namespace
