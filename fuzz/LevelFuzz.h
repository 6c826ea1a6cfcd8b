#pragma once
// The level fuzz targets' common part: the first byte chooses between the whole file (its
// explode included) and the body as if exploded; what reads is then built into rooms,
// compiled and walked by the visibility pass, as a load does.
#include "archive/u_PakTree.h"
#include "scene/u_Camera.h"
#include "scene/u_Level.h"

#include <cstdint>
#include <cstring>

// The first view of what was read, and stand-in objects at the corners of the first rooms
// and at the scene position placed in rooms, as a load places its objects.
inline void AimAndPlace(TArx_Level& L) {
    TCamera camera;
    InitCamera(camera, 4, 3);
    AimFirstView(camera, L);
    std::vector<TVector3> spots{L.FSceneHeader.ScenePosition};
    for (size_t r = 0; r < L.FRooms.size() && r < 32; ++r) {
        spots.push_back(L.FRooms[r]->FMin);
        spots.push_back(L.FRooms[r]->FMax);
    }
    for (const TVector3& p : spots) {
        auto o = std::make_unique<TScriptObjBase>();
        o->FPosition = p;
        L.FObjects.emplace_back("SPOT", std::move(o));
    }
    PlaceObjectsInRooms(L);
}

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
    AimAndPlace(L);
}

// One run of a level reader: byte 0 even, ReadWhole(Stream, Level) on the rest as a whole
// file; odd, ReadBody(Data, Size, Level) on the rest. Then After(Level) on what was read. A
// format or stream error ends the run, as it does for most inputs.
template <typename TWhole, typename TBody, typename TAfter>
void FuzzLevelReader(const uint8_t* Data, size_t Size, TWhole ReadWhole, TBody ReadBody,
                     TAfter After) {
    if (Size < 1) return;
    TArx_Level level;
    try {
        if (Data[0] % 2 == 0) {
            TMemoryStream s;
            s.Write(Data + 1, Size - 1);
            s.SetPosition(0);
            ReadWhole(s, level);
        } else {
            ReadBody(Data + 1, Size - 1, level);
        }
        After(level);
    } catch (const EFormatError&) {
    } catch (const EStreamError&) {
    }
}
