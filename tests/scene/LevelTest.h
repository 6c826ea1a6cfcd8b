#pragma once
// Helpers for the level tests.
#include "archive/u_PakTree.h"
#include "scene/u_Level.h"
#include "tests/support/LevelFixture.h"

#include <vector>

// Loads the level of a fixture's three files into Level.
inline void LoadFixtureLevel(const TLevelFixture& L, TArx_Level& Level, TArxTree& Tree) {
    TMemoryStream dlf, llf, fts;
    dlf.WriteString(BuildDlf(L)), llf.WriteString(BuildLlf(L)), fts.WriteString(BuildFts(L));
    dlf.SetPosition(0), llf.SetPosition(0), fts.SetPosition(0);
    LoadArxLevel(dlf, llf, fts, Level, Tree);
}

// A room's floor (y = 0) and ceiling (y = -3) over x0..x1, z0..z1.
inline void FloorAndCeiling(std::vector<TLevelPoly>& Polys, float X0, float X1, float Z0, float Z1,
                            int16_t Room) {
    Polys.push_back(LevelQuad({X0, 0, Z0}, {X1, 0, Z0}, {X1, 0, Z1}, {X0, 0, Z1}, 1, Room));
    Polys.push_back(LevelQuad({X0, -3, Z0}, {X1, -3, Z0}, {X1, -3, Z1}, {X0, -3, Z1}, 1, Room));
}

// The indices in FRooms of the rooms the last visibility pass found, in its order.
inline std::vector<int> VisibleRoomIndices(const TArx_Level& L) {
    std::vector<int> r;
    for (TArxRoom* room : L.FVisibleRooms)
        for (size_t i = 0; i < L.FRooms.size(); ++i)
            if (L.FRooms[i].get() == room) r.push_back(int(i));
    return r;
}
