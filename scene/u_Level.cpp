// The level object: clearing, the lookup of objects by instance name and the order in which
// the visible objects are drawn.
#include "scene/u_Level.h"

#include <algorithm>

namespace {

// Changes only the ASCII letters a to z, whatever the locale; every other byte passes through
// unchanged.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

bool listed(const std::vector<TScriptObjBase*>& List, const TScriptObjBase* Object) {
    return std::find(List.begin(), List.end(), Object) != List.end();
}

} // namespace

TArx_Level::TArx_Level() {
    FVisibleRooms.reserve(1024);
    FVisibleObjects.reserve(220);
    FObjects.reserve(220);
}

TArx_Level::~TArx_Level() {
    // Left to the member destructors, the objects would be freed with their attachments still in
    // place; Clear detaches them first.
    Clear();
}

void TArx_Level::Clear() {
    FLoaded = false;
    FVisibleRooms.clear();
    FVisibleObjects.clear();
    // Every attachment is released before any object is freed, so no model is left hanging
    // at a freed host or holding a freed guest.
    std::vector<TScriptObjBase*> objects;
    objects.reserve(FObjects.size());
    for (auto& o : FObjects) objects.push_back(o.second.get());
    DetachAllOf(objects);
    // The memory goes with the records: a level of a million portals or objects leaves
    // nothing held behind it.
    ReleaseAll(FObjects);
    ReleaseAll(FRooms);
    ReleaseAll(FPortals);
    ReleaseAll(FDlfScenes);
    ReleaseAll(FDlfObjects);
    ReleaseAll(FDlfFogs);
    ReleaseAll(FDlfNodes);
    ReleaseAll(FDlfPaths);
    ReleaseAll(FLights);
    ReleaseAll(FVertexColors);
    ReleaseAll(FTextures);
    ReleaseAll(FCells);
    ReleaseAll(FFtsBody);
    ReleaseAll(FAnchors);
    ReleaseAll(FPortalRecords);
    ReleaseAll(FRoomRecords);
}

TScriptObjBase* TArx_Level::FindObject(const std::string& Name) const {
    const std::string key = upper(Name);
    for (const auto& o : FObjects)
        if (upper(o.first) == key) return o.second.get();
    return nullptr;
}

void TArx_Level::SortVisibleObjects() {
    std::vector<TScriptObjBase*>& list = FVisibleObjects;
    // Hosts of visible guests, then guests of every object listed so far.
    const size_t present = list.size();
    // The bound is taken before the loop because push_back grows the list; a host added here is
    // not searched for a host of its own.
    for (size_t i = 0; i < present; ++i) {
        const T3DObject* m = list[i]->FObj.get();
        if (m && m->FHostScript && !listed(list, m->FHostScript)) list.push_back(m->FHostScript);
    }
    const size_t withHosts = list.size();
    // This range includes the hosts just added, so a visible guest also brings in the other guests
    // of its host. Guests added here are not searched in turn.
    for (size_t i = 0; i < withHosts; ++i) {
        const T3DObject* m = list[i]->FObj.get();
        if (!m) continue;
        for (const auto& a : m->FAttachments)
            if (a->FScript && !listed(list, a->FScript)) list.push_back(a->FScript);
    }
    // Unattached objects before attached ones; within each, those that carry attachments.
    auto attached = [](const TScriptObjBase* o) { return o->FObj && o->FObj->FAttached; };
    auto carries = [](const TScriptObjBase* o) {
        return o->FObj && !o->FObj->FAttachments.empty();
    };
    for (size_t i = 0; i + 1 < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j) {
            TScriptObjBase* a = list[i];
            TScriptObjBase* b = list[j];
            // Two objects that rank equal without attachments are swapped too, so the order is not
            // stable: plain objects A, B, C become B, A, C, then C, A, B, and end as C, B, A.
            if ((attached(a) && !attached(b)) || (attached(a) == attached(b) && !carries(a)))
                std::swap(list[i], list[j]);
        }
}

TVector3 TArx_Level::LightPosition(const TArx_Light& Light) const {
    const TVector3 p = Light.Position();
    const TVector3& s = FSceneHeader.ScenePosition;
    // Only the file position is scaled; the scene position is added as it stands.
    return {p.x * WorldScale + s.x, p.y * WorldScale + s.y, p.z * WorldScale + s.z};
}

std::vector<TVector3> TArx_Level::PathPoints(const TArx_Path& Path) const {
    std::vector<TVector3> points;
    points.reserve(Path.Pathways.size());
    const TVector3 at = Path.Position();
    const TVector3& s = FSceneHeader.ScenePosition;
    for (const TArx_Pathway& w : Path.Pathways) {
        const TVector3 d = w.Offset();
        // Each offset counts from the path's position, not from the previous point.
        points.push_back({(at.x + d.x) * WorldScale + s.x, (at.y + d.y) * WorldScale + s.y,
                          (at.z + d.z) * WorldScale + s.z});
    }
    return points;
}

int32_t PickBestHit(const uint32_t* Buffer, size_t Size, int32_t Hits) {
    if (Hits <= 0) return -1;
    int32_t best = -1;
    uint32_t bestDepth = 0;
    size_t at = 0;
    for (int32_t h = 0; h < Hits; ++h) {
        // at never exceeds Size, so the unsigned subtractions here and below cannot wrap. A
        // truncated record gives -1 even when an earlier one had a hit.
        if (Size - at < 3) return -1;
        const uint32_t names = Buffer[at];
        if (names > Size - at - 3) return -1;
        // Records without names are passed over. With 1, 50, 60, 7, 1, 20, 30, 4 and two hits, 7
        // is taken at depth 50, then 4 replaces it at depth 20.
        if (names > 0 && (best < 0 || Buffer[at + 1] < bestDepth)) {
            best = int32_t(Buffer[at + 3]);
            bestDepth = Buffer[at + 1];
        }
        at += 3 + names;
    }
    return best;
}
