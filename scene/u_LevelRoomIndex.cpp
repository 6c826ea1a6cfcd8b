// The first room whose box holds each of many points (the level's objects, the near-plane
// centres of the first view's aims). The rooms are taken in room order, and each takes the
// points not yet placed that lie in its box out of a tree over the points: every point is
// taken once, and a box costs about the cube root of the points squared however the boxes
// overlap, so the whole costs about the rooms plus the points, never their product.
#include "scene/u_Level.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace {

// Whole hundredths, truncated toward zero, as the rounded box test compares them.
int32_t hundredths(float V) {
    return TruncSat(double(static_cast<long double>(V) * 100.0L));
}

template <class T> struct TBox {
    std::array<T, 3> Min, Max;
};

// Boxes that are equal hold the same points: only the first of them can place any.
template <class T> struct TBoxHash {
    size_t operator()(const TBox<T>& B) const {
        static_assert(sizeof(T) == 4);
        uint64_t h = 1469598103934665603ull;
        for (int a = 0; a < 3; ++a)
            for (const T v : {B.Min[a], B.Max[a]}) {
                const T w = v == T(0) ? T(0) : v; // -0 is 0 here
                uint32_t u;
                std::memcpy(&u, &w, 4);
                h = (h ^ u) * 1099511628211ull;
            }
        return size_t(h);
    }
};
template <class T> struct TBoxEqual {
    bool operator()(const TBox<T>& A, const TBox<T>& B) const {
        for (int a = 0; a < 3; ++a)
            if (!(A.Min[a] == B.Min[a] && A.Max[a] == B.Max[a])) return false;
        return true;
    }
};

// A tree over points (none of them NaN) from which a box takes the points it holds.
template <class T> class TPointTree {
public:
    explicit TPointTree(std::vector<std::array<T, 3>> Points) : FPoints(std::move(Points)) {
        FGone.assign(FPoints.size(), 0);
        FOrder.resize(FPoints.size());
        for (uint32_t i = 0; i < FOrder.size(); ++i) FOrder[i] = i;
        if (FPoints.empty()) return;
        // Top down: each node splits its points at the median along the axis where they
        // spread most.
        struct TTask {
            uint32_t Node, Begin, End;
        };
        std::vector<TTask> tasks{{0, 0, uint32_t(FPoints.size())}};
        FNodes.reserve(2 * FPoints.size() / Leaf + 2);
        FNodes.push_back({});
        while (!tasks.empty()) {
            const TTask t = tasks.back();
            tasks.pop_back();
            TNode n{};
            n.Min = n.Max = FPoints[FOrder[t.Begin]];
            for (uint32_t i = t.Begin; i < t.End; ++i)
                for (int a = 0; a < 3; ++a) {
                    n.Min[a] = std::min(n.Min[a], FPoints[FOrder[i]][a]);
                    n.Max[a] = std::max(n.Max[a], FPoints[FOrder[i]][a]);
                }
            n.Begin = t.Begin, n.End = t.End, n.Alive = t.End - t.Begin;
            if (t.End - t.Begin > Leaf) {
                int axis = 0;
                double widest = -1;
                for (int a = 0; a < 3; ++a) {
                    const double w = double(n.Max[a]) - double(n.Min[a]);
                    if (w > widest) widest = w, axis = a; // an infinite width is the widest
                }
                const uint32_t mid = t.Begin + (t.End - t.Begin) / 2;
                std::nth_element(FOrder.begin() + t.Begin, FOrder.begin() + mid,
                                 FOrder.begin() + t.End, [this, axis](uint32_t A, uint32_t B) {
                                     return FPoints[A][axis] < FPoints[B][axis];
                                 });
                n.Left = uint32_t(FNodes.size());
                n.Right = n.Left + 1;
                tasks.push_back({n.Left, t.Begin, mid});
                tasks.push_back({n.Right, mid, t.End});
                FNodes.push_back({});
                FNodes.push_back({});
            }
            FNodes[t.Node] = n;
        }
    }

    bool Empty() const { return FNodes.empty() || FNodes[0].Alive == 0; }

    // Takes out every point still in the tree that B holds (min <= coordinate <= max on each
    // axis); Found(point number) for each.
    template <class F> void Take(const TBox<T>& B, F&& Found) {
        if (!FNodes.empty()) take(0, B, Found);
    }

private:
    static constexpr uint32_t Leaf = 8;
    struct TNode {
        std::array<T, 3> Min, Max; // around the node's points
        uint32_t Begin, End;       // its points in FOrder
        uint32_t Left, Right;      // 0: a leaf
        uint32_t Alive;            // points not yet taken
    };
    static bool holds(const TBox<T>& B, const std::array<T, 3>& P) {
        return B.Min[0] <= P[0] && P[0] <= B.Max[0] && B.Min[1] <= P[1] && P[1] <= B.Max[1] &&
               B.Min[2] <= P[2] && P[2] <= B.Max[2];
    }
    template <class F> uint32_t take(uint32_t Node, const TBox<T>& B, F& Found) {
        const TNode& n = FNodes[Node];
        if (n.Alive == 0) return 0;
        bool inside = true;
        for (int a = 0; a < 3; ++a) {
            if (n.Max[a] < B.Min[a] || n.Min[a] > B.Max[a]) return 0;
            inside = inside && B.Min[a] <= n.Min[a] && n.Max[a] <= B.Max[a];
        }
        uint32_t taken = 0;
        if (inside || n.Left == 0) {
            // A node wholly inside is emptied, and never walked again.
            for (uint32_t i = n.Begin; i < n.End; ++i) {
                const uint32_t k = FOrder[i];
                if (!FGone[k] && (inside || holds(B, FPoints[k]))) {
                    FGone[k] = 1;
                    Found(k);
                    ++taken;
                }
            }
        } else {
            const uint32_t left = n.Left, right = n.Right;
            taken = take(left, B, Found);
            taken += take(right, B, Found);
        }
        FNodes[Node].Alive -= taken;
        return taken;
    }

    std::vector<std::array<T, 3>> FPoints;
    std::vector<uint8_t> FGone;
    std::vector<uint32_t> FOrder;
    std::vector<TNode> FNodes;
};

// The rooms' boxes in room order, each with its room's number; a box equal to an earlier
// one is left out (a level may hold a million empty rooms, all of one box).
template <class T> class TRoomBoxes {
public:
    void Add(const TBox<T>& B, int32_t Room) {
        if (FSeen.insert(B).second) FBoxes.push_back({B, Room});
    }
    // Result[Slots[i]] := the room of the first box that holds point i of Points.
    void Place(std::vector<std::array<T, 3>> Points, const std::vector<uint32_t>& Slots,
               std::vector<int32_t>& Result) {
        FSeen = {};
        TPointTree<T> tree(std::move(Points));
        for (const auto& [box, room] : FBoxes) {
            if (tree.Empty()) return;
            tree.Take(box, [&](uint32_t k) { Result[Slots[k]] = room; });
        }
    }

private:
    std::vector<std::pair<TBox<T>, int32_t>> FBoxes;
    std::unordered_set<TBox<T>, TBoxHash<T>, TBoxEqual<T>> FSeen;
};

} // namespace

std::vector<int32_t> FirstRoomsHolding(const std::vector<std::unique_ptr<TArxRoom>>& Rooms,
                                       std::span<const TVector3> Points, TRoomRule Rule) {
    std::vector<int32_t> result(Points.size(), -1);
    std::vector<uint32_t> slots;
    if (Rule == TRoomRule::ExactBox) {
        // Not a number is in no box, and a box with such a bound holds nothing.
        auto nan = [](const TVector3& V) {
            return std::isnan(V.x) || std::isnan(V.y) || std::isnan(V.z);
        };
        std::vector<std::array<float, 3>> points;
        for (size_t i = 0; i < Points.size(); ++i)
            if (!nan(Points[i])) {
                points.push_back({Points[i].x, Points[i].y, Points[i].z});
                slots.push_back(uint32_t(i));
            }
        TRoomBoxes<float> boxes;
        for (size_t r = 0; r < Rooms.size(); ++r) {
            const TArxRoom& room = *Rooms[r];
            if (nan(room.FMin) || nan(room.FMax)) continue;
            boxes.Add({{room.FMin.x, room.FMin.y, room.FMin.z},
                       {room.FMax.x, room.FMax.y, room.FMax.z}},
                      int32_t(r));
        }
        boxes.Place(std::move(points), slots, result);
    } else {
        std::vector<std::array<int32_t, 3>> points;
        for (size_t i = 0; i < Points.size(); ++i) {
            points.push_back(
                {hundredths(Points[i].x), hundredths(Points[i].y), hundredths(Points[i].z)});
            slots.push_back(uint32_t(i));
        }
        TRoomBoxes<int32_t> boxes;
        for (size_t r = 0; r < Rooms.size(); ++r) {
            const TArxRoom& room = *Rooms[r];
            if (!room.FHasFaces) continue;
            boxes.Add({{hundredths(room.FMin.x), hundredths(room.FMin.y), hundredths(room.FMin.z)},
                       {hundredths(room.FMax.x), hundredths(room.FMax.y), hundredths(room.FMax.z)}},
                      int32_t(r));
        }
        boxes.Place(std::move(points), slots, result);
    }
    return result;
}

void PlaceObjectsInRooms(TArx_Level& L) {
    std::vector<TVector3> at;
    at.reserve(L.FObjects.size());
    for (const auto& o : L.FObjects) at.push_back(o.second->FPosition);
    const std::vector<int32_t> rooms = FirstRoomsHolding(L.FRooms, at, TRoomRule::ExactBox);
    for (size_t i = 0; i < rooms.size(); ++i)
        if (rooms[i] >= 0) L.FRooms[size_t(rooms[i])]->FObjects.push_back(L.FObjects[i].second.get());
}
