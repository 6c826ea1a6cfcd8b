// The first room whose box holds a point, found through a tree of boxes over the rooms, so
// that placing a level's objects and choosing its first view cost about the objects plus the
// rooms, whatever their counts.
#include "scene/u_Level.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace {

// Whole hundredths, truncated toward zero, as the rounded box test compares them.
int32_t hundredths(float V) {
    return TruncSat(double(static_cast<long double>(V) * 100.0L));
}

template <class T> struct TRoomBoxTree {
    static_assert(sizeof(T) == 4);
    struct TBox {
        T Min[3], Max[3];
        uint32_t Room;
    };
    struct TNode {
        T Min[3], Max[3];
        uint32_t FirstRoom;  // the lowest room number below the node
        uint32_t Begin, End; // a leaf's boxes; an inner node's children are Begin and End
        bool Leaf;
    };
    struct THash {
        size_t operator()(const TBox& B) const {
            uint64_t h = 1469598103934665603ull;
            for (int a = 0; a < 3; ++a)
                for (const T* v : {&B.Min[a], &B.Max[a]}) {
                    uint32_t u = 0;
                    const T w = *v == T(0) ? T(0) : *v; // -0 is 0 here
                    std::memcpy(&u, &w, 4);
                    h = (h ^ u) * 1099511628211ull;
                }
            return size_t(h);
        }
    };
    struct TEqual {
        bool operator()(const TBox& A, const TBox& B) const {
            for (int a = 0; a < 3; ++a)
                if (!(A.Min[a] == B.Min[a] && A.Max[a] == B.Max[a])) return false;
            return true;
        }
    };
    std::vector<TBox> Boxes;
    std::vector<TNode> Nodes;
    std::unordered_set<TBox, THash, TEqual> Seen; // while boxes are added

    static bool holds(const T* Min, const T* Max, const T* P) {
        return Min[0] <= P[0] && P[0] <= Max[0] && Min[1] <= P[1] && P[1] <= Max[1] &&
               Min[2] <= P[2] && P[2] <= Max[2];
    }

    // Boxes come in room order; a box equal to an earlier one can never be the first to
    // hold a point and is left out (a level may hold a million empty rooms, all of one box).
    void Add(const TBox& B) {
        if (Seen.insert(B).second) Boxes.push_back(B);
    }

    void Build() {
        Seen = {};
        Nodes.clear();
        if (Boxes.empty()) return;
        Nodes.reserve(2 * Boxes.size() / Leaf + 2);
        // Top down: each node splits its boxes at the median of their centres along the axis
        // where the centres spread most.
        struct TTask {
            uint32_t Node, Begin, End;
        };
        std::vector<TTask> tasks{{0, 0, uint32_t(Boxes.size())}};
        Nodes.push_back({});
        while (!tasks.empty()) {
            const TTask t = tasks.back();
            tasks.pop_back();
            TNode& n = Nodes[t.Node];
            double lo[3], hi[3];
            for (int a = 0; a < 3; ++a) {
                n.Min[a] = Boxes[t.Begin].Min[a];
                n.Max[a] = Boxes[t.Begin].Max[a];
                lo[a] = INFINITY, hi[a] = -INFINITY;
            }
            n.FirstRoom = UINT32_MAX;
            for (uint32_t i = t.Begin; i < t.End; ++i) {
                const TBox& b = Boxes[i];
                n.FirstRoom = std::min(n.FirstRoom, b.Room);
                for (int a = 0; a < 3; ++a) {
                    n.Min[a] = std::min(n.Min[a], b.Min[a]);
                    n.Max[a] = std::max(n.Max[a], b.Max[a]);
                    const double c = centre(b, a);
                    lo[a] = std::min(lo[a], c), hi[a] = std::max(hi[a], c);
                }
            }
            if (t.End - t.Begin <= Leaf) {
                n.Leaf = true, n.Begin = t.Begin, n.End = t.End;
                continue;
            }
            int axis = 0;
            for (int a = 1; a < 3; ++a)
                if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
            const uint32_t mid = t.Begin + (t.End - t.Begin) / 2;
            std::nth_element(
                Boxes.begin() + t.Begin, Boxes.begin() + mid, Boxes.begin() + t.End,
                [axis](const TBox& A, const TBox& B) { return centre(A, axis) < centre(B, axis); });
            n.Leaf = false;
            n.Begin = uint32_t(Nodes.size());
            n.End = n.Begin + 1;
            tasks.push_back({n.Begin, t.Begin, mid});
            tasks.push_back({n.End, mid, t.End});
            Nodes.push_back({}); // n is not used past here: the vector may move
            Nodes.push_back({});
        }
    }

    // The lowest room number whose box holds P; UINT32_MAX for none.
    uint32_t First(const T* P) const {
        uint32_t best = UINT32_MAX;
        if (Nodes.empty()) return best;
        uint32_t stack[128];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const TNode& n = Nodes[stack[--top]];
            if (n.FirstRoom >= best || !holds(n.Min, n.Max, P)) continue;
            if (n.Leaf) {
                for (uint32_t i = n.Begin; i < n.End; ++i)
                    if (Boxes[i].Room < best && holds(Boxes[i].Min, Boxes[i].Max, P))
                        best = Boxes[i].Room;
                continue;
            }
            // The child with the lower first room is looked at first: once it has found a
            // room, the other is passed over when everything in it comes later.
            uint32_t a = n.Begin, b = n.End;
            if (Nodes[b].FirstRoom < Nodes[a].FirstRoom) std::swap(a, b);
            stack[top++] = b;
            stack[top++] = a;
        }
        return best;
    }

private:
    static constexpr uint32_t Leaf = 4;
    // A box's centre on an axis for the split (a spread of infinities counts as 0).
    static double centre(const TBox& B, int Axis) {
        const double c = (double(B.Min[Axis]) + double(B.Max[Axis])) / 2;
        return std::isnan(c) ? 0.0 : c;
    }
};

} // namespace

struct TRoomFinder::TTrees {
    TRoomBoxTree<float> Exact;
    TRoomBoxTree<int32_t> Rounded;
};

TRoomFinder::TRoomFinder(const std::vector<std::unique_ptr<TArxRoom>>& Rooms, TRule Rule)
    : FRule(Rule), FTrees(std::make_unique<TTrees>()) {
    if (Rule == ExactBox) {
        for (size_t r = 0; r < Rooms.size(); ++r) {
            const TArxRoom& room = *Rooms[r];
            const float v[6] = {room.FMin.x, room.FMin.y, room.FMin.z,
                                room.FMax.x, room.FMax.y, room.FMax.z};
            // A bound that is not a number holds nothing.
            if (std::any_of(v, v + 6, [](float f) { return std::isnan(f); })) continue;
            FTrees->Exact.Add({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, uint32_t(r)});
        }
        FTrees->Exact.Build();
    } else {
        for (size_t r = 0; r < Rooms.size(); ++r) {
            const TArxRoom& room = *Rooms[r];
            if (!room.FHasFaces) continue;
            FTrees->Rounded.Add(
                {{hundredths(room.FMin.x), hundredths(room.FMin.y), hundredths(room.FMin.z)},
                 {hundredths(room.FMax.x), hundredths(room.FMax.y), hundredths(room.FMax.z)},
                 uint32_t(r)});
        }
        FTrees->Rounded.Build();
    }
}

TRoomFinder::~TRoomFinder() = default;

int32_t TRoomFinder::First(const TVector3& P) const {
    uint32_t r;
    if (FRule == ExactBox) {
        if (std::isnan(P.x) || std::isnan(P.y) || std::isnan(P.z)) return -1;
        const float p[3] = {P.x, P.y, P.z};
        r = FTrees->Exact.First(p);
    } else {
        const int32_t p[3] = {hundredths(P.x), hundredths(P.y), hundredths(P.z)};
        r = FTrees->Rounded.First(p);
    }
    return r == UINT32_MAX ? -1 : int32_t(r);
}

void PlaceObjectsInRooms(TArx_Level& L) {
    const TRoomFinder finder(L.FRooms, TRoomFinder::ExactBox);
    for (auto& o : L.FObjects) {
        const int32_t r = finder.First(o.second->FPosition);
        if (r >= 0) L.FRooms[size_t(r)]->FObjects.push_back(o.second.get());
    }
}
