#pragma once
// Small value types of the 3D code and the vector, quaternion and matrix routines on them.
//
// Intermediate values are computed in double precision; every stored component is rounded
// to a 32-bit float. Angles are in radians. Results go to the last parameter(s); every
// routine reads all of its inputs before it writes a result, so a result may be the same
// variable as any input.
#include <cstddef>
#include <cstdint>
#include <type_traits>

// A point or direction: three floats x, y, z without gaps (12 bytes, the layout of the
// model and level files).
struct TVector3 {
    float x, y, z;
    friend bool operator==(const TVector3&, const TVector3&) = default;
};

// A rotation quaternion, stored in the order of the animation files: w, x, y, z.
struct TQuaternion {
    float w, x, y, z;
    friend bool operator==(const TQuaternion&, const TQuaternion&) = default;
};

// Sixteen floats, row-major: element row * 4 + column. Vectors are columns multiplied from
// the right (M * v); the translation column is elements 3, 7 and 11.
struct TMatrix4 {
    float m[16];
    float& operator[](int i) { return m[i]; }
    const float& operator[](int i) const { return m[i]; }
    friend bool operator==(const TMatrix4&, const TMatrix4&) = default;
};

static_assert(sizeof(TVector3) == 12 && offsetof(TVector3, y) == 4 && offsetof(TVector3, z) == 8);
static_assert(sizeof(TQuaternion) == 16 && offsetof(TQuaternion, w) == 0 &&
              offsetof(TQuaternion, z) == 12);
static_assert(sizeof(TMatrix4) == 64);
static_assert(std::is_trivial_v<TVector3> && std::is_trivial_v<TQuaternion> &&
              std::is_trivial_v<TMatrix4>);
static_assert(std::is_standard_layout_v<TVector3> && std::is_standard_layout_v<TQuaternion> &&
              std::is_standard_layout_v<TMatrix4>);

// Set once when the program starts, from ProcessorHas3DNow(). The matrix product has a single
// portable path, so the flag only records what the processor offers.
extern bool Use3DNow;
// Asks the processor (cpuid) whether it has the 3DNow! instructions; false on other machines.
bool ProcessorHas3DNow();

double VecLength(double X, double Y, double Z);
double DotProduct(const TVector3& A, const TVector3& B);
void CrossProduct(const TVector3& A, const TVector3& B, TVector3& R); // R := A x B
void VecScale(const TVector3& V, TVector3& R, double S);              // R := V * S
void VecFromTo(const TVector3& A, const TVector3& B, TVector3& R);    // R := B - A
void VecAdd(const TVector3& A, const TVector3& B, TVector3& R);       // R := A + B
void VecSub(const TVector3& A, const TVector3& B, TVector3& R);       // R := A - B
void VecNegate(const TVector3& V, TVector3& R);                       // R := -V
void VecMiddle(const TVector3& A, const TVector3& B, TVector3& R);    // R := (A + B) * 0.5
bool VecIsZero(const TVector3& V); // x, y and z all equal 0 (-0 counts as 0)
// Unit length; a zero vector stays zero.
void VecNormalize(const TVector3& V, TVector3& R);
void QuatNormalize(const TQuaternion& Q, TQuaternion& R);
// Divides the plane A*x + B*y + C*z + D = 0 by the length of its normal (unchanged when the
// normal is zero).
void PlaneNormalize(float& A, float& B, float& C, float& D);

void MatrixIdentity(TMatrix4& M);
// R := A * B; every element summed in double in the order k = 0..3 and rounded once.
void MatrixMultiply(const TMatrix4& A, const TMatrix4& B, TMatrix4& R);
// R := M * V for V in the translation column of an identity matrix: the same figures as
// MatrixMultiply of M with that matrix, read from elements 3, 7 and 11.
void MatrixTransformPoint(const TMatrix4& M, const TVector3& V, TVector3& R);
// Identity with the rotation Z * Y * X in its upper-left 3 x 3 block: a point turns about x
// first, then about y, then about z.
void RotationMatrix(double AX, double AY, double AZ, TMatrix4& M);
// R := RotationMatrix(Angles) * V + Center.
void RotatePoint(const TVector3& Angles, const TVector3& V, const TVector3& Center, TVector3& R);
// Spherical interpolation from Q1 (T = 0) to Q2 (T = 1) along the shorter arc; nearly equal
// quaternions blend linearly. The result is not normalised.
void QuatSlerp(const TQuaternion& Q1, const TQuaternion& Q2, TQuaternion& R, double T);

// Float to 32-bit integer that saturates: NaN gives 0, values beyond the range give the
// nearest end. TruncSat cuts toward zero; RoundSat rounds half to even.
int32_t TruncSat(double X);
int32_t RoundSat(double X);
// Keeps four decimals, cut toward zero: X := TruncSat(X * 10000) / 10000. NaN gives 0;
// magnitudes from 214748.3648 on give the saturated +-214748.3647 / -214748.3648.
void TruncTo4(float& X);

// Cuts every coordinate with TruncTo4, then sorts ascending by x, then z, then y.
void SortPoints(int Count, TVector3* Points);
// Cuts every coordinate with TruncTo4; flagged points (Flags[i] != 0) move ahead of the
// others and are sorted as in SortPoints; each flag moves with its point.
void SortPointsFlagged(int Count, TVector3* Points, uint8_t* Flags);

// The bytes of a system colour value: R lowest, then G, then B.
void ColorToRGBBytes(uint32_t Color, uint8_t& R, uint8_t& G, uint8_t& B);
void SinCos(float& S, float& C, double X);
