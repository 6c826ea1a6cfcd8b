/*
 * Checks how a script object finds, reads and prepares its model, using a tree built in memory.
 * Each test adds entries with their bytes, sets FTree and the script's path and name, and calls
 * LoadMesh directly or through a reset or a level object's first run. LoadMesh tries the candidate
 * paths in order and reads the entry it finds through the global ModelNodeReader, which the
 * fixture replaces with one that serves those bytes. Vertex counts tell which file was taken, and
 * the read counter shows whether the model cache was used.
 */
#include "script/u_Script.h"

#include "archive/u_PakTree.h"
#include "platform/Text1252.h"
#include "tests/support/FtlFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A tree of entries with their bytes; the model reader serves them and counts its reads.
class ScriptModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        PathIndex.Reset();
        // The hook is global and its replacement captures this fixture, so the old reader is kept
        // here and put back in TearDown.
        FSavedReader = ModelNodeReader;
        ModelNodeReader = [this](TMemoryStream& s, TTreeNode* n) {
            ++Reads;
            s.Clear();
            // Writing leaves the stream at its end, hence the rewind to 0 for the parser. Bytes.at
            // throws for a node without bytes, so an attempt to read a folder as a model would not
            // pass unnoticed.
            s.WriteString(Bytes.at(n));
            s.SetPosition(0);
        };
    }
    void TearDown() override {
        ModelNodeReader = FSavedReader;
        PathIndex.Reset();
    }
    // Walks the path part by part: for GAME\X\M.FTL it reuses or creates the folders GAME and X,
    // then adds the leaf M.FTL. Folder names are compared with exact case. The last part is added
    // as a new entry even if one of that name exists. The tree owns the returned node.
    TTreeNode* add(const std::string& path, const std::string& bytes) {
        TTreeNode* parent = nullptr;
        size_t pos = 0;
        for (;;) {
            size_t bs = path.find('\\', pos);
            std::string part = path.substr(pos, bs == std::string::npos ? bs : bs - pos);
            const TNodeList& list = parent ? parent->Children : Tree.Roots();
            TTreeNode* found = nullptr;
            for (TTreeNode* n : list)
                if (n->Text == part) found = n;
            if (bs == std::string::npos) {
                TTreeNode* leaf = Tree.Add(parent, part, std::make_unique<TArxNode>());
                Bytes[leaf] = bytes;
                PathIndex.Reset(); // forget remembered misses
                return leaf;
            }
            parent = found ? found : Tree.Add(parent, part);
            pos = bs + 1;
        }
    }
    // Builds a model without faces whose vertices lie 128 file units apart along x. Preparing
    // divides by 128, so vertex 1 ends up at x = 1.0, which the tests below rely on.
    static std::string model(int vertices) {
        TFtlModel m;
        for (int i = 0; i < vertices; ++i) m.Vertices.push_back({float(i) * 128, -128, 0});
        return BuildFtl(m);
    }
    TArxTree Tree;
    std::map<TTreeNode*, std::string> Bytes;
    int Reads = 0;
    TNodeReader FSavedReader;
};

TEST_F(ScriptModelTest, CandidateOrder) {
    TScriptObj s;
    // The script lies in folder I, below the class folder S. Without a mesh name, the class's
    // model S\S.ftl comes first, then the file beside the script, then the class's model again, so
    // the list may hold duplicates.
    s.FScriptPath = "G\\S\\I\\S.ASL";
    s.FScriptName = "S";
    EXPECT_EQ(s.MeshCandidates(),
              (std::vector<std::string>{"GAME\\G\\S\\S.ftl", "GAME\\G\\S\\I\\S.ftl",
                                        "GAME\\G\\S\\S.ftl"}));
    // A mesh name adds two candidates in front, one taken from G and one from G\S, both with .teo
    // replaced by .ftl. The script's own places follow as fallbacks.
    s.FObj->FMeshName = "Other\\Mesh.teo";
    EXPECT_EQ(s.MeshCandidates(),
              (std::vector<std::string>{"GAME\\G\\Other\\Mesh.ftl", "GAME\\G\\S\\Other\\Mesh.ftl",
                                        "GAME\\G\\S\\I\\S.ftl", "GAME\\G\\S\\S.ftl"}));
    TScriptObj bare; // an FTL entry on its own
    bare.FScriptPath = "GAME\\X\\M.FTL";
    // The path already starts with GAME, so no second GAME is put before it.
    EXPECT_EQ(bare.MeshCandidates().front(), "GAME\\X\\M.ftl");
    TScriptObj player;
    player.FScriptPath = "graph\\obj3d\\interactive\\player\\player.asl";
    player.FScriptName = "player";
    EXPECT_EQ(player.MeshCandidates().back(),
              "GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\NPC\\HUMAN_BASE\\HUMAN_BASE.FTL");
}

TEST_F(ScriptModelTest, LoadsTheFirstCandidateFound) {
    add("GAME\\G\\S\\I\\S.FTL", model(2));
    TScriptObj s;
    s.FTree = &Tree;
    s.FScriptPath = "G\\S\\I\\S.ASL";
    s.FScriptName = "S";
    ASSERT_TRUE(s.LoadMesh()); // step 3: beside the script
    EXPECT_EQ(s.FObj->VertexCount(), 2);
    EXPECT_EQ(s.FObj->FFileName, "GAME\\G\\S\\I\\S.ftl");
    EXPECT_EQ(s.FObj->FVertices[1].Position.x, 1.0f); // prepared
    EXPECT_EQ(s.FObj->FWorkVertices.size(), 2u);
    EXPECT_EQ(s.FObj->FRenderMode, rmTextured);

    // This path comes earlier in the order than the file already loaded. The first load missed it,
    // and add resets PathIndex so that the miss is forgotten. The second LoadMesh replaces the
    // model: 3 vertices instead of 2.
    add("GAME\\G\\S\\S.FTL", model(3));
    ASSERT_TRUE(s.LoadMesh()); // step 2a: the class's model
    EXPECT_EQ(s.FObj->VertexCount(), 3);

    TScriptObj missing;
    missing.FTree = &Tree;
    missing.FScriptPath = "H\\T.ASL";
    missing.FScriptName = "T";
    EXPECT_FALSE(missing.LoadMesh());
    EXPECT_FALSE(missing.FObj->FLoaded);
}

// A folder or a file of another extension that matches a candidate without its extension
// is no model: the lookup goes on to the requested file, or to the next candidate.
TEST_F(ScriptModelTest, FoldersAndOtherExtensionsAreNoModel) {
    // For this script the first candidate is INTERACTIVE\PLAYER.ftl, which without its extension
    // equals the folder PLAYER. The folder must be passed over until the last fallback, the human
    // base, is reached.
    const std::string player = "GRAPH\\OBJ3D\\INTERACTIVE\\PLAYER\\PLAYER.ASL";
    const std::string human = "GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\NPC\\HUMAN_BASE\\HUMAN_BASE.FTL";
    struct TCase {
        const char* What;
        std::vector<std::pair<std::string, std::string>> Files; // in tree order
        std::string ScriptPath, ScriptName;
        std::string Want; // the model's file name
    };
    const TCase cases[] = {
        {"the player's folder beside its missing model",
         {{"GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\PLAYER\\player_parts.txt", "x"}, {human, model(4)}},
         player,
         "PLAYER",
         human},
        {"a TEO listed before the FTL",
         {{"GAME\\X\\S.TEO", "not a model"}, {"GAME\\X\\S.FTL", model(2)}},
         "GAME\\X\\S.FTL",
         "",
         "GAME\\X\\S.ftl"},
    };
    for (const TCase& c : cases) {
        // Bytes is keyed by node address, so it has to be emptied together with the tree whose
        // nodes it names.
        Tree.Clear();
        Bytes.clear();
        for (const auto& [path, bytes] : c.Files) add(path, bytes);
        TScriptObj s;
        s.FTree = &Tree;
        s.FScriptPath = c.ScriptPath;
        s.FScriptName = c.ScriptName;
        ASSERT_TRUE(s.LoadMesh()) << c.What;
        EXPECT_TRUE(SameText(s.FObj->FFileName, c.Want)) << c.What << ": " << s.FObj->FFileName;
        EXPECT_GT(s.FObj->VertexCount(), 0) << c.What;
    }
}

TEST_F(ScriptModelTest, ScaleRefreshAndReset) {
    add("GAME\\X\\M.FTL", model(2));
    TScriptObj s;
    s.FTree = &Tree;
    s.FScriptPath = "GAME\\X\\M.FTL";
    // A scale set before loading is applied by the load: vertex 1 goes from x = 1.0 to 2.0.
    s.FObj->SetScale(2);
    ASSERT_TRUE(s.LoadMesh());
    EXPECT_EQ(s.FObj->FVertices[1].Position.x, 2.0f); // scaled about vertex 0

    // Only a highlighted model is brought up to date.
    s.FObj->SetTranslation({0, 0, 1});
    // The translation is pending but the model is not selected, so its work vertices stay at z =
    // 0. Once selected, the same call moves them, and the box with them, to z = 1.
    s.RefreshObject();
    EXPECT_EQ(s.FObj->FWorkVertices[0].Position.z, 0.0f);
    s.FObj->SetSelected(true);
    s.RefreshObject();
    EXPECT_EQ(s.FObj->FWorkVertices[0].Position.z, 1.0f);
    EXPECT_EQ(s.FObj->FBoxMin.z, 1.0f);

    // Every value set here differs from its default, so the checks after the reset show that each
    // was really put back.
    s.FVariables = {"#A=1"};
    s.FObj->FAnimations = {"walk=walk.tea"};
    s.FObj->FOpacity = 0.3f;
    s.FObj->FRenderMode = rmWireframe;
    s.Reset3DObject();
    EXPECT_TRUE(s.FVariables.empty());
    EXPECT_TRUE(s.FObj->FAnimations.empty());
    EXPECT_EQ(s.FObj->FRenderMode, rmTextured);
    EXPECT_EQ(s.FObj->FOpacity, 1.0f);
    EXPECT_FALSE(s.FObj->FScaled);
    EXPECT_EQ(s.FObj->FVertices[1].Position.x, 1.0f); // read again without the scale

    // A model that was never loaded is not loaded by the reset.
    TScriptObj fresh;
    fresh.FTree = &Tree;
    fresh.FScriptPath = "GAME\\X\\M.FTL";
    fresh.Reset3DObject();
    EXPECT_FALSE(fresh.FObj->FLoaded);
}

TEST_F(ScriptModelTest, TheModelCacheReadsAnEntryOnce) {
    add("GAME\\X\\M.FTL", model(2));
    TModelCache cache;
    TScriptObj a, b;
    // Both objects share one cache, so the second load must be served from it and the read counter
    // stays at 1.
    for (TScriptObj* s : {&a, &b}) {
        s->FTree = &Tree;
        s->FScriptPath = "GAME\\X\\M.FTL";
        s->FModelCache = &cache;
        ASSERT_TRUE(s->LoadMesh());
        EXPECT_EQ(s->FObj->VertexCount(), 2);
    }
    EXPECT_EQ(Reads, 1);
    ASSERT_EQ(cache.Count(), 1u);
    // The key is found in another case than the entry's, and the cached stream stands at 0, ready
    // to be read from the start.
    EXPECT_EQ(cache.Find("game\\x\\m.ftl")->Position(), 0);
}

TEST_F(ScriptModelTest, AFaultyModelFileRaises) {
    TFtlModel bad;
    bad.Vertices = {{0, 0, 0}};
    TFtlFace f;
    // The model has one vertex, so 0 is the only valid index. A corner that names vertex 5 must
    // make the load throw and leave the object not loaded.
    f.Vertex[2] = 5;
    bad.Faces = {f};
    add("GAME\\X\\M.FTL", BuildFtl(bad));
    TScriptObj s;
    s.FTree = &Tree;
    s.FScriptPath = "GAME\\X\\M.FTL";
    EXPECT_THROW(s.LoadMesh(), EFormatError);
    EXPECT_FALSE(s.FObj->FLoaded);
}

TEST_F(ScriptModelTest, InitLevelObjectPlacesTheModel) {
    add("GAME\\X\\M.FTL", model(2));
    TModelCache cache;
    TScriptObj s;
    s.FTree = &Tree;
    s.FScriptPath = "GAME\\X\\M.FTL";
    s.FModelCache = &cache;
    s.FPosition = {1, 2, 3};
    s.FAngles = {0, 90, 0};
    bool initialising = false;
    // The hook is global and the replacement captures locals by reference, so it is put back right
    // after the call.
    const auto saved = LevelObjectRun;
    LevelObjectRun = [&](TScriptObj& o) { // the first run loads the model
        // The flag is copied during the run because it is true only while InitLevelObject is at
        // work; afterwards it is false again.
        initialising = o.FInitialising;
        o.LoadMesh();
    };
    s.InitLevelObject();
    LevelObjectRun = saved;
    EXPECT_TRUE(initialising);
    EXPECT_FALSE(s.FInitialising);
    EXPECT_TRUE(s.FInitialised);
    // The object lets go of the cache once it is initialised.
    EXPECT_EQ(s.FModelCache, nullptr);
    const T3DObject& m = *s.FObj;
    EXPECT_EQ(m.FRenderMode, rmCompiled);
    EXPECT_FALSE(m.FLoadSounds);
    EXPECT_EQ(m.FPivot.x, 1.0f);
    EXPECT_TRUE(m.FTranslated && m.FRotated);
    // Vertex 0 (the origin) stands at the position; vertex 1 (x = 1) turned by 90 degrees.
    EXPECT_NEAR(m.FWorkVertices[0].Position.x, 1.0f, 1e-5);
    EXPECT_NEAR(m.FWorkVertices[0].Position.z, 3.0f, 1e-5);
    // A quarter turn about the position takes vertex 1 from one unit along x to one unit along z,
    // so z is 3 + 1 or 3 - 1. The absolute value leaves the direction of the turn open.
    EXPECT_NEAR(std::abs(m.FWorkVertices[1].Position.z - 3.0f), 1.0f, 1e-4);
}

} // namespace
