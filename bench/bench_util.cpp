// Speed of the routines that run per posed vertex group, per vertex or per room corner.
#include "archive/u_UtilList.h"
#include "archive/u_UtilMath.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {
uint32_t Lcg(uint32_t& Seed) {
    Seed = Seed * 1103515245u + 12345u;
    return Seed >> 8;
}

void BM_MatrixMultiply(benchmark::State& State) {
    TMatrix4 a, b, r;
    RotationMatrix(0.3, -1.2, 2.0, a);
    RotationMatrix(-0.7, 0.4, 0.1, b);
    for (auto _ : State) {
        MatrixMultiply(a, b, r);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixMultiply);

// One rotation applied to the vertices of a model-sized group.
void BM_MatrixTransformPoint(benchmark::State& State) {
    TMatrix4 m;
    RotationMatrix(0.3, -1.2, 2.0, m);
    std::vector<TVector3> v(size_t(State.range(0)));
    for (size_t i = 0; i < v.size(); ++i) v[i] = {float(i), float(i) * 0.5f, -float(i)};
    for (auto _ : State) {
        for (TVector3& p : v) MatrixTransformPoint(m, p, p);
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * State.range(0));
}
BENCHMARK(BM_MatrixTransformPoint)->Arg(1000);

void BM_RotatePoint(benchmark::State& State) {
    TVector3 p{1, 2, 3};
    const TVector3 angles{0.01f, 0.02f, 0.03f}, centre{0, 0, 0};
    for (auto _ : State) {
        RotatePoint(angles, p, centre, p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_RotatePoint);

void BM_QuatSlerp(benchmark::State& State) {
    TQuaternion a{0.9f, 0.1f, 0.3f, 0.2f}, b{0.2f, 0.7f, -0.1f, 0.6f}, r;
    QuatNormalize(a, a);
    QuatNormalize(b, b);
    double t = 0;
    for (auto _ : State) {
        QuatSlerp(a, b, r, t);
        t = t < 1 ? t + 0.001 : 0;
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_QuatSlerp);

// The six near-plane points of the camera.
void BM_SortPoints6(benchmark::State& State) {
    const TVector3 src[6] = {{3.1f, 2, 1}, {-1, 5, 2}, {3.1f, 0, 1},
                             {0, 0, 0},    {2, 2, 2},  {-1, 4, 2}};
    TVector3 p[6];
    for (auto _ : State) {
        for (int i = 0; i < 6; ++i) p[i] = src[i];
        SortPoints(6, p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_SortPoints6);

// Filling a list with the default step and with a step that fits the expected size.
void BM_IntegerListAdd(benchmark::State& State) {
    const int32_t n = int32_t(State.range(0));
    for (auto _ : State) {
        TIntegerList list;
        if (State.range(1)) list.FDelta = n + 1;
        for (int32_t i = 0; i < n; ++i) list.Add(i);
        benchmark::DoNotOptimize(list.FItems.get());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * n);
}
BENCHMARK(BM_IntegerListAdd)->Args({10000, 0})->Args({10000, 1});

// Sorted insertion of random values (two block copies per insertion).
void BM_SortedListAdd(benchmark::State& State) {
    const int32_t n = int32_t(State.range(0));
    for (auto _ : State) {
        TIntegerSortedList list;
        list.FDelta = n + 1;
        uint32_t seed = 7;
        for (int32_t i = 0; i < n; ++i) list.Add(int32_t(Lcg(seed) % 100000));
        benchmark::DoNotOptimize(list.FItems.get());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * n);
}
BENCHMARK(BM_SortedListAdd)->Arg(500)->Arg(5000);

// Membership tests, as the animation makes for every vertex of every animated group.
void BM_SortedListIndexOf(benchmark::State& State) {
    const int32_t n = int32_t(State.range(0));
    TIntegerSortedList list;
    list.FDelta = n + 1;
    for (int32_t i = 0; i < n; ++i) list.Add(i * 2);
    uint32_t seed = 3;
    for (auto _ : State) {
        const int32_t v = int32_t(Lcg(seed) % uint32_t(2 * n));
        benchmark::DoNotOptimize(list.IndexOf(v));
    }
}
BENCHMARK(BM_SortedListIndexOf)->Arg(32)->Arg(4000);
} // namespace

BENCHMARK_MAIN();
