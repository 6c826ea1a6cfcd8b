/*
 * Checks how a model is turned, moved, scaled, boxed, selected and hung on another model. Small
 * models are written by the fixture and loaded through LoadFTL and PrepareMesh. The setters record
 * a value and a flag, and the Apply methods then change vertices: rotation and translation work on
 * FWorkVertices and can be undone by ResetPose, whereas scaling changes FVertices, the rest pose.
 * The attachment tests follow the links that host and guest keep to each other, which must be
 * undone on both sides whichever of them goes first.
 */
#include "scene/u_FTL.h"
#include "tests/support/FtlFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// After both steps FWorkVertices holds the rest pose, which is what the Apply methods start from.
void load(T3DObject& m, const TFtlModel& model) {
    TMemoryStream s;
    s.WriteString(BuildFtl(model));
    LoadFTL(s, m, "M.FTL");
    m.PrepareMesh();
}

// Vertices given in world units (the fixture writes file units).
TFtlModel worldModel(std::vector<TVector3> points) {
    TFtlModel m;
    // Multiplying by 128, a power of two, loses nothing in a float, so tests may compare untouched
    // coordinates exactly.
    for (const TVector3& p : points) m.Vertices.push_back({p.x * 128, p.y * 128, p.z * 128});
    return m;
}

void expectNear(const TVector3& a, const TVector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-6) << what;
    EXPECT_NEAR(a.y, b.y, 1e-6) << what;
    EXPECT_NEAR(a.z, b.z, 1e-6) << what;
}

TEST(Transform, RotationMatrixAndOrder) {
    T3DObject m;
    m.SetRotation({30, 0, 0});
    ASSERT_TRUE(m.FRotated);
    const float c = float(std::cos(M_PI / 6)), s = float(std::sin(M_PI / 6));
    // The expected 3 by 3 part for 30 degrees, with c about 0.866 and s 0.5. The model's matrix is
    // 4 by 4 in one flat array, hence the step of 4 per row when it is compared.
    const float rows[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(m.FRotationMatrix[r * 4 + k], rows[r * 3 + k], 1e-7);
    EXPECT_EQ(m.FRotationMatrix[15], 1.0f);

    // A zero rotation clears the flag and leaves the matrix as it was.
    const TMatrix4 before = m.FRotationMatrix;
    m.SetRotation({0, 0, 0});
    EXPECT_FALSE(m.FRotated);
    // The matrix is therefore meaningful only while FRotated is set, and code that uses it has to
    // look at the flag first.
    EXPECT_EQ(m.FRotationMatrix, before);

    // Points turn about x first, then y, then z.
    struct Case {
        TVector3 angles, point, expected;
    };
    // The third case settles the order: about x, (0, 1, 0) goes to (0, 0, -1), and about y that
    // goes to (-1, 0, 0). With y first the point would not move in the first turn and would end at
    // (0, 0, -1).
    const Case cases[] = {
        {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
        {{90, 90, 0}, {1, 0, 0}, {0, 0, -1}},
        {{90, 90, 0}, {0, 1, 0}, {-1, 0, 0}},
        {{0, 0, 90}, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& k : cases) {
        T3DObject r;
        load(r, worldModel({k.point}));
        r.SetRotation(k.angles);
        r.ApplyRotation();
        expectNear(r.FWorkVertices[0].Position, k.expected, "rotation");
    }
}

TEST(Transform, RotationAtPivotAndTranslation) {
    T3DObject m;
    load(m, worldModel({{2, 0, 0}}));
    // Relative to the pivot the point is (1, 0, 0). It turns to (0, 0, -1), and adding the pivot
    // again gives (1, 0, -1).
    m.FPivot = {1, 0, 0};
    m.SetRotation({0, 90, 0});
    m.ApplyRotationAtPivot();
    expectNear(m.FWorkVertices[0].Position, {1, 0, -1}, "pivot");
    m.SetTranslation({0, 0.5f, 0});
    ASSERT_TRUE(m.FTranslated);
    // Adds to the work vertices as they are, so it has to come after the rotation; moved first,
    // the point would be turned about the wrong place.
    m.ApplyTranslation();
    expectNear(m.FWorkVertices[0].Position, {1, 0.5f, -1}, "translation");
    EXPECT_EQ(m.FVertices[0].Position, (TVector3{2, 0, 0})); // rest stays
    m.ResetPose();
    EXPECT_EQ(m.FWorkVertices[0].Position, (TVector3{2, 0, 0}));
}

TEST(Transform, FlagsFollowTheSetters) {
    struct Case {
        float scale;
        bool scaled;
    };
    // Zero, negative factors and 1 do not count as scaling, yet FScale keeps the number that was
    // set.
    for (const Case& c :
         {Case{0, false}, Case{-2, false}, Case{1, false}, Case{2, true}, Case{0.5f, true}}) {
        T3DObject m;
        m.SetScale(c.scale);
        EXPECT_EQ(m.FScaled, c.scaled) << c.scale;
        EXPECT_EQ(m.FScale, c.scale);
    }
    T3DObject m;
    m.SetScale(2);
    // Clearing the flag by hand makes an early return visible: a second call that did any work
    // would set it again.
    m.FScaled = false; // a second equal call changes nothing
    m.SetScale(2);
    EXPECT_FALSE(m.FScaled);
    m.SetTranslation({0, 0, 0});
    EXPECT_FALSE(m.FTranslated);
    // The test for zero is exact, with no tolerance: 1e-30 counts as a move, while -0.0 equals
    // zero and does not.
    m.SetTranslation({0, -0.0f, 1e-30f});
    EXPECT_TRUE(m.FTranslated);
    m.SetRotation({0, 0, -0.0f});
    EXPECT_FALSE(m.FRotated);
}

TEST(Transform, ScaleKeepsTheLowestPoint) {
    // Group 0's origin at (0, -1, 0); the largest y is 0.
    TFtlModel model = worldModel({{0, 0, 0}, {0, -1, 0}, {1, -0.5f, 0}});
    model.Groups = {{"root", 1, {0, 1, 2}}};
    T3DObject m;
    load(m, model);
    // Doubled about the origin (0, -1, 0), the vertices get y values of 1, -1 and 0. The largest
    // was 0 before, so all move by -1, which gives 0, -2 and -1.
    m.SetScale(2);
    m.ApplyScale();
    EXPECT_EQ(m.FVertices[0].Position, (TVector3{0, 0, 0}));
    EXPECT_EQ(m.FVertices[1].Position, (TVector3{0, -2, 0}));
    EXPECT_EQ(m.FVertices[2].Position, (TVector3{2, -1, 0}));
    // The rest vertices themselves are changed, so each further call works on the result of the
    // last.
    m.ApplyScale(); // twice scales twice
    EXPECT_EQ(m.FVertices[1].Position, (TVector3{0, -4, 0}));

    // Without groups (origin -1 here), or with an origin the model lacks, the root is
    // vertex 0.
    for (int32_t origin : {-1, 0, 99}) {
        TFtlModel plain = worldModel({{1, -1, 0}, {2, 0, 1}});
        if (origin != -1) plain.Groups = {{"g", origin, {}}};
        T3DObject p;
        load(p, plain);
        // About vertex 0, vertex 1 goes from (2, 0, 1) to (4, 2, 3). Its y of 2 is now the
        // largest, and taking 2 from both vertices gives -3 and 0.
        p.SetScale(3);
        p.ApplyScale();
        // The root stays, then everything moves up by 2 so that the largest y stays 0.
        EXPECT_EQ(p.FVertices[0].Position, (TVector3{1, -3, 0})) << origin;
        // The largest y (0) stays.
        EXPECT_EQ(std::max(p.FVertices[0].Position.y, p.FVertices[1].Position.y), 0.0f);
        EXPECT_EQ(p.FVertices[1].Position, (TVector3{4, 0, 3})) << origin;
    }
}

TEST(Transform, BoundingBoxCorners) {
    T3DObject m;
    load(m, worldModel({{1, 2, 3}, {-1, 5, 0}, {0, 0, 4}}));
    m.ComputeBoundingBox();
    EXPECT_EQ(m.FBoxMin, (TVector3{-1, 0, 0}));
    EXPECT_EQ(m.FBoxMax, (TVector3{1, 5, 4}));
    // The first four corners go round the side with the smallest z, the other four round the side
    // with the largest z in the same order. Code that draws the edges by index depends on this
    // order.
    const TVector3 corners[8] = {{-1, 0, 0}, {1, 0, 0}, {1, 5, 0}, {-1, 5, 0},
                                 {-1, 0, 4}, {1, 0, 4}, {1, 5, 4}, {-1, 5, 4}};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m.FBoxCorners[i], corners[i]) << i;
    T3DObject e;
    // A marker: without vertices there is nothing to measure, and the box must stay as it was.
    e.FBoxMin = {9, 9, 9};
    e.ComputeBoundingBox();
    EXPECT_EQ(e.FBoxMin, (TVector3{9, 9, 9}));
}

TEST(Transform, SelectionSwitchesCompiledAndTextured) {
    struct Case {
        uint8_t mode;
        bool animating;
        uint8_t on, off;
    };
    // Selecting turns compiled into textured, and deselecting turns textured into compiled unless
    // the model is animating. The mode from before is not remembered, so the last case starts
    // textured and ends compiled. Wireframe is left alone both ways.
    const Case cases[] = {
        {rmCompiled, false, rmTextured, rmCompiled},
        {rmCompiled, true, rmTextured, rmTextured},
        {rmWireframe, false, rmWireframe, rmWireframe},
        {rmTextured, false, rmTextured, rmCompiled},
    };
    for (const Case& c : cases) {
        T3DObject m;
        load(m, GridModel(2, 2));
        m.FRenderMode = c.mode;
        m.FAnimating = c.animating;
        m.SetSelected(true);
        EXPECT_EQ(m.FRenderMode, c.on);
        EXPECT_EQ(m.FBoxMax.x, 1.0f);
        m.SetSelected(false);
        EXPECT_EQ(m.FRenderMode, c.off);
    }
}

// Host and guest with action points; the host's vertex 3 lies in groups 3 and 7.
TFtlModel hostModel() {
    TFtlModel m = worldModel({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    for (int g = 0; g < 8; ++g) m.Groups.push_back({"g" + std::to_string(g), 0, {0}});
    m.Groups[3].Indices = {1, 3};
    m.Groups[7].Indices = {3, 2};
    // The names differ only in case. Looking for "HAND" must give vertex 3, so the names are
    // brought to upper case and the first match wins.
    m.Actions = {{"hand", 3}, {"HAND", 1}};
    return m;
}
TFtlModel guestModel() {
    TFtlModel m = worldModel({{0, 0, 0}, {0.5f, 0, 0}});
    m.Actions = {{"grip", 1}};
    return m;
}

TEST(Attach, HangsAtActionPointsAndListsHostGroups) {
    TScriptObjBase host, guest;
    load(*host.FObj, hostModel());
    load(*guest.FObj, guestModel());
    EXPECT_FALSE(AttachModel(host, "HAND", guest, "MISSING"));
    EXPECT_FALSE(AttachModel(host, "hand", guest, "GRIP")); // names are upper case
    // A model cannot hang on itself. None of the refused calls may leave a half-made attachment
    // behind.
    EXPECT_FALSE(AttachModel(host, "HAND", host, "HAND"));
    EXPECT_TRUE(host.FObj->FAttachments.empty());
    ASSERT_TRUE(AttachModel(host, "HAND", guest, "GRIP"));
    ASSERT_EQ(host.FObj->FAttachments.size(), 1u);
    const TObjetAttache& a = *host.FObj->FAttachments[0];
    EXPECT_EQ(a.FHostVertex, 3);
    EXPECT_EQ(a.FAttachedVertex, 1);
    EXPECT_EQ(a.FScript, &guest);
    // Of the eight groups, only 3 and 7 list host vertex 3. Those are the groups whose turns the
    // guest has to follow.
    ASSERT_EQ(a.FHostGroups.FCount, 2);
    EXPECT_EQ(a.FHostGroups.Get(0), 3);
    EXPECT_EQ(a.FHostGroups.Get(1), 7);
    EXPECT_TRUE(guest.FObj->FAttached);
    EXPECT_EQ(guest.FObj->FHostScript, &host);
    EXPECT_EQ(guest.FObj->FBoxMax.x, 0.5f);
}

TEST(Attach, DetachPutsTheGuestBackInItsPlace) {
    TScriptObjBase host, guest, idle;
    load(*host.FObj, hostModel());
    load(*guest.FObj, guestModel());
    idle.FObj->FActions.push_back({}); // not loaded, one nameless action point
    // The place and angles of the script object, not those of the model, decide where the guest
    // goes after it is released.
    guest.FPosition = {0, 0, 2};
    guest.FAngles = {0, 90, 0};
    guest.FObj->FRenderMode = rmCompiled;
    idle.FPosition = {5, 5, 5};
    ASSERT_TRUE(AttachModel(host, "HAND", guest, "GRIP"));
    // An empty name matches the nameless action point, so even a model without vertices can be
    // attached.
    ASSERT_TRUE(AttachModel(host, "HAND", idle, ""));
    host.FObj->DetachAll();
    EXPECT_TRUE(host.FObj->FAttachments.empty());
    const T3DObject& g = *guest.FObj;
    EXPECT_FALSE(g.FAttached);
    EXPECT_EQ(g.FHostScript, nullptr);
    EXPECT_EQ(g.FPivot, (TVector3{0, 0, 2}));
    EXPECT_TRUE(g.FTranslated && g.FRotated);
    // Posed from rest: (0.5, 0, 0) turned by 90 degrees about y, then moved to z = 2.
    expectNear(g.FWorkVertices[1].Position, {0, 0, 1.5f}, "posed");
    EXPECT_EQ(g.FRenderMode, rmCompiled);
    EXPECT_NEAR(g.FBoxMin.z, 1.5f, 1e-6);
    // A model that is not loaded gets its place but is not posed.
    EXPECT_EQ(idle.FObj->FTranslation, (TVector3{5, 5, 5}));
    EXPECT_TRUE(idle.FObj->FWorkVertices.empty());
}

TEST(Attach, EitherMayBeFreedFirst) {
    // The guest goes first: the host no longer refers to it.
    auto host = std::make_unique<TScriptObjBase>();
    auto guest = std::make_unique<TScriptObjBase>();
    load(*host->FObj, hostModel());
    load(*guest->FObj, guestModel());
    ASSERT_TRUE(AttachModel(*host, "HAND", *guest, "GRIP"));
    // Freeing the guest has to remove the entry in the host's list, which would otherwise point to
    // a model that is gone.
    guest.reset();
    EXPECT_TRUE(host->FObj->FAttachments.empty());
    host.reset();

    // The host goes first: the guest is released and put back.
    host = std::make_unique<TScriptObjBase>();
    guest = std::make_unique<TScriptObjBase>();
    load(*host->FObj, hostModel());
    load(*guest->FObj, guestModel());
    ASSERT_TRUE(AttachModel(*host, "HAND", *guest, "GRIP"));
    // Here the guest lives on, so its flag and its link to the host must be cleared by the host's
    // end.
    host.reset();
    EXPECT_FALSE(guest->FObj->FAttached);
    EXPECT_EQ(guest->FObj->FHostScript, nullptr);

    // A level releases every attachment before it frees any object.
    std::vector<std::unique_ptr<TScriptObjBase>> level;
    for (int i = 0; i < 3; ++i) {
        level.push_back(std::make_unique<TScriptObjBase>());
        load(*level.back()->FObj, i == 0 ? guestModel() : hostModel());
    }
    ASSERT_TRUE(AttachModel(*level[1], "HAND", *level[0], "GRIP"));
    // Object 1 is now host to 0 and guest of 2, a chain in which each object is tied to a
    // neighbour that might be freed before it.
    ASSERT_TRUE(AttachModel(*level[2], "HAND", *level[1], "HAND"));
    DetachAllOf({level[0].get(), level[1].get(), level[2].get()});
    for (auto& o : level) {
        EXPECT_TRUE(o->FObj->FAttachments.empty());
        EXPECT_FALSE(o->FObj->FAttached);
    }
    level.clear();
}

TEST(Attach, AModelHangsAtOneHostAtATime) {
    TScriptObjBase a, b, guest;
    load(*a.FObj, hostModel());
    load(*b.FObj, hostModel());
    load(*guest.FObj, guestModel());
    ASSERT_TRUE(AttachModel(a, "HAND", guest, "GRIP"));
    // Attaching to b releases the guest from a first. Otherwise both hosts would list the same
    // guest and each would try to place it.
    ASSERT_TRUE(AttachModel(b, "HAND", guest, "GRIP"));
    EXPECT_TRUE(a.FObj->FAttachments.empty());
    EXPECT_EQ(b.FObj->FAttachments.size(), 1u);
    EXPECT_EQ(guest.FObj->FHostScript, &b);
}

} // namespace
