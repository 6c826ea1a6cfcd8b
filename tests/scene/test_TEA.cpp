/*
 * Builds animation files in memory and checks how they are read, found by name, played on a model
 * and heard. A TTeaFixture goes through BuildTea to bytes, and read() hands those to LoadTEA; the
 * resulting animation is given to a T3DObject, whose Animate poses FWorkVertices. A model must
 * have gone through LoadFTL and PrepareMesh, and have its animation and SetAnimating(true), before
 * Animate has a pose to give. TeaSound, AnimationNodeReader and PathIndex are program-wide state,
 * so the fakes and fixtures that replace or fill them put them back when they end.
 */
#include "scene/u_TEA.h"

#include "archive/u_PakTree.h"
#include "scene/u_FTL.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/FtlFixture.h"
#include "tests/support/TeaFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace {

// The position is set back to 0 because writing leaves it behind the last byte, where a reader
// would find nothing.
TMemoryStream streamOf(const std::string& Bytes) {
    TMemoryStream s;
    s.WriteString(Bytes);
    s.SetPosition(0);
    return s;
}

// Sounds are off unless a test asks for them, so that most tests need no fake sound library.
std::unique_ptr<TTEA_Animation> read(const std::string& Bytes, bool Sounds = false) {
    return LoadTEA(streamOf(Bytes), Sounds);
}

// Records what key frames ask of the sound library.
struct TFakeSound : ITeaSound {
    // Installs itself in the global TeaSound and remembers its predecessor, which the destructor
    // puts back. Fakes may therefore nest, provided they are destroyed in the reverse order of
    // their creation.
    TFakeSound() : FSaved(TeaSound) { TeaSound = this; }
    ~TFakeSound() override { TeaSound = FSaved; }
    // The sample is copied by its length, not up to a zero byte, so a test can compare exactly
    // what the reader passed on.
    TTeaSample Load(const void* Data, size_t Size) override {
        Loaded.emplace_back(static_cast<const char*>(Data), Size);
        return &Loaded; // any non-null handle
    }
    // Channel -1 asks for a free channel, and the answer is then 5. A later call with 5 shows that
    // the key frame kept the channel it was given.
    int Play(int Channel, TTeaSample) override {
        Plays.push_back(Channel);
        Playing = true;
        return Channel == -1 ? 5 : Channel;
    }
    // One flag serves every channel. A test sets it to false to act out a sound that has ended.
    bool IsPlaying(int) override { return Playing; }
    void StopAll() override { ++Stops; }
    void Free(TTeaSample) override { ++Frees; }
    std::vector<std::string> Loaded;
    std::vector<int> Plays;
    bool Playing = false;
    int Stops = 0, Frees = 0;
    ITeaSound* FSaved;
};

void expectNear(const TVector3& a, const TVector3& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-5) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5) << what;
}

// Only the frame number is set; the rest keeps the fixture's defaults, so each test spells out
// just the blocks it is about.
TTeaFixtureKeyFrame keyAt(int32_t Frame) {
    TTeaFixtureKeyFrame k;
    k.Frame = Frame;
    return k;
}

// ---- reader ----

struct TLayoutCase {
    int32_t Version;
    int32_t MoveField; // -1: 1 when HasMove
    bool HasMove, HasOrientation, HasMorph, HasSample;
};

class TeaLayout : public ::testing::TestWithParam<TLayoutCase> {};

// Writes two key frames with the chosen blocks and checks each field after reading. A block that
// is read at the wrong length or skipped wrongly shifts all that follows it, so the second key
// frame and the groups behind the optional blocks would come out wrong too.
TEST_P(TeaLayout, EveryBlockLandsInItsField) {
    const TLayoutCase c = GetParam();
    TTeaFixture tea;
    tea.Version = c.Version;
    tea.FrameCount = 30;
    tea.GroupCount = 2;
    for (int i = 0; i < 2; ++i) {
        // The key frames lie at 3 and 13, and several values differ by i, so a reader that mixed
        // up the two would be noticed.
        TTeaFixtureKeyFrame k = keyAt(10 * i + 3);
        k.HasMove = c.HasMove;
        k.MoveField = c.MoveField;
        k.Move[0] = 1.5f + float(i), k.Move[2] = -4;
        k.HasOrientation = c.HasOrientation;
        k.HasMorph = c.HasMorph;
        k.HasSample = c.HasSample;
        k.Sample = "RIFF-ish sound bytes";
        k.Groups.resize(2);
        // The file stores a rotation with w first: index 0 is w, 1 is x, 2 is y and 3 is z. This
        // value must therefore come back as Rotation.y.
        k.Groups[1].Rotation[2] = 0.5f + float(i);
        k.Groups[1].Translate[0] = 64;
        k.Groups[1].Zoom[2] = 0.25f;
        tea.KeyFrames.push_back(k);
    }
    const std::string bytes = BuildTea(tea);
    const auto a = read(bytes);
    ASSERT_EQ(a->FKeyFrames.size(), 2u);
    // The header is compared byte for byte, which holds only while TTeaHeader has the layout of
    // the file, without padding.
    EXPECT_EQ(std::memcmp(&a->FHeader, bytes.data(), sizeof(TTeaHeader)), 0);
    for (int i = 0; i < 2; ++i) {
        const TTeaKeyFrame& k = *a->FKeyFrames[size_t(i)];
        // Only the low byte of the field decides whether there is a move. 256 is 0x100 with low
        // byte 0, so no move is expected; 0x101 has low byte 1, so there is one. FHasMove still
        // keeps the whole number.
        const bool move = c.MoveField == -1 ? c.HasMove : (c.MoveField & 0xFF) != 0;
        EXPECT_EQ(k.FFrame, 10 * i + 3);
        EXPECT_EQ(k.FValues[0], 7);
        EXPECT_EQ(k.FValues[1], 8);
        EXPECT_EQ(k.FValues[2], 9);
        EXPECT_EQ(k.FLastValue, 10);
        EXPECT_EQ(k.FHasMove, c.MoveField == -1 ? int32_t(c.HasMove) : c.MoveField);
        EXPECT_EQ(k.FMove.x, move ? 1.5f + float(i) : 0.0f);
        EXPECT_EQ(k.FMove.z, move ? -4.0f : 0.0f);
        EXPECT_EQ(k.FOrientation[0], c.HasOrientation ? 'o' : 0);
        EXPECT_EQ(k.FMorph[15], c.HasMorph ? 'm' : 0);
        ASSERT_EQ(k.FGroupKeys.size(), 2u);
        // Group 0 was left at its defaults, which read back as the rotation that turns nothing.
        EXPECT_EQ(k.FGroupKeys[0].Rotation.w, 1.0f);
        EXPECT_EQ(k.FGroupKeys[1].Rotation.y, 0.5f + float(i));
        EXPECT_EQ(k.FGroupKeys[1].Translate.x, 64.0f);
        EXPECT_EQ(k.FGroupKeys[1].Zoom.z, 0.25f);
        EXPECT_EQ(k.FSample, nullptr); // sounds not asked for
        EXPECT_EQ(k.FChannel, -1);
    }
}

// Both versions run without optional blocks and with all of them. The last two cases write a raw
// move field whose low byte and full value disagree or exceed 1.
INSTANTIATE_TEST_SUITE_P(Blocks, TeaLayout,
                         ::testing::Values(TLayoutCase{2014, -1, false, false, false, false},
                                           TLayoutCase{2014, -1, true, true, true, true},
                                           TLayoutCase{2015, -1, false, false, false, false},
                                           TLayoutCase{2015, -1, true, true, true, true},
                                           TLayoutCase{2014, 256, true, false, false, false},
                                           TLayoutCase{2015, 0x101, true, false, true, false}));

TEST(TeaReader, VersionSelectsRecordLength) {
    for (int32_t version : {2014, 2015}) {
        TTeaFixture tea;
        tea.Version = version;
        tea.KeyFrames = {keyAt(0)};
        const size_t record = version < 2015 ? TeaFixtureShortRecord : TeaFixtureLongRecord;
        // Checks the fixture itself, so that the read below is known to get the record length
        // meant for this version: short below 2015, long from there on.
        EXPECT_EQ(BuildTea(tea).size(), TeaFixtureHeaderSize + record + 8);
        EXPECT_EQ(read(BuildTea(tea))->FKeyFrames.size(), 1u) << version;
    }
}

// Cuts the file at each length from 0 to one byte short of the whole. The second key frame has a
// move and a sample, so that cuts also fall inside the optional blocks, and no cut may pass as a
// shorter but valid file.
TEST(TeaReader, EveryCutRaises) {
    TTeaFixture tea;
    tea.GroupCount = 1;
    tea.KeyFrames = {keyAt(0), keyAt(5)};
    tea.KeyFrames[1].HasMove = tea.KeyFrames[1].HasSample = true;
    tea.KeyFrames[1].Sample = "sound";
    const std::string bytes = BuildTea(tea);
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(read(bytes.substr(0, n)), EFormatError) << n;
}

// Overwrites one count at a time in an otherwise valid file. The reader must compare the count
// with the bytes that are left before it reserves memory for it.
TEST(TeaReader, HostileCountsAllocateNothingLarge) {
    struct Case {
        size_t at;
        int32_t value;
    };
    TTeaFixture tea;
    tea.GroupCount = 1;
    tea.KeyFrames = {keyAt(0)};
    tea.KeyFrames[0].HasSample = true;
    tea.KeyFrames[0].Sample = "abc";
    // Position of the sample's length in the first key frame. It is a sum over the blocks before
    // it, so it has to change whenever the fixture's layout or default version does.
    const size_t sampleSize = TeaFixtureHeaderSize + 32 + 52 + 4 + 256;
    // Each count is tried huge, negative and barely wrong. The last kind is the sharpest: 2 key
    // frames where the file has one, and a sample of 4 bytes where "abc" has 3.
    const Case cases[] = {
        {TeaFixtureKeyFrameCountAt, 0x7FFFFFFF},
        {TeaFixtureKeyFrameCountAt, -1},
        {TeaFixtureKeyFrameCountAt, 2},
        {TeaFixtureGroupCountAt, 0x7FFFFFFF},
        {TeaFixtureGroupCountAt, -5},
        {TeaFixtureGroupCountAt, 0x01000000},
        {sampleSize, 0x7FFFFFFF},
        {sampleSize, -2},
        {sampleSize, 4},
    };
    for (const Case& c : cases) {
        std::string bytes = BuildTea(tea);
        PatchInt32(bytes, c.at, c.value);
        // The watch starts after the file is built, so that the memory for the test's own bytes is
        // not counted.
        TAllocationWatch watch;
        EXPECT_THROW(read(bytes), EFormatError) << c.at << " " << c.value;
        EXPECT_LT(watch.Largest(), 4096u) << c.at << " " << c.value;
    }
}

// ---- the animation table and loading ----

TEST(TeaTable, NamesIgnoreCaseAndEmptyRemoves) {
    T3DObject m;
    m.SetAnimation("walk", "walk_a");
    m.SetAnimation("idle", "stand");
    // The entry is replaced where it stands: it takes the new spelling and the new file but stays
    // ahead of "idle".
    m.SetAnimation("WALK", "walk_b");
    EXPECT_EQ(m.FAnimations, (std::vector<std::string>{"WALK=walk_b", "idle=stand"}));
    EXPECT_EQ(m.AnimationFile("Walk"), "walk_b");
    EXPECT_EQ(m.AnimationNames(), (std::vector<std::string>{"WALK", "idle"}));
    // An empty file name removes the entry, whatever the case of the name. Asking for it
    // afterwards gives an empty string, not an error.
    m.SetAnimation("Walk", "");
    EXPECT_EQ(m.FAnimations, (std::vector<std::string>{"idle=stand"}));
    EXPECT_EQ(m.AnimationFile("walk"), "");
    m.ClearAnimations();
    EXPECT_TRUE(m.FAnimations.empty());
}

// Gives the tests an archive tree whose files exist only in the Bytes map. The replaced
// AnimationNodeReader looks up the contents by node, so no archive or disk is needed.
class TeaTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // PathIndex outlives a single test. It is reset here, after each added file and at the
        // end, so that no lookup is answered from an earlier state of the tree.
        PathIndex.Reset();
        FSaved = AnimationNodeReader;
        // The function holds a pointer to this fixture, so TearDown has to withdraw it before the
        // fixture is gone. Bytes.at throws for a node that was not made by add(), which exposes a
        // folder being read as a file.
        AnimationNodeReader = [this](TMemoryStream& s, TTreeNode* n) {
            s.Clear();
            s.WriteString(Bytes.at(n));
        };
    }
    void TearDown() override {
        AnimationNodeReader = FSaved;
        PathIndex.Reset();
    }
    void add(const std::string& Folder, const std::string& Name, int32_t Frames) {
        TTreeNode* parent = nullptr;
        // Walks down to the folder of animations and creates only the levels that do not exist
        // yet, so repeated calls share one branch of the tree.
        for (const char* part : {"GRAPH", "obj3d", "anims"}) {
            TTreeNode* found = nullptr;
            for (TTreeNode* n : parent ? parent->Children : Tree.Roots())
                if (n->Text == part) found = n;
            parent = found ? found : Tree.Add(parent, part);
        }
        TTreeNode* folder = nullptr;
        for (TTreeNode* n : parent->Children)
            if (n->Text == Folder) folder = n;
        if (!folder) folder = Tree.Add(parent, Folder);
        TTeaFixture tea;
        tea.FrameCount = Frames;
        tea.KeyFrames = {keyAt(0)};
        // A node with a TArxNode is a file; the folders above are added without one.
        Bytes[Tree.Add(folder, Name, std::make_unique<TArxNode>())] = BuildTea(tea);
        PathIndex.Reset();
    }
    TArxTree Tree;
    std::map<TTreeNode*, std::string> Bytes;
    TTeaNodeReader FSaved;
};

TEST_F(TeaTreeTest, FoldersInOrderAndAMissLeavesNoAnimation) {
    add("NPC", "walk.tea", 11);
    // FIX_Inter is searched before NPC although NPC was added first, so "walk" must give 22 frames
    // and not 11. The upper case name must match as well.
    add("FIX_Inter", "WALK.TEA", 22);
    add("NPC", "run.tea", 33);
    // A folder of the animation's name is no animation; a file of another extension listed
    // before the requested one is passed over.
    add("NPC", "sit.tea", 44);
    // Placed in the folder that is searched first, so the search has to pass over it and go on to
    // the file in NPC.
    Tree.Add(FindNodeExact(Tree, "GRAPH\\obj3d\\anims\\FIX_Inter"), "sit");
    add("FIX_Inter", "nod.teo", 1);
    add("FIX_Inter", "nod.tea", 55);
    struct Case {
        const char* file;
        int32_t frames; // 0: none
    };
    // "Run.xyz" finds run.tea: the extension asked for does not count, nor does the case. "fly"
    // follows a hit on the same model, which shows that a miss also drops the animation loaded
    // before.
    const Case cases[] = {{"walk", 22}, {"Run.xyz", 33}, {"fly", 0}, {"sit", 44}, {"nod", 55}};
    T3DObject m;
    for (const Case& c : cases) {
        m.LoadAnimation(c.file, Tree);
        if (!c.frames) {
            EXPECT_EQ(m.FAnimation, nullptr) << c.file;
            EXPECT_EQ(m.FKeyFrameCount, 0);
            continue;
        }
        ASSERT_NE(m.FAnimation, nullptr) << c.file;
        EXPECT_EQ(m.FAnimation->FrameCount(), c.frames);
        // The name is kept as it was asked for, extension included, and not as the archive spells
        // it.
        EXPECT_EQ(m.FAnimationFile, c.file);
        EXPECT_EQ(m.FKeyFrameCount, 1);
    }
    // A read failure reaches the caller and leaves no animation.
    m.LoadAnimation("walk", Tree);
    // Every file loses its last byte, so whichever one is found ends too early. The model had a
    // good animation just before, and the failed load must not leave it in place.
    for (auto& [node, bytes] : Bytes) bytes.resize(bytes.size() - 1);
    EXPECT_THROW(m.LoadAnimation("walk", Tree), EFormatError);
    EXPECT_EQ(m.FAnimation, nullptr);
}

// Plays the bundled sample animation on the bundled sample figure, which shows that the two files
// agree in their groups.
TEST(TeaSample, FigureAnimationFitsTheFigure) {
    std::string ftl, tea;
    for (const TSampleFile& f : SampleModels()) {
        if (f.Path.ends_with("SAMPLE_FIGURE.FTL")) ftl = f.Bytes;
        if (f.Path == "GRAPH\\obj3d\\anims\\NPC\\sample_figure_nod.tea") tea = f.Bytes;
    }
    ASSERT_FALSE(tea.empty());
    T3DObject m;
    TMemoryStream s = streamOf(ftl);
    LoadFTL(s, m, "SAMPLE_FIGURE.FTL");
    m.PrepareMesh();
    m.FAnimation = read(tea);
    EXPECT_EQ(m.FAnimation->GroupCount(), m.GroupCount());
    ASSERT_EQ(m.FAnimation->FKeyFrames.size(), 3u);
    // A copy, since Animate overwrites the work vertices and the moves below are measured from
    // here.
    const TArrayVertex rest = m.FWorkVertices;
    m.SetAnimating(true);
    m.Animate(24);
    // The chest moves straight down with the root; the head turns as well.
    for (int i : {0, 7}) {
        // Positive y points down, so a sinking root gives a positive difference.
        TVector3 d;
        VecSub(m.FWorkVertices[size_t(i)].Position, rest[size_t(i)].Position, d);
        expectNear(d, {0, 6 * WorldScale, 0}, "chest");
    }
    float turned = 0;
    // The root moves straight down and leaves z alone, so a change in z among the head's vertices
    // can come only from a turn.
    for (size_t i = 8; i < 16; ++i)
        turned = std::max(turned, std::fabs(m.FWorkVertices[i].Position.z - rest[i].Position.z));
    EXPECT_GT(turned, 0.01f);
}

// ---- playback ----

// Vertices 0 (group 0's origin), 1 and 2 (group 0), 3 (group 1, its own origin).
// Key frames at 0 (rest), 10 (90 degrees about z, 1 along x, root move 2 along z) and
// 20 (zoom 1: twice the size); 30 frames.
class TeaPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        TFtlModel model;
        // 128 file units make one world unit, so vertex 1 lies at (1, 0, 0) in the poses below.
        model.Vertices = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {0, 0, 128}};
        model.Groups = {{"arm", 0, {1, 2}}, {"leg", 3, {3}}};
        TMemoryStream s = streamOf(BuildFtl(model));
        LoadFTL(s, Model, "M.FTL");
        Model.PrepareMesh();
        // The fake sound library is a member and thus already installed here, which loading with
        // sounds relies on.
        Model.FAnimation = read(BuildTea(animation()), true);
        Model.SetAnimating(true);
    }
    static TTeaFixture animation() {
        TTeaFixture tea;
        tea.FrameCount = 30;
        tea.GroupCount = 1;
        tea.KeyFrames = {keyAt(0), keyAt(10), keyAt(20)};
        TTeaFixtureKeyFrame& k1 = tea.KeyFrames[1];
        k1.Groups.resize(1);
        // Half of the 90 degree angle goes into the quaternion: w and z are cos 45 and sin 45,
        // both the root of 0.5.
        k1.Groups[0].Rotation[0] = float(std::sqrt(0.5));
        k1.Groups[0].Rotation[3] = float(std::sqrt(0.5));
        k1.Groups[0].Translate[0] = 128;
        k1.HasMove = true;
        k1.Move[2] = 256;
        k1.HasSample = true;
        k1.Sample = "tone";
        tea.KeyFrames[2].Groups.resize(1);
        for (float& z : tea.KeyFrames[2].Groups[0].Zoom) z = 1;
        return tea;
    }
    TVector3 at(int i) const { return Model.FWorkVertices[size_t(i)].Position; }
    TFakeSound Sound; // before the model: the model's samples go first
    T3DObject Model;
};

TEST_F(TeaPlayback, PosesAtAndBetweenKeyFrames) {
    const float r = float(std::sqrt(0.5));
    struct Case {
        int32_t frame;
        TVector3 v0, v1, v2;
    };
    // At frame 10, vertex 1 turns from (1, 0, 0) to (0, 1, 0), moves 1 along x and 2 along z, and
    // ends at (1, 1, 2). Frame 5 is halfway: 45 degrees, r each in x and y, and half of both
    // moves. Frame 15 is halfway back and halfway to double size, hence the factor 1.5. With 30
    // frames, 40 and -20 both wrap to 10.
    const Case cases[] = {
        {0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {10, {1, 0, 2}, {1, 1, 2}, {0, 0, 2}},
        {40, {1, 0, 2}, {1, 1, 2}, {0, 0, 2}},  // wraps at the frame count
        {-20, {1, 0, 2}, {1, 1, 2}, {0, 0, 2}}, // negative frames wrap too
        {5, {0.5f, 0, 1}, {0.5f + r, r, 1}, {0.5f - r, r, 1}},
        {15, {0.5f, 0, 1}, {0.5f + 1.5f * r, 1.5f * r, 1}, {0.5f - 1.5f * r, 1.5f * r, 1}},
        {25, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, // after the last key frame
    };
    for (const Case& c : cases) {
        // Animate skips a frame that is already shown. Three of the cases in a row come to frame
        // 10, so without this the second and third would not be posed at all.
        Model.FCurrentFrame = -1;
        Model.Animate(c.frame);
        const std::string what = "frame " + std::to_string(c.frame);
        expectNear(at(0), c.v0, what);
        expectNear(at(1), c.v1, what);
        expectNear(at(2), c.v2, what);
        // Group 1 has no key in the animation; only the root move reaches it.
        expectNear(at(3), {0, 0, 1 + c.v0.z}, what);
    }
}

// Groups overlap in the game's models (the hand inside the arm): the last group turns first,
// so a hand keeps its own turn about its wrist and then follows the arm.
TEST(TeaGroupOrder, TheLastGroupTurnsFirst) {
    TFtlModel model;
    model.Vertices = {{0, 0, 0}, {128, 0, 0}, {128, 128, 0}};
    // Vertex 2 belongs to both groups, and the hand's origin, vertex 1, is itself moved by the
    // arm. Only so does the order of the turns show in the result.
    model.Groups = {{"arm", 0, {1, 2}}, {"hand", 1, {2}}};
    T3DObject m;
    TMemoryStream s = streamOf(BuildFtl(model));
    LoadFTL(s, m, "M.FTL");
    m.PrepareMesh();
    TTeaFixture tea;
    tea.FrameCount = 20;
    tea.GroupCount = 2;
    tea.KeyFrames = {keyAt(0), keyAt(10)};
    const float r = float(std::sqrt(0.5));
    tea.KeyFrames[1].Groups.resize(2);
    float* arm = tea.KeyFrames[1].Groups[0].Rotation; // 90 degrees about z
    arm[0] = r, arm[3] = r;
    float* hand = tea.KeyFrames[1].Groups[1].Rotation; // 90 degrees about x
    hand[0] = r, hand[1] = r;
    m.FAnimation = read(BuildTea(tea));
    m.SetAnimating(true);
    m.Animate(10);
    // The hand first: vertex 2 goes from (1, 1, 0) to (1, 0, 1); then the arm turns both.
    // (Arm first, the hand's turn about the moved wrist would leave it at (-1, 1, 0).)
    expectNear(m.FWorkVertices[1].Position, {0, 1, 0}, "wrist");
    expectNear(m.FWorkVertices[2].Position, {0, 1, 1}, "hand");
}

TEST_F(TeaPlayback, SameFramePosesOnceAndStepsWrap) {
    Model.Animate(10);
    // A marker no pose would produce: if it survives a call, the vertices were not written.
    Model.FWorkVertices[1].Position = {9, 9, 9};
    Model.Animate(40); // the same frame
    expectNear(at(1), {9, 9, 9}, "not posed again");

    Model.FPaused = true;
    Model.Animate(0);
    expectNear(at(1), {9, 9, 9}, "paused");
    // While paused, a single step goes on from the current frame and ignores the argument: 29 + 1
    // wraps to 0, not to 13. The request is used up by the step.
    Model.FCurrentFrame = 29;
    Model.FStepOnce = true;
    Model.Animate(13);
    EXPECT_EQ(Model.FCurrentFrame, 0);
    EXPECT_FALSE(Model.FStepOnce);
    expectNear(at(1), {1, 0, 0}, "stepped to frame 0");

    Model.SetAnimating(false);
    // The pause is lifted so that only the switched-off animation can be what keeps frame 10 from
    // being posed.
    Model.FPaused = false;
    Model.Animate(10);
    expectNear(at(1), {1, 0, 0}, "off: static pose");
}

TEST_F(TeaPlayback, SwitchingOffRestoresTheStaticPose) {
    // The static pose is the rest pose with the model's own translation: (1, 0, 0) moved by 3
    // along y. Copying the rest vertices alone would lose the move.
    Model.SetTranslation({0, 3, 0});
    Model.Animate(10);
    Model.SetAnimating(false);
    expectNear(at(1), {1, 3, 0}, "static");
}

TEST_F(TeaPlayback, SoundStartsOncePerKeyFrameAndAgainWhenEnded) {
    ASSERT_EQ(Sound.Loaded, (std::vector<std::string>{"tone"}));
    Model.Animate(10);
    // The first Play asks for any channel with -1 and gets 5, which the key frame keeps. As long
    // as that sound runs, further frames of the same key frame start nothing.
    Model.Animate(11); // still key frame 1, its sound plays
    EXPECT_EQ(Sound.Plays, (std::vector<int>{-1}));
    Sound.Playing = false;
    Model.Animate(12);
    EXPECT_EQ(Sound.Plays, (std::vector<int>{-1, 5})); // again, on its own channel
    Model.Animate(3);                                  // key frame 0 has no sound
    EXPECT_EQ(Sound.Plays.size(), 2u);

    Model.Clear(); // frees the animation: the channel was used, so every channel stops
    EXPECT_EQ(Model.FAnimation, nullptr);
    EXPECT_EQ(Sound.Stops, 1);
    EXPECT_EQ(Sound.Frees, 1);
}

TEST_F(TeaPlayback, NoSoundsLoadedWhenTheModelDoesNotWantThem) {
    T3DObject quiet;
    quiet.FLoadSounds = false;
    // SetUp has already loaded "tone" for the fixture's own model, so the record is emptied first.
    Sound.Loaded.clear();
    quiet.FAnimation = read(BuildTea(animation()), quiet.FLoadSounds);
    EXPECT_TRUE(Sound.Loaded.empty());
    EXPECT_EQ(quiet.FAnimation->FKeyFrames[1]->FSample, nullptr);
}

TEST_F(TeaPlayback, ClearFreesTheAnimationOfAModelWithoutGeometry) {
    T3DObject bare;
    bare.FAnimation = read(BuildTea(animation()));
    // Set directly, since this model has no mesh to pose. Clear must free the animation and reset
    // the flag even so.
    bare.FAnimating = true;
    bare.Clear();
    EXPECT_EQ(bare.FAnimation, nullptr);
    EXPECT_FALSE(bare.FAnimating);
}

// Ties the guest's vertex 0 to the host's vertex 1 and lets the guest turn with host group 0. The
// guest must be posed by the host's Animate; it is never animated itself.
TEST_F(TeaPlayback, AttachedModelFollowsItsHostVertex) {
    T3DObject guest;
    TFtlModel g;
    g.Vertices = {{0, 0, 0}, {0, 0, -128}};
    TMemoryStream s = streamOf(BuildFtl(g));
    LoadFTL(s, guest, "G.FTL");
    guest.PrepareMesh();
    auto a = std::make_unique<TObjetAttache>();
    a->FObject = &guest;
    a->FAttachedVertex = 0;
    a->FHostVertex = 1;
    a->FHostGroups.Add(0);
    Model.FAttachments.push_back(std::move(a));

    for (int32_t frame : {0, 5, 10}) {
        Model.FCurrentFrame = -1;
        Model.Animate(frame);
        const std::string what = "frame " + std::to_string(frame);
        expectNear(guest.FWorkVertices[0].Position, at(1), what);
        // The guest keeps its shape: it only turns about z and moves.
        TVector3 d;
        VecSub(guest.FWorkVertices[1].Position, guest.FWorkVertices[0].Position, d);
        // The second vertex lies off the first along z, the axis of the turn, so the difference
        // stays the same at every angle.
        expectNear(d, {0, 0, -1}, what);
    }
    // The guest is local to the test and is destroyed before the fixture's Model, so the
    // attachment that points to it has to go first.
    Model.FAttachments.clear();
}

TEST_F(TeaPlayback, HostileAnimationAgainstTheModel) {
    // No frames, no key frames, origins and indices the model does not have: no pose, no
    // crash.
    TTeaFixture none = animation();
    // The frame number is wrapped by this count, so zero has to be caught before the division. The
    // current frame stays at -1, the sign that nothing was posed.
    none.FrameCount = 0;
    Model.FAnimation = read(BuildTea(none));
    Model.Animate(3);
    EXPECT_EQ(Model.FCurrentFrame, -1);
    TTeaFixture empty = animation();
    empty.KeyFrames.clear();
    Model.FAnimation = read(BuildTea(empty));
    Model.Animate(3);
    EXPECT_EQ(Model.FCurrentFrame, -1);

    Model.FAnimation = read(BuildTea(animation()));
    // The model has vertices 0 to 3. The indices -1 and 99 are passed over one by one, and vertex
    // 1 between them still gets its full pose.
    Model.FGroups[0].Indices = {-1, 1, 99};
    Model.Animate(10);
    expectNear(at(1), {1, 1, 2}, "listed vertex");
    // 4 is the first index past the end. Without an origin the group has no centre to turn about,
    // so its key is left out as a whole.
    Model.FGroups[0].Origin = 4;
    Model.FCurrentFrame = -1;
    Model.Animate(10);
    expectNear(at(1), {1, 0, 2}, "origin missing: only the root move");
}

} // namespace
