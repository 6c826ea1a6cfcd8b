#pragma once
// The level fuzz targets' common part: the first byte chooses between the whole file (its
// explode included) and the body as if exploded; what reads is then built into rooms,
// compiled and walked by the visibility pass, as a load does.
#include "archive/u_PakTree.h"
#include "scene/u_Camera.h"
#include "scene/u_Level.h"

#include <cstdint>
#include <cstring>

inline void BuildAndWalk(TArx_Level& L) {
    BuildRooms(L);
    for (auto& r : L.FRooms) r->Compile();
    if (!Camera) Camera = std::make_unique<TCamera>();
    InitCamera(*Camera, 4, 3);
    const TVector3 c = L.FRooms.empty() ? TVector3{0, 0, 0} : L.FRooms[0]->FMin;
    Camera->LookAt({c.x + 0.5f, c.y - 0.5f, c.z + 0.5f}, {c.x + 2, c.y - 0.5f, c.z + 3},
                   {0, -1, 0});
    Camera->UpdateFrustum();
    L.ComputeVisibility();
    L.SortVisibleObjects();
}
