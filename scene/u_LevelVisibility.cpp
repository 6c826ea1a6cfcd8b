// Portal visibility: which rooms the camera sees, walking from the rooms around the near
// plane's centre through the portals, the view window narrowed at every portal.
//
// The walk is depth first over an explicit stack (its depth is at most the number of rooms);
// every room is visited at most once and every portal tested at most once per frame.
#include "scene/u_Camera.h"
#include "scene/u_Level.h"

// ComputeVisibility resets the per-frame flags on rooms and portals, then starts a walk from the
// rooms with faces whose box holds the camera's near centre. visitRoom carries a window of six
// points and six rays from room to room. TestPortal throws those rays onto a portal's plane and,
// when they meet the portal, returns a smaller window for the rooms behind it. The walk's results
// are the FVisible flags, FVisibleRooms and, gathered from those rooms, FVisibleObjects.
// AimFirstView places the camera so that its near centre lies in a room with faces, which such a
// walk needs to start.
void (*DebugPointHook)(const TVector3& P, float R, float G, float B) = nullptr;
void (*DebugLineHook)(const TVector3& P1, const TVector3& P2, float R, float G, float B) = nullptr;

namespace {

void debugPoint(bool On, const TVector3& P, float R, float G, float B) {
    if (On && DebugPointHook) DebugPointHook(P, R, G, B);
}

} // namespace

int ClipRaysToPortal(const TArxPortal& P, const TVector3* W, const TVector3* R, TVector3* H,
                     uint8_t* F, bool Debug) {
    int n = 0;
    for (int i = 0; i < 6; ++i) {
        const double d = DotProduct(R[i], P.FNormal);
        // A ray parallel to the plane has no hit, and dividing by d would fail.
        if (d == 0) {
            F[i] = 0;
            H[i] = W[i];
            continue;
        }
        // Solves plane(W + t*R) = 0, which holds only while FNormal equals the first three values
        // of FPlane. For plane z = 10 (0, 0, 1, -10), W.z = 4 and R.z = 0.5, t = 6 / 0.5 = 12 and
        // the hit has z = 4 + 6 = 10.
        const float t = float(-(double(P.FPlane[0]) * W[i].x + double(P.FPlane[1]) * W[i].y +
                                double(P.FPlane[2]) * W[i].z + P.FPlane[3]) /
                              d);
        TVector3 hit;
        VecScale(R[i], hit, t);
        VecAdd(W[i], hit, hit);
        // A negative t puts the plane behind the ray's start; t = 0, a start on the plane itself,
        // counts as a hit.
        if (t < 0) {
            F[i] = 0;
            debugPoint(Debug, hit, 1, 0, 0);
            H[i] = W[i];
        } else {
            F[i] = 1;
            ++n;
            H[i] = hit;
            debugPoint(Debug, hit, 0, 0, 1);
        }
    }
    // Callers treat the first n entries of H as the hits, so flagged points have to come first.
    SortPointsFlagged(6, H, F);
    if (Debug && DebugLineHook) {
        static const int pairs[7][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {3, 5}, {2, 4}};
        for (const auto& p : pairs)
            if (F[p[0]] && F[p[1]]) DebugLineHook(H[p[0]], H[p[1]], 1, 1, 0);
    }
    return n;
}

bool PointsTouchPortal(int N, const TVector3* H, const TArxPortal& P) {
    for (int k = 0; k < N; ++k)
        if (InBoxRounded(H[k], P.FMin, P.FMax)) return true;
    // Without a hit, H[0] is no point on the plane, so no box may be built from it.
    if (N <= 0) return false;
    TVector3 lo = H[0], hi = H[0];
    for (int k = 1; k < N; ++k) {
        if (H[k].x < lo.x) lo.x = H[k].x;
        if (H[k].y < lo.y) lo.y = H[k].y;
        if (H[k].z < lo.z) lo.z = H[k].z;
        if (H[k].x > hi.x) hi.x = H[k].x;
        if (H[k].y > hi.y) hi.y = H[k].y;
        if (H[k].z > hi.z) hi.z = H[k].z;
    }
    // Catches a portal smaller than the window: with hits at 0 and 10 and a portal from 4 to 6, no
    // hit is inside the portal, but its corners are inside the hits' box.
    for (const TVector3& c : P.FCorners)
        if (InBoxRounded(c, lo, hi)) return true;
    return false;
}

// Tests one portal from a room with the window W, R. When the portal is visible, H and R2
// receive the narrowed window and the result is true.
bool TestPortal(TArxPortal& P, const TVector3* W, const TVector3* R, const TVector3& Eye,
                TVector3* H, TVector3* R2, bool Debug) {
    uint8_t f[6];
    int n = ClipRaysToPortal(P, W, R, H, f, Debug);
    bool visible;
    if (n >= 4) {
        visible = PointsTouchPortal(n, H, P);
    } else {
        visible = false;
        for (int k = 0; k < n && !visible; ++k) visible = InBoxRounded(H[k], P.FMin, P.FMax);
        // Two hits may lie on either side of the portal: at x = 0 and 10 with a portal from 4 to
        // 6, the middle, 5, is inside.
        if (!visible && n == 2) {
            TVector3 m;
            VecMiddle(H[0], H[1], m);
            visible = InBoxRounded(m, P.FMin, P.FMax);
        }
        if (visible) { // the window becomes the whole portal
            const TVector3* c = P.FCorners;
            H[0] = c[0];
            H[1] = c[1];
            H[4] = c[2];
            H[5] = c[3];
            VecMiddle(c[0], c[2], H[2]);
            VecMiddle(c[1], c[3], H[3]);
            n = 6;
        }
    }
    if (!visible) return false;
    P.FVisible = true;
    // Pulling the hits into the portal's box is what narrows the window.
    for (int k = 0; k < n; ++k) {
        TVector3& h = H[k];
        if (h.x < P.FMin.x) h.x = P.FMin.x;
        if (h.y < P.FMin.y) h.y = P.FMin.y;
        if (h.z < P.FMin.z) h.z = P.FMin.z;
        if (h.x > P.FMax.x) h.x = P.FMax.x;
        if (h.y > P.FMax.y) h.y = P.FMax.y;
        if (h.z > P.FMax.z) h.z = P.FMax.z;
    }
    // The window is three pairs, 0-1, 2-3 and 4-5, with the middle pair halfway between the outer
    // ones. Four hits fill only the first two pairs, so the second moves out before its place is
    // overwritten: pairs at y = 0 and 8 become 0, 4 and 8.
    if (n == 4) {
        H[4] = H[2];
        H[5] = H[3];
        VecMiddle(H[0], H[4], H[2]);
        VecMiddle(H[1], H[5], H[3]);
    }
    // New rays run from the eye through the window points, and the next test starts them at those
    // points, so portals nearer than this one fall behind them.
    for (int k = 0; k < 6; ++k) {
        TVector3 d;
        VecFromTo(Eye, H[k], d);
        VecNormalize(d, R2[k]);
    }
    return true;
}

bool StartsVisibility(const TArxRoom& Room, const TVector3& P) {
    return Room.FHasFaces && InBoxRounded(P, Room.FMin, Room.FMax);
}

void TArx_Level::visitRoom(TArxRoom* Start, const TVector3* W, const TVector3* R) {
    // Several start rooms may hold the near centre, and an earlier walk in the same frame may
    // already have entered this one.
    if (!Start->FToVisit) return;
    const TVector3 eye = Camera->FEye;
    auto enter = [this](TArxRoom* Room, const TVector3* AW, const TVector3* AR) {
        FVisibleRooms.push_back(Room);
        // Cleared on entry, before the room's portals are looked at, so a ring of portals cannot
        // lead back here.
        Room->FToVisit = false;
        TVisit& v = FVisitStack.emplace_back();
        v.Room = Room;
        for (int k = 0; k < 6; ++k) v.W[k] = AW[k], v.R[k] = AR[k];
        v.NextPortal = 0;
        v.Open = nullptr;
        v.NextRoom = 0;
    };
    FVisitStack.clear();
    enter(Start, W, R);
    while (!FVisitStack.empty()) {
        TVisit& v = FVisitStack.back();
        // Open is the visible portal being passed through; its remaining rooms are entered before
        // this room's next portal is tested.
        if (v.Open) {
            TArxRoom* next = nullptr;
            while (v.NextRoom < v.Open->FRooms.size() && !next) {
                TArxRoom* q = v.Open->FRooms[v.NextRoom++];
                if (q->FHasFaces && q->FToVisit) next = q;
            }
            if (!next) {
                v.Open = nullptr;
                continue;
            }
            TVector3 h[6], r2[6];
            // Copied out first because growing the stack can move v, and enter would then read its
            // window from freed memory.
            for (int k = 0; k < 6; ++k) h[k] = v.H[k], r2[k] = v.R2[k];
            enter(next, h, r2); // v may move
            continue;
        }
        if (v.NextPortal >= v.Room->FPortals.size()) {
            FVisitStack.pop_back();
            continue;
        }
        TArxPortal* p = v.Room->FPortals[v.NextPortal++];
        // A portal reached from rooms on both sides is tested only with the first window that gets
        // to it, even when that test fails.
        if (!p->FUntested) continue;
        p->FUntested = false;
        // The narrowed window goes to v.H and v.R2, leaving v.W and v.R intact for this room's
        // other portals.
        if (TestPortal(*p, v.W, v.R, eye, v.H, v.R2, FDebug)) {
            v.Open = p;
            v.NextRoom = 0;
        }
    }
}

void TArx_Level::ComputeVisibility() {
    FVisibleRooms.clear();
    FVisibleObjects.clear();
    for (auto& r : FRooms) r->FToVisit = true;
    for (auto& p : FPortals) {
        p->FUntested = true;
        p->FVisible = false;
    }
    // With no camera the lists stay empty and no portal is visible; visitRoom relies on this check
    // when it reads the eye.
    if (!Camera) return;
    const TCamera& c = *Camera;
    for (auto& r : FRooms)
        if (StartsVisibility(*r, c.FNearCenter)) visitRoom(r.get(), c.FNearPoints, c.FRays);
    // Objects follow the order in which rooms were entered, and one listed by two visible rooms
    // appears twice.
    for (TArxRoom* r : FVisibleRooms)
        FVisibleObjects.insert(FVisibleObjects.end(), r->FObjects.begin(), r->FObjects.end());
}

void AimFirstView(TCamera& C, const TArx_Level& L) {
    struct TChanged { // the camera stays marked changed, as after any LookAt
        TCamera& Camera;
        ~TChanged() { Camera.FDirty = true; }
    } changed{C};
    const TArxRoom* firstFaced = nullptr;
    for (const auto& r : L.FRooms)
        if (r->FHasFaces) {
            firstFaced = r.get();
            break;
        }
    // Looks along +z from one unit before the target. UpdateFrustum has to follow LookAt because
    // FNearCenter is read right after.
    auto aim = [&C](const TVector3& T) {
        C.LookAt({T.x, T.y, T.z - 1}, T, {0, -1, 0});
        C.UpdateFrustum();
    };
    const bool objects = L.FDlfHeader.ObjectCount() != 0 && !L.FDlfObjects.empty();
    std::vector<TVector3> targets{objects ? L.FDlfObjects[0].Position
                                          : L.FSceneHeader.ScenePosition};
    if (!firstFaced) { // no room can be seen: the first aim stays
        aim(targets[0]);
        return;
    }
    for (size_t i = 1; objects && i < L.FDlfObjects.size(); ++i)
        targets.push_back(L.FDlfObjects[i].Position);
    // Where each aim puts the near plane's centre, then the first aim whose centre lies in a
    // room with faces.
    std::vector<TVector3> centres;
    centres.reserve(targets.size());
    for (const TVector3& t : targets) {
        aim(t);
        centres.push_back(C.FNearCenter);
    }
    const std::vector<int32_t> rooms = FirstRoomsHolding(L.FRooms, centres, TRoomRule::RoundedBox);
    for (size_t i = 0; i < targets.size(); ++i)
        if (rooms[i] >= 0) {
            // The loop above left the camera at the last target, so the chosen one is aimed at
            // again.
            aim(targets[i]);
            return;
        }
    TVector3 centre;
    VecMiddle(firstFaced->FMin, firstFaced->FMax, centre);
    // Stepping back by FNear puts the near centre on the middle of the room's box: with centre z =
    // 100 and FNear = 2, the eye is at 98 and the near plane at 100.
    const TVector3 eye{centre.x, centre.y, centre.z - C.FNear};
    C.LookAt(eye, {eye.x, eye.y, eye.z + 1}, {0, -1, 0});
    C.UpdateFrustum();
}
