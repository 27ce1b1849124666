// Transforms of 3-D space: 3 x 3 and 4 x 4 matrices, a transform as
// translation, rotation and scale (composed into a matrix and taken back
// from one), quaternions, the rotation nearest to a matrix, and the one turn
// between the game's axes and glTF's, which the model export and import and
// the track scene and its reader all take from here.
//
// The game's y axis points down, glTF's up: a point of the game is a point
// of glTF turned half about x, S = diag(1, -1, -1), and S is its own
// inverse, so the same turn takes a point (or a transform, as S M S) either
// way.
//
// A placement record's rotation rows r0, r1, r2 are the images of the
// model's x, y and z axes (r2 is the direction it points), so a model point
// p lands at position + p.x r0 + p.y r1 + p.z r2. In glTF's axes its node's
// 3 x 3 part is S R^T S (R as stored, row after row) and its translation
// S position.
#pragma once

#include <array>
#include <cstddef>

#include "zo/placement_file.h"

namespace zo {

// A point or a direction, in double precision.
struct Vec3d {
    double x, y, z;
};

// A 3 x 3 matrix, [row][column].
struct Mat3 {
    double v[3][3];
    double* operator[](int row) { return v[row]; }
    const double* operator[](int row) const { return v[row]; }
};

// A 4 x 4 transform, column after column as glTF stores a matrix.
using Mat4 = std::array<double, 16>;
inline constexpr Mat4 kIdentityMat4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A rotation as a unit quaternion x, y, z, w.
using Quaternion = std::array<double, 4>;

// A transform as glTF stores a node's: translation, rotation and scale along
// the node's own axes, applied scale first.
struct SceneTransform {
    std::array<double, 3> translation{};
    Quaternion rotation{0, 0, 0, 1};
    std::array<double, 3> scale{1, 1, 1};
};

Mat3 transposed(const Mat3& m);
Mat3 product(const Mat3& a, const Mat3& b);
double determinant(const Mat3& m);
Mat4 multiply(const Mat4& a, const Mat4& b);
// The 3 x 3 part of a transform.
Mat3 partOf(const Mat4& m);
// True when every entry is finite.
bool isFinite(const Mat4& m);

// A point moved by a transform: its 3 x 3 part, then its translation.
Vec3d transformedPoint(const Mat4& m, const Vec3d& p);
// A normal carried by a transform, in direction only: normals follow the
// inverse transpose of the 3 x 3 part, which is its matrix of cofactors over
// the determinant, so the cofactors with the determinant's sign. (The
// inverse itself would turn them the other way round, and a scale's effect
// the wrong way.)
Vec3d transformedNormal(const Mat4& m, const Vec3d& n);

// The rotation of a unit quaternion, and the unit quaternion of a rotation
// (of the two, the one whose w is not negative).
Mat3 rotationOf(const Quaternion& q);
Quaternion quaternionOf(const Mat3& rotation);

// The rotation nearest to `m` (its polar factor, made proper): for a matrix
// that is a rotation scaled along its own axes, that rotation; a mirror is
// left to the z axis of the result's frame (its determinant is then -1).
Mat3 nearestRotation(const Mat3& m);

// The transform's matrix: translation times rotation times scale.
Mat4 composed(const SceneTransform& transform);

// A node's own transform as glTF gives it: its matrix (16 numbers, column
// after column) when it has one, else composed of its translation (3), its
// rotation (a quaternion, 4) and its scale (3); each part null when absent.
Mat4 nodeTransform(const double* matrix, const double* translation, const double* rotation,
                   const double* scale);

// The nearest transform glTF can hold as translation, rotation and scale to
// one whose 3 x 3 part is `part`: the nearest rotation with the scale along
// its axes that comes closest then (a mirror as a negative scale of z); a
// scale within 1e-6 of 1 in size is written as 1. The translation is zero.
SceneTransform decomposed(const Mat3& part);

// True when the two transforms agree within 1e-5 relative: each entry of the
// 3 x 3 parts within 1e-5 times the larger of 1 and the largest entry's
// size, each translation component within 1e-5 times the larger of 1 and
// the largest component's size.
bool sameRotationPart(const Mat4& a, const Mat4& b);
bool sameTranslation(const Mat4& a, const Mat4& b);

// True when the 3 x 3 part is a rotation (orthonormal, not mirrored) within
// 1e-5.
bool isRotation(const Mat4& m);

// The turn S between the game's axes and glTF's, either way: a point, and
// a transform (S M S).
template <class Point>
constexpr Point turned(const Point& p) {
    return {p.x, -p.y, -p.z};
}
Mat4 turned(const Mat4& m);

// A placement's transform.

// True when the record's position and rotation are all finite.
bool placementIsFinite(const PlacementRecord& record);

// The record's transform in glTF's axes, exactly as the conventions above
// give it (in double precision).
Mat4 placementMatrix(const PlacementRecord& record);

// The transform the scene holds for a record (finite): the nearest one glTF
// can hold as translation, rotation and scale (decomposed). For a record
// whose rotation is a rotation, possibly scaled along the model's axes, that
// is the record's own transform.
SceneTransform sceneTransformOf(const PlacementRecord& record);
// The same for `count` records into `out`, each exactly as sceneTransformOf
// gives it, but in less time a record.
void sceneTransformsOf(const PlacementRecord* records, std::size_t count, SceneTransform* out);

// Sets the record's position and rotation from a transform in glTF's axes,
// taken back through the conventions above, in single precision (a zero as
// +0); the name stays.
void setPlacementPosition(const Mat4& m, PlacementRecord& record);
void setPlacementRotation(const Mat4& m, PlacementRecord& record);

}  // namespace zo
