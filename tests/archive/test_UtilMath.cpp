/*
 * Checks vector, quaternion, matrix, point sorting and number conversion helpers against values
 * worked out by hand, against the standard library or against one another. Two demands recur: a
 * result may overwrite an input, and intermediate values are held in double before being rounded
 * to float. Matrices are 16 floats in row-major order that act on column vectors, with the
 * translation in elements 3, 7 and 11. Use3DNow is shared by the whole program, so the test that
 * switches it puts it back.
 */
#include "archive/u_UtilMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kHalfPi = std::numbers::pi / 2;

// The tolerance is absolute and applies to each component by itself; What identifies the table row
// when a check fails.
void ExpectNear(const TVector3& Got, const TVector3& Want, float Tol, const std::string& What) {
    EXPECT_NEAR(Got.x, Want.x, Tol) << What;
    EXPECT_NEAR(Got.y, Want.y, Tol) << What;
    EXPECT_NEAR(Got.z, Want.z, Tol) << What;
}

void ExpectNear(const TQuaternion& Got, const TQuaternion& Want, float Tol,
                const std::string& What) {
    EXPECT_NEAR(Got.w, Want.w, Tol) << What;
    EXPECT_NEAR(Got.x, Want.x, Tol) << What;
    EXPECT_NEAR(Got.y, Want.y, Tol) << What;
    EXPECT_NEAR(Got.z, Want.z, Tol) << What;
}

TMatrix4 Identity() {
    TMatrix4 m;
    MatrixIdentity(m);
    return m;
}

// All 16 elements differ, so a transposed or misplaced index changes the result. Counting(1) holds
// 1 to 4 in its first row and 5 to 8 in the second.
TMatrix4 Counting(float First) {
    TMatrix4 m;
    for (int i = 0; i < 16; ++i) m[i] = First + float(i);
    return m;
}
} // namespace

// Binary vector operations, each also with its result in place of either input.
TEST(UtilMath, VectorOperationsAndAliasing) {
    using Op = std::function<void(const TVector3&, const TVector3&, TVector3&)>;
    struct Case {
        const char* name;
        Op op;
        TVector3 a, b, want;
    };
    // In the row "cross in double", x is 4097 * 4097 - 4096 * 4098 = 16785409 - 16785408 = 1. In
    // "middle in double" the sum is 6e38, beyond the largest float of about 3.4e38. The one-input
    // operations are wrapped in lambdas that ignore the second vector, so that they fit Op.
    const std::vector<Case> cases = {
        {"cross x*y", CrossProduct, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"cross y*x", CrossProduct, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"cross", CrossProduct, {2, 3, 4}, {5, 6, 7}, {-3, 6, -3}},
        // 4097 * 4097 is not a float: single-precision products would lose the 1.
        {"cross in double", CrossProduct, {0, 4097, 4096}, {0, 4098, 4097}, {1, 0, 0}},
        {"from-to", VecFromTo, {1, 2, 3}, {4, 6, 8}, {3, 4, 5}},
        {"add", VecAdd, {1, 2, 3}, {-4, 0.5f, 8}, {-3, 2.5f, 11}},
        {"sub", VecSub, {1, 2, 3}, {-4, 0.5f, 8}, {5, 1.5f, -5}},
        {"middle", VecMiddle, {1, 2, 3}, {3, 4, 6}, {2, 3, 4.5f}},
        // The sum overflows a float; the middle does not.
        {"middle in double", VecMiddle, {3e38f, 0, 0}, {3e38f, 1, 0}, {3e38f, 0.5f, 0}},
        {"scale",
         [](const TVector3& v, const TVector3&, TVector3& r) { VecScale(v, r, 2.5); },
         {1, -2, 3},
         {},
         {2.5f, -5, 7.5f}},
        {"negate",
         [](const TVector3& v, const TVector3&, TVector3& r) { VecNegate(v, r); },
         {1, -2, 0},
         {},
         {-1, 2, -0.0f}},
    };
    for (const Case& c : cases) {
        TVector3 r{};
        c.op(c.a, c.b, r);
        EXPECT_EQ(r, c.want) << c.name;
        // Fresh copies are needed because the call overwrites one of them. A component stored too
        // early would be read back as input: the y of a cross product still needs the old x of A.
        TVector3 a = c.a, b = c.b;
        c.op(a, b, a);
        EXPECT_EQ(a, c.want) << c.name << " into A";
        // The call above replaced a with the result, so the input is restored; b has not been
        // written yet.
        a = c.a;
        c.op(a, b, b);
        EXPECT_EQ(b, c.want) << c.name << " into B";
    }
}

TEST(UtilMath, LengthDotAndZero) {
    EXPECT_EQ(VecLength(3, 4, 12), 13.0);
    EXPECT_EQ(VecLength(0, 0, 0), 0.0);
    // 2^24 + 1 is exact only in double.
    EXPECT_EQ(DotProduct({16777216, 1, 0}, {1, 1, 0}), 16777217.0);
    EXPECT_EQ(DotProduct({1, 2, 3}, {-4, 5, -6}), -12.0);

    struct Case {
        TVector3 v;
        bool zero;
    };
    // Negative zero counts as zero and NaN does not. The square of 1e-30 is too small for a float,
    // so a squared length in single precision would wrongly report that vector as zero.
    const Case cases[] = {{{0, 0, 0}, true},
                          {{-0.0f, 0, -0.0f}, true},
                          {{0, 1e-30f, 0}, false},
                          {{0, 0, -1}, false},
                          {{kNaN, 0, 0}, false}};
    for (const Case& c : cases) EXPECT_EQ(VecIsZero(c.v), c.zero) << c.v.x << " " << c.v.y;
}

TEST(UtilMath, Normalize) {
    struct Case {
        TVector3 v, want;
    };
    // A zero vector stays zero instead of being divided by its length. The square of 1e-20 is
    // 1e-40, which a float holds only as a subnormal with few digits, yet the result has to be 1.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, -2, 0}, {0, -1, 0}},
        {{1e-20f, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        TVector3 r = c.v;
        VecNormalize(r, r);
        EXPECT_FLOAT_EQ(r.x, c.want.x);
        EXPECT_FLOAT_EQ(r.y, c.want.y);
        EXPECT_FLOAT_EQ(r.z, c.want.z);
    }

    struct QCase {
        TQuaternion q, want;
    };
    // The second quaternion has length sqrt(4) = 2, so each part is halved. As with vectors, all
    // zeros stay all zeros.
    const QCase qcases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {{0, 0, -3, 4}, {0, 0, -0.6f, 0.8f}},
    };
    for (const QCase& c : qcases) {
        TQuaternion r;
        QuatNormalize(c.q, r);
        ExpectNear(r, c.want, 1e-7f, "quat");
    }

    struct PCase {
        float p[4], want[4];
    };
    // The length comes from the first three coefficients only, but the fourth is divided by it
    // too: {0, 3, 4, 10} has length 5 and gives {0, 0.6, 0.8, 2}. With a zero normal the fourth
    // stays as it was.
    const PCase pcases[] = {
        {{0, 0, 0, 5}, {0, 0, 0, 5}},
        {{0, 3, 4, 10}, {0, 0.6f, 0.8f, 2}},
        {{-2, 0, 0, 1}, {-1, 0, 0, 0.5f}},
    };
    for (const PCase& c : pcases) {
        float a = c.p[0], b = c.p[1], cc = c.p[2], d = c.p[3];
        PlaneNormalize(a, b, cc, d);
        EXPECT_FLOAT_EQ(a, c.want[0]);
        EXPECT_FLOAT_EQ(b, c.want[1]);
        EXPECT_FLOAT_EQ(cc, c.want[2]);
        EXPECT_FLOAT_EQ(d, c.want[3]);
    }
}

TEST(UtilMath, MatrixIdentityAndProduct) {
    const TMatrix4 id = Identity();
    // Indices divisible by 5, namely 0, 5, 10 and 15, form the diagonal.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(id[i], (i % 5 == 0) ? 1.0f : 0.0f);

    // The start value is kept so that it can be restored after the loop. The comparison with
    // ProcessorHas3DNow holds only if nothing has changed the flag before this test.
    const bool start = Use3DNow;
    EXPECT_EQ(start, ProcessorHas3DNow()); // tested once at start
    const TMatrix4 m = Counting(1);
    for (bool path : {false, true}) {
        // The flag is forced to both values whatever the processor reports, as the product must
        // not depend on it.
        Use3DNow = path;
        TMatrix4 r;
        MatrixMultiply(id, m, r);
        EXPECT_EQ(r, m) << "I*M, 3DNow " << path;
        MatrixMultiply(m, id, r);
        EXPECT_EQ(r, m) << "M*I, 3DNow " << path;
    }
    Use3DNow = start;

    // (1..16) squared, row-major.
    const TMatrix4 square = {
        {90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600}};
    TMatrix4 r;
    // Element 0 is the first row times the first column: 1*1 + 2*5 + 3*9 + 4*13 = 90. Element 1 is
    // 1*2 + 2*6 + 3*10 + 4*14 = 100.
    MatrixMultiply(m, m, r);
    EXPECT_EQ(r, square);
    TMatrix4 a = m;
    MatrixMultiply(a, m, a);
    EXPECT_EQ(a, square) << "result in place of A";
    a = m;
    MatrixMultiply(a, a, a);
    EXPECT_EQ(a, square) << "result in place of A and B";

    // A*B, not B*A: a z turn after an x turn differs from the reverse.
    TMatrix4 x, z, zx, xz;
    RotationMatrix(kHalfPi, 0, 0, x);
    RotationMatrix(0, 0, kHalfPi, z);
    MatrixMultiply(z, x, zx);
    MatrixMultiply(x, z, xz);
    TVector3 p1, p2;
    // The right-hand factor acts first. In Z*X the x turn takes (0, 1, 0) to (0, 0, -1), which the
    // z turn leaves alone. In X*Z the z turn takes it to (1, 0, 0), which the x turn leaves alone.
    MatrixTransformPoint(zx, {0, 1, 0}, p1);
    MatrixTransformPoint(xz, {0, 1, 0}, p2);
    ExpectNear(p1, {0, 0, -1}, 1e-6f, "Z*X");
    ExpectNear(p2, {1, 0, 0}, 1e-6f, "X*Z");

    // Each element is summed in double and rounded once: 2^24 + 1 + 1 survives.
    TMatrix4 big = Identity(), ones{};
    big[0] = 16777216;
    big[1] = 1;
    big[2] = 1;
    // Fills the first column's top three elements, so r[0] becomes the sum of the three values
    // placed in the first row of big. Added in float, 16777216 + 1 would round back to 16777216
    // each time.
    for (int i = 0; i < 3; ++i) ones[i * 4] = 1;
    MatrixMultiply(big, ones, r);
    EXPECT_EQ(r[0], 16777218.0f);
}

TEST(UtilMath, TransformPointMatchesTheProductWithAPointMatrix) {
    TMatrix4 m = Counting(-7.25f);
    // One large element beside small ones, together with the uneven coordinates below, makes a
    // different rounding show up in the exact comparison.
    m[5] = 1e7f;
    const TVector3 v{0.1f, -3.5f, 123456.7f};
    TMatrix4 p = Identity(), q;
    // With the point in the last column of an identity matrix, the last column of m * p is the
    // transformed point: q[3] = m[0]*x + m[1]*y + m[2]*z + m[3].
    p[3] = v.x;
    p[7] = v.y;
    p[11] = v.z;
    MatrixMultiply(m, p, q);
    TVector3 r = v;
    MatrixTransformPoint(m, r, r);
    EXPECT_EQ(r, (TVector3{q[3], q[7], q[11]}));
}

TEST(UtilMath, RotatePoint) {
    struct Case {
        const char* name;
        TVector3 angles, v, center, want;
    };
    const float h = float(kHalfPi);
    // The turns are applied in the order x, y, z. In "x before y", (0, 1, 0) first becomes (0, 0,
    // -1) and the y turn then makes it (-1, 0, 0). V is an offset from the centre, not a position:
    // in "about a centre", (1, 0, 0) turns into (0, -1, 0), and adding {5, 5, 5} gives {5, 4, 5}.
    const Case cases[] = {
        {"z: row 1 gives -sz", {0, 0, h}, {1, 0, 0}, {0, 0, 0}, {0, -1, 0}},
        {"x", {h, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, -1}},
        {"y", {0, h, 0}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}},
        {"y, x axis", {0, h, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, -1}},
        {"x before z", {h, 0, h}, {0, 1, 0}, {0, 0, 0}, {0, 0, -1}},
        {"x before y", {h, h, 0}, {0, 1, 0}, {0, 0, 0}, {-1, 0, 0}},
        {"about a centre", {0, 0, h}, {1, 0, 0}, {5, 5, 5}, {5, 4, 5}},
        {"half turn", {0, 0, float(std::numbers::pi)}, {2, 3, 4}, {0, 0, 0}, {-2, -3, 4}},
    };
    for (const Case& c : cases) {
        TVector3 r;
        RotatePoint(c.angles, c.v, c.center, r);
        ExpectNear(r, c.want, 1e-6f, c.name);
        // Each of the three inputs in turn also receives the result. The comparison with r is
        // exact, since aliasing must not alter even the rounding.
        TVector3 v = c.v;
        RotatePoint(c.angles, v, c.center, v);
        EXPECT_EQ(v, r) << c.name << " into V";
        TVector3 centre = c.center;
        RotatePoint(c.angles, c.v, centre, centre);
        EXPECT_EQ(centre, r) << c.name << " into Center";
        TVector3 angles = c.angles;
        RotatePoint(angles, c.v, c.center, angles);
        EXPECT_EQ(angles, r) << c.name << " into Angles";
    }
    // No turn: exactly V + Center.
    TVector3 r;
    RotatePoint({0, 0, 0}, {1.1f, -2.2f, 3.3f}, {10, 20, 30}, r);
    TVector3 sum;
    VecAdd({1.1f, -2.2f, 3.3f}, {10, 20, 30}, sum);
    EXPECT_EQ(r, sum);

    // A single axis fills only its four entries.
    TMatrix4 m;
    RotationMatrix(0, 0, 0.3, m);
    // A z turn leaves the third row and column as in the identity; the sines and cosines sit in
    // elements 0, 1, 4 and 5.
    for (int i : {2, 6, 8, 9}) EXPECT_EQ(m[i], 0.0f) << i;
    EXPECT_EQ(m[10], 1.0f);
    EXPECT_EQ(m[1], float(std::sin(0.3)));
    EXPECT_EQ(m[4], -float(std::sin(0.3)));
}

TEST(UtilMath, QuatSlerp) {
    const float s = float(std::sqrt(0.5));
    struct Case {
        const char* name;
        TQuaternion q1, q2;
        double t;
        TQuaternion want;
    };
    // A quaternion and its negative describe the same rotation, so a negative dot product flips
    // the sign of one of them. In "opposite" this makes both equal and the result is Q1 whatever t
    // is. In "shorter arc" 45 degrees remain, and half of that gives cos 22.5 = 0.9238795 and sin
    // 22.5 = 0.3826834. In "near" each part is averaged: (1 + 0.9999) / 2 = 0.99995.
    const Case cases[] = {
        {"equal, t 0",
         {0.5f, 0.5f, 0.5f, 0.5f},
         {0.5f, 0.5f, 0.5f, 0.5f},
         0,
         {0.5f, 0.5f, 0.5f, 0.5f}},
        {"equal, t 0.3",
         {0.5f, 0.5f, 0.5f, 0.5f},
         {0.5f, 0.5f, 0.5f, 0.5f},
         0.3,
         {0.5f, 0.5f, 0.5f, 0.5f}},
        {"equal, t 1",
         {0.5f, 0.5f, 0.5f, 0.5f},
         {0.5f, 0.5f, 0.5f, 0.5f},
         1,
         {0.5f, 0.5f, 0.5f, 0.5f}},
        {"opposite",
         {0.5f, -0.5f, 0.5f, 0.5f},
         {-0.5f, 0.5f, -0.5f, -0.5f},
         0.7,
         {0.5f, -0.5f, 0.5f, 0.5f}},
        {"quarter, t 0", {1, 0, 0, 0}, {0, 0, 0, 1}, 0, {1, 0, 0, 0}},
        {"quarter, t 0.5", {1, 0, 0, 0}, {0, 0, 0, 1}, 0.5, {s, 0, 0, s}},
        {"quarter, t 1", {1, 0, 0, 0}, {0, 0, 0, 1}, 1, {0, 0, 0, 1}},
        {"shorter arc", {1, 0, 0, 0}, {-s, 0, 0, -s}, 0.5, {0.9238795f, 0, 0, 0.3826834f}},
        // Linear blend of nearly equal quaternions, not normalised again.
        {"near", {1, 0, 0, 0}, {0.9999f, 0.01f, 0, 0}, 0.5, {0.99995f, 0.005f, 0, 0}},
    };
    for (const Case& c : cases) {
        TQuaternion r;
        QuatSlerp(c.q1, c.q2, r, c.t);
        ExpectNear(r, c.want, 1e-6f, c.name);
        TQuaternion a = c.q1;
        QuatSlerp(a, c.q2, a, c.t);
        EXPECT_EQ(a, r) << c.name << " into Q1";
        TQuaternion b = c.q2;
        QuatSlerp(c.q1, b, b, c.t);
        EXPECT_EQ(b, r) << c.name << " into Q2";
    }
}

TEST(UtilMath, SaturatingConversions) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        double x;
        int32_t trunc, round;
    };
    // Truncation goes toward zero and rounding sends halves to the even neighbour: 2.5 gives 2,
    // 3.5 gives 4. Values outside the int32 range stop at its ends and NaN gives 0, where a plain
    // cast would be undefined. 2147483647.9 would round to 2147483648, one too many, so it stops
    // at kMax.
    const Case cases[] = {
        {2.9, 2, 3},
        {-2.9, -2, -3},
        {2.5, 2, 2},
        {3.5, 3, 4},
        {-2.5, -2, -2},
        {-0.5, 0, 0},
        {2.4999, 2, 2},
        {kNaN, 0, 0},
        {3e9, kMax, kMax},
        {-3e9, kMin, kMin},
        {2147483647.9, kMax, kMax},
        {-2147483648.9, kMin, kMin},
        {2147483646.5, 2147483646, 2147483646},
        {kInf, kMax, kMax},
        {-kInf, kMin, kMin},
        {1e300, kMax, kMax},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncSat(c.x), c.trunc) << c.x;
        EXPECT_EQ(RoundSat(c.x), c.round) << c.x;
    }
}

TEST(UtilMath, TruncTo4) {
    struct Case {
        float x, want;
    };
    // The value is multiplied by 10000, truncated to an integer and divided again: 1.23456 becomes
    // 12345.6, then 12345, then 1.2345. For 1e6 the product 1e10 stops at 2147483647, which gives
    // 214748.3647.
    const Case cases[] = {
        {1.23456f, 1.2345f},
        {-1.23456f, -1.2345f}, // toward zero
        {0.00009f, 0},
        {1.2345f, 1.2345f},
        {-0.0f, 0},
        {123.45678f, 123.4567f},
        // 0.7f lies just below 0.7: exact arithmetic cuts it to 0.6999 (single precision would
        // round 0.7f * 10000 up to 7000 and keep 0.7), and a second cut goes on to 0.6998.
        {0.7f, 0.6999f},
        {0.6999f, 0.6998f},
        {0.0001f, 0},
        {2.05f, 2.0499f},
        {-2.05f, -2.0499f},
        // Beyond 214748.3647 the product saturates; NaN gives 0.
        {214748.0f, 214748.0f},
        {1e6f, 214748.3647f},
        {-1e6f, -214748.3648f},
        {kInf, 214748.3647f},
        {-kInf, -214748.3648f},
        {kNaN, 0},
    };
    for (const Case& c : cases) {
        float x = c.x;
        TruncTo4(x);
        EXPECT_EQ(x, c.want) << c.x;
    }
}

TEST(UtilMath, SortPoints) {
    struct Case {
        const char* name;
        std::vector<TVector3> in, want;
    };
    // In "cut first" the raw x values would put the second point in front; after the cut both are
    // 1, and z = 1 comes before z = 5. Cutting NaN to 0 also matters for the order, because
    // comparisons with NaN are false and could not place the point.
    const std::vector<Case> cases = {
        {"x, then z, then y", {{1, 0, 2}, {1, 5, 1}, {0, 9, 9}}, {{0, 9, 9}, {1, 5, 1}, {1, 0, 2}}},
        {"y last", {{1, 2, 1}, {1, 1, 1}, {1, 1, 0}}, {{1, 1, 0}, {1, 1, 1}, {1, 2, 1}}},
        // The cut makes both x equal, so z decides; the cut values stay.
        {"cut first", {{1.00003f, 0, 1}, {1.00001f, 0, 5}}, {{1, 0, 1}, {1, 0, 5}}},
        {"cut stays", {{0.7f, -1.23456f, 0}}, {{0.6999f, -1.2345f, 0}}},
        {"negative", {{-1, 0, 0}, {-2, 0, 0}, {0, 0, 0}}, {{-2, 0, 0}, {-1, 0, 0}, {0, 0, 0}}},
        {"NaN is cut to 0", {{1, 0, 0}, {kNaN, 0, 0}}, {{0, 0, 0}, {1, 0, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<TVector3> p = c.in;
        SortPoints(int(p.size()), p.data());
        EXPECT_EQ(p, c.want) << c.name;
    }

    // Every order of six corners, with repeats, ends in the same ascending order.
    const std::vector<TVector3> sorted = {{-1, 0, 0}, {0, 1, -1}, {0, 0, 0},
                                          {0, 0, 0},  {0, 1, 0},  {2, -5, 3}};
    // Indices are permuted rather than points, so next_permutation runs through all 720 orders
    // even though two points are equal. It has to start from the ascending order, or it would skip
    // the earlier ones.
    std::vector<int> order = {0, 1, 2, 3, 4, 5};
    do {
        std::vector<TVector3> p;
        for (int i : order) p.push_back(sorted[size_t(i)]);
        SortPoints(6, p.data());
        ASSERT_EQ(p, sorted);
    } while (std::next_permutation(order.begin(), order.end()));

    // No points, or a negative count: nothing is touched.
    TVector3 one{0.7f, 0, 0};
    SortPoints(0, &one);
    SortPoints(-3, &one);
    EXPECT_EQ(one.x, 0.7f);
    // A null array must be tolerated even with a positive count; the check is that the call
    // returns.
    SortPoints(5, nullptr);
}

TEST(UtilMath, SortPointsFlagged) {
    const TVector3 p0{3, 0, 0}, p1{2, 0, 0}, p2{1, 0, 0}, p3{0, 0, 0};
    struct Case {
        const char* name;
        std::vector<TVector3> in;
        std::vector<uint8_t> flags;
        std::vector<TVector3> want;
        std::vector<uint8_t> wantFlags;
    };
    // Any nonzero byte is a flag, and its value moves along with its point: in "flags travel" 7
    // and 5 swap together with their points. Unflagged points are not sorted, so "none flagged"
    // keeps its order 0, 3, 1, 2. In "cut" both x become 0.6999 and z decides.
    const std::vector<Case> cases = {
        // The smaller and the larger flagged point, then the unflagged ones in the order that
        // the exchanges leave them in.
        {"0 1 0 1", {p0, p1, p2, p3}, {0, 1, 0, 1}, {p3, p1, p2, p0}, {1, 1, 0, 0}},
        {"all flagged", {p0, p1, p2, p3}, {1, 2, 3, 4}, {p3, p2, p1, p0}, {4, 3, 2, 1}},
        {"none flagged", {p3, p0, p2, p1}, {0, 0, 0, 0}, {p3, p0, p2, p1}, {0, 0, 0, 0}},
        {"flags travel",
         {{1, 0, 0}, {0, 0, 9}, {0, 0, 1}},
         {7, 0, 5},
         {{0, 0, 1}, {1, 0, 0}, {0, 0, 9}},
         {5, 7, 0}},
        {"cut",
         {{0.7f, 0, 0}, {0.69995f, 0, 1}},
         {1, 1},
         {{0.6999f, 0, 0}, {0.6999f, 0, 1}},
         {1, 1}},
    };
    for (const Case& c : cases) {
        std::vector<TVector3> p = c.in;
        std::vector<uint8_t> f = c.flags;
        SortPointsFlagged(int(p.size()), p.data(), f.data());
        EXPECT_EQ(p, c.want) << c.name;
        EXPECT_EQ(f, c.wantFlags) << c.name;
    }

    // Every order of six points, three flagged: the flagged three first and ascending.
    const TVector3 pts[6] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {10, 0, 0}, {11, 0, 0}, {12, 0, 0}};
    std::vector<int> order = {0, 1, 2, 3, 4, 5};
    do {
        std::vector<TVector3> p;
        std::vector<uint8_t> f;
        for (int i : order) {
            p.push_back(pts[i]);
            f.push_back(i % 2); // points 1, 10 and 12 carry a flag
        }
        SortPointsFlagged(6, p.data(), f.data());
        ASSERT_EQ(p[0], pts[1]);
        ASSERT_EQ(p[1], pts[3]);
        ASSERT_EQ(p[2], pts[5]);
        ASSERT_EQ(f, (std::vector<uint8_t>{1, 1, 1, 0, 0, 0}));
        // The order of the unflagged points is left open, so they are sorted here and only checked
        // for being complete.
        std::vector<float> rest = {p[3].x, p[4].x, p[5].x};
        std::sort(rest.begin(), rest.end());
        ASSERT_EQ(rest, (std::vector<float>{0, 2, 11}));
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(UtilMath, ColorBytesAndSinCos) {
    struct Case {
        uint32_t color;
        uint8_t r, g, b;
    };
    // Red is the lowest byte: 0x00336699 gives red 0x99 = 153, green 0x66 = 102 and blue 0x33 =
    // 51. The top byte is ignored, as 0xFF0000FF shows.
    const Case cases[] = {
        {0x00336699u, 153, 102, 51}, {0xFF0000FFu, 255, 0, 0}, {0x00FF8000u, 0, 128, 255}};
    for (const Case& c : cases) {
        // Starting from 1 makes sure that an expected 0 was really written.
        uint8_t r = 1, g = 1, b = 1;
        ColorToRGBBytes(c.color, r, g, b);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }

    const double xs[] = {0, kHalfPi, -std::numbers::pi / 6, 10};
    for (double x : xs) {
        float s, c;
        SinCos(s, c, x);
        // The exact comparison requires the sine to be computed in double and rounded to float
        // once.
        EXPECT_EQ(s, float(std::sin(x)));
        EXPECT_EQ(c, float(std::cos(x)));
    }
}
