/*
 * Computes with 32-bit vectors, planes, quaternions and 4x4 matrices, mostly in double precision
 * with the results rounded to float when stored. Matrices are held row by row and act on column
 * vectors, so the translation sits in elements 3, 7 and 11. The three normalisers share
 * InverseLength, RotatePoint combines RotationMatrix with MatrixMultiply, and the point sorts
 * first cut coordinates through TruncTo4 and TruncSat. Vector, quaternion and matrix results are
 * complete before R is assigned, so R may be one of the inputs.
 */
#include "archive/u_UtilMath.h"

#include <cmath>
#include <limits>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

bool ProcessorHas3DNow() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Highest extended leaf; 0 when the processor has no identification instruction.
    unsigned int highest = __get_cpuid_max(0x80000000u, nullptr);
    // The feature bits are in leaf 0x80000001, so the highest leaf must lie above 0x80000000.
    if (highest <= 0x80000000u) return false;
    if (!__get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx)) return false;
    // Bit 31 of EDX in this leaf is the 3DNow! flag.
    return (edx & 0x80000000u) != 0;
#else
    return false;
#endif
}

// The processor test runs once, while the program starts.
bool Use3DNow = ProcessorHas3DNow();

double VecLength(double X, double Y, double Z) {
    return std::sqrt(X * X + Y * Y + Z * Z);
}

double DotProduct(const TVector3& A, const TVector3& B) {
    return double(A.x) * B.x + double(A.y) * B.y + double(A.z) * B.z;
}

void CrossProduct(const TVector3& A, const TVector3& B, TVector3& R) {
    // Kept in locals because R may be A or B. The x axis crossed with the y axis gives z = 1 * 1 -
    // 0 * 0 = 1.
    const float x = float(double(A.y) * B.z - double(A.z) * B.y);
    const float y = float(double(A.z) * B.x - double(A.x) * B.z);
    const float z = float(double(A.x) * B.y - double(A.y) * B.x);
    R = {x, y, z};
}

void VecScale(const TVector3& V, TVector3& R, double S) {
    R = {float(V.x * S), float(V.y * S), float(V.z * S)};
}

void VecFromTo(const TVector3& A, const TVector3& B, TVector3& R) {
    // The way from A to B is B - A, the opposite sign of VecSub with the same arguments.
    R = {float(double(B.x) - A.x), float(double(B.y) - A.y), float(double(B.z) - A.z)};
}

void VecAdd(const TVector3& A, const TVector3& B, TVector3& R) {
    R = {float(double(A.x) + B.x), float(double(A.y) + B.y), float(double(A.z) + B.z)};
}

void VecSub(const TVector3& A, const TVector3& B, TVector3& R) {
    R = {float(double(A.x) - B.x), float(double(A.y) - B.y), float(double(A.z) - B.z)};
}

void VecNegate(const TVector3& V, TVector3& R) {
    R = {-V.x, -V.y, -V.z};
}

void VecMiddle(const TVector3& A, const TVector3& B, TVector3& R) {
    R = {float((double(A.x) + B.x) * 0.5), float((double(A.y) + B.y) * 0.5),
         float((double(A.z) + B.z) * 0.5)};
}

bool VecIsZero(const TVector3& V) {
    // An exact test: negative zero counts as zero, but a tiny component does not.
    return V.x == 0 && V.y == 0 && V.z == 0;
}

namespace {
// 1 / length, both rounded to 32 bits; a zero length counts as 1.
double InverseLength(double SquareSum) {
    float l = float(std::sqrt(SquareSum));
    // Avoids a division by zero; a zero vector is then scaled by 1 and stays zero. For (3, 0, 4)
    // the length is 5 and the factor 0.2.
    if (l == 0) l = 1;
    return float(1.0 / l);
}
} // namespace

void VecNormalize(const TVector3& V, TVector3& R) {
    const double f = InverseLength(double(V.x) * V.x + double(V.y) * V.y + double(V.z) * V.z);
    R = {float(V.x * f), float(V.y * f), float(V.z * f)};
}

void QuatNormalize(const TQuaternion& Q, TQuaternion& R) {
    const double f = InverseLength(double(Q.w) * Q.w + double(Q.x) * Q.x + double(Q.y) * Q.y +
                                   double(Q.z) * Q.z);
    R = {float(Q.w * f), float(Q.x * f), float(Q.y * f), float(Q.z * f)};
}

void PlaneNormalize(float& A, float& B, float& C, float& D) {
    // D is not part of the length but is scaled with the rest, so the plane stays the same: (0, 0,
    // 2, 6) becomes (0, 0, 1, 3).
    const double f = InverseLength(double(A) * A + double(B) * B + double(C) * C);
    A = float(A * f);
    B = float(B * f);
    C = float(C * f);
    D = float(D * f);
}

void MatrixIdentity(TMatrix4& M) {
    // The multiples of 5 (0, 5, 10, 15) are the diagonal.
    for (int i = 0; i < 16; ++i) M[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void MatrixMultiply(const TMatrix4& A, const TMatrix4& B, TMatrix4& R) {
    // The product is built apart from R, since R may be A or B and their elements are read until
    // the last row. With column vectors, A * B applies B first, then A.
    TMatrix4 p;
    for (int i = 0; i < 4; ++i) {
        const float* a = &A.m[i * 4];
        for (int j = 0; j < 4; ++j) {
            double s = double(a[0]) * B[j];
            s += double(a[1]) * B[4 + j];
            s += double(a[2]) * B[8 + j];
            s += double(a[3]) * B[12 + j];
            p[i * 4 + j] = float(s);
        }
    }
    R = p;
}

void MatrixTransformPoint(const TMatrix4& M, const TVector3& V, TVector3& R) {
    // Column 3 of M * P where P is the identity with V in its column 3 (P[15] = 1).
    float r[3];
    // Row 3 of M is not used and nothing is divided by w, so a projection matrix would not give
    // projected points here.
    for (int i = 0; i < 3; ++i) {
        const float* a = &M.m[i * 4];
        double s = double(a[0]) * V.x;
        s += double(a[1]) * V.y;
        s += double(a[2]) * V.z;
        s += double(a[3]);
        r[i] = float(s);
    }
    R = {r[0], r[1], r[2]};
}

// Angles are in radians. The product turns a column vector about X first, then Y, then Z. The
// signs for X and Z are opposite to those for Y: AZ = pi/2 alone takes (1, 0, 0) to (0, -1, 0).
// MatrixIdentity must come first, as it supplies row 3 and column 3.
void RotationMatrix(double AX, double AY, double AZ, TMatrix4& M) {
    const double cx = std::cos(AX), sx = std::sin(AX);
    const double cy = std::cos(AY), sy = std::sin(AY);
    const double cz = std::cos(AZ), sz = std::sin(AZ);
    MatrixIdentity(M);
    M[0] = float(cz * cy);
    M[1] = float(sz * cx - cz * sy * sx);
    M[2] = float(sz * sx + cz * sy * cx);
    M[4] = float(-sz * cy);
    M[5] = float(cz * cx + sz * sy * sx);
    M[6] = float(cz * sx - sz * sy * cx);
    M[8] = float(-sy);
    M[9] = float(-cy * sx);
    M[10] = float(cy * cx);
}

void RotatePoint(const TVector3& Angles, const TVector3& V, const TVector3& Center, TVector3& R) {
    TMatrix4 g, p, q;
    RotationMatrix(Angles.x, Angles.y, Angles.z, g);
    MatrixIdentity(p);
    // V is the offset from Center, not a position: Center is added after the turn but never
    // subtracted before it, so a zero V gives Center.
    p[3] = V.x;
    p[7] = V.y;
    p[11] = V.z;
    MatrixMultiply(g, p, q);
    const TVector3 c = Center;
    R = {float(double(q[3]) + c.x), float(double(q[7]) + c.y), float(double(q[11]) + c.z)};
}

void QuatSlerp(const TQuaternion& Q1, const TQuaternion& Q2, TQuaternion& R, double T) {
    const TQuaternion p = Q1;
    TQuaternion q = Q2;
    float c = float(double(p.w) * q.w + double(p.x) * q.x + double(p.y) * q.y + double(p.z) * q.z);
    // A quaternion and its negative stand for the same rotation; flipping one takes the shorter
    // arc.
    if (c < 0) {
        c = -c;
        q = {-q.w, -q.x, -q.y, -q.z};
    }
    double a, b;
    // Nearly equal rotations are blended linearly, because sin(theta) would be close to zero. This
    // branch also takes a c that rounding pushed above 1, for which acos has no value.
    if (1.0 - c <= 0.001) {
        a = 1.0 - T;
        b = T;
    } else {
        const double theta = float(std::acos(double(c)));
        const double s = 1.0 / std::sin(theta);
        // At c = 0 and T = 0.5, theta is pi/2 and both weights are about 0.7071. The result is not
        // normalised again.
        a = std::sin((1.0 - T) * theta) * s;
        b = std::sin(T * theta) * s;
    }
    R = {float(a * p.w + b * q.w), float(a * p.x + b * q.x), float(a * p.y + b * q.y),
         float(a * p.z + b * q.z)};
}

int32_t TruncSat(double X) {
    // The tests come before the cast, since converting NaN or an out-of-range double to int32_t is
    // undefined. 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
    if (std::isnan(X)) return 0;
    if (X >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    if (X <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(X); // in range: the conversion cuts toward zero
}

int32_t RoundSat(double X) {
    if (std::isnan(X)) return 0;
    // remainder() picks the nearest integer with ties to even, whatever the rounding mode.
    const double r = std::isinf(X) ? X : X - std::remainder(X, 1.0);
    // r is already whole, so TruncSat only limits the range: 2.5 gives 2 and 3.5 gives 4. Infinity
    // skips remainder(), which would return NaN and end up as 0.
    return TruncSat(r);
}

void TruncTo4(float& X) {
    // A float times 10000 is exact in double, as the extended precision of old had it; in
    // single precision 0.7f * 10000 would round up to 7000 and keep 0.7.
    X = float(TruncSat(double(X) * 10000.0) / 10000.0);
}

namespace {
// Greater by x, then z, then y; equal points are not greater.
bool PointGreater(const TVector3& A, const TVector3& B) {
    if (A.x != B.x) return A.x > B.x;
    // z ranks before y: (1, 5, 0) comes before (1, 0, 2).
    if (A.z != B.z) return A.z > B.z;
    return A.y > B.y;
}

void CutPoints(int Count, TVector3* Points) {
    // Changes the caller's points: 1.23456 becomes about 1.2345, so points differing only in later
    // decimals can compare equal. NaN becomes 0, which keeps the order consistent, and values
    // beyond about 214748.36 are limited to that.
    for (int i = 0; i < Count; ++i) {
        TruncTo4(Points[i].x);
        TruncTo4(Points[i].y);
        TruncTo4(Points[i].z);
    }
}
} // namespace

void SortPoints(int Count, TVector3* Points) {
    if (Count <= 0 || !Points) return;
    CutPoints(Count, Points);
    // After pass i, Points[i] holds the smallest of the points from i on; the work grows with the
    // square of Count.
    for (int i = 0; i < Count - 1; ++i)
        for (int j = i + 1; j < Count; ++j)
            if (PointGreater(Points[i], Points[j])) std::swap(Points[i], Points[j]);
}

void SortPointsFlagged(int Count, TVector3* Points, uint8_t* Flags) {
    if (Count <= 0 || !Points || !Flags) return;
    CutPoints(Count, Points);
    for (int i = 0; i < Count - 1; ++i)
        for (int j = i + 1; j < Count; ++j) {
            // Flagged points move to the front in ascending order. Unflagged ones end up behind
            // them in no particular order, as two of them are never exchanged with each other.
            bool exchange;
            if (Flags[j] != 0 && Flags[i] == 0)
                exchange = true;
            else
                exchange = Flags[i] != 0 && Flags[j] != 0 && PointGreater(Points[i], Points[j]);
            if (exchange) {
                std::swap(Points[i], Points[j]);
                // Each flag must move with its point, as later comparisons read both.
                std::swap(Flags[i], Flags[j]);
            }
        }
}

void ColorToRGBBytes(uint32_t Color, uint8_t& R, uint8_t& G, uint8_t& B) {
    // Red is the lowest byte and the top byte is ignored: 0x00336699 gives R 0x99, G 0x66, B 0x33.
    R = uint8_t(Color & 255);
    G = uint8_t((Color >> 8) & 255);
    B = uint8_t((Color >> 16) & 255);
}

void SinCos(float& S, float& C, double X) {
    // X is in radians.
    const double s = std::sin(X), c = std::cos(X);
    S = float(s);
    C = float(c);
}
