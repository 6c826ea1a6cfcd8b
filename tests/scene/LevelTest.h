#pragma once
// Helpers for the level tests.
#include "scene/u_Level.h"

#include <vector>

// The indices in FRooms of the rooms the last visibility pass found, in its order.
inline std::vector<int> VisibleRoomIndices(const TArx_Level& L) {
    std::vector<int> r;
    for (TArxRoom* room : L.FVisibleRooms)
        for (size_t i = 0; i < L.FRooms.size(); ++i)
            if (L.FRooms[i].get() == room) r.push_back(int(i));
    return r;
}
