// What the glTF export and import share: the game's vertex as points (turned
// between the two spaces as zo/transform.h turns them), the model's limits,
// the names beside a .gltf and the one way a file is refused. Private to the
// glTF library.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include "zo/file_access.h"
#include "zo/instance_mesh.h"
#include "zo/platform.h"
#include "zo/report.h"
#include "zo/sheet.h"
#include "zo/transform.h"

namespace zo {

namespace gltfparts {

// The node whose polygons are invisible, as zoexport names it. A modeller
// that keeps every name of a file unique names the second model's one
// "invisible.001" (and so on, three digits or more): that is it too.
inline constexpr const char* kInvisibleNodeName = "invisible";
inline bool isInvisibleNode(const std::string& name) {
    constexpr std::size_t kStem = 9;  // "invisible"
    if (name == kInvisibleNodeName) return true;
    if (name.size() < kStem + 4 || name.compare(0, kStem + 1, "invisible.") != 0) return false;
    for (std::size_t i = kStem + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

struct Point {
    float x, y, z;
};

// A game vertex's position and normal as points, and back.
inline Point pointOf(const Vec3& v) { return {v.x, v.y, v.z}; }
// A point in double precision, rounded to single.
inline Point pointOf(const Vec3d& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
inline Vec3 vec3Of(const Point& p) { return {p.x, p.y, p.z}; }
inline Point positionOf(const MeshVertex& v) { return pointOf(v.position); }
inline Point normalOf(const MeshVertex& v) { return pointOf(v.normal); }
inline void setVertex(MeshVertex& v, const Point& position, const Point& normal) {
    v.position = vec3Of(position);
    v.normal = vec3Of(normal);
}

// The cross product of a triangle's edges from `a` to `b` and to `c`: its
// normal on the side its corners turn counter-clockwise, twice its area long.
inline Vec3d edgeCross(const Point& a, const Point& b, const Point& c) {
    const Vec3d e1{double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const Vec3d e2{double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    return {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
}

inline bool finite(const Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A model holds at most this many polygons, and as many vertices.
constexpr std::size_t kMaxCount = 65535;
// The most triangles a model's polygons make (two of a quad), and their
// corners.
constexpr std::size_t kMaxTriangles = 2 * kMaxCount;
constexpr std::size_t kMaxCorners = 3 * kMaxTriangles;
// Far beyond what a model of 65535 polygons takes, even with its pictures.
constexpr std::size_t kLargestFile = std::size_t{1} << 30;

inline std::size_t padded4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// The folder of `path` as a prefix for a name beside it: with its
// separator, or empty for a name without one.
inline std::string folderPrefix(const std::string& path) {
    std::string folder = platform::folderOf(path);
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\' && folder.back() != ':')
        folder += '/';
    return folder;
}

// `path`'s name without its folder and extension (car of dir/car.gltf).
inline std::string stemOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

// Reports a problem of the file once, naming it.
inline bool refuse(const std::string& path, const std::string& cause) {
    reportMessage("Error: File '%s' %s.\n", path.c_str(), cause.c_str());
    return false;
}

constexpr const char* kNotFinite = "holds a number that is not finite";
inline std::string tooMany(const char* what) {
    return std::string("holds more than 65535 ") + what + "; a model holds at most 65535";
}

// The quantization step of positions that Draco decoded (the same on every
// axis), by the accessor that now holds them.
using PositionSteps = std::map<int, double>;

// A whole number of 32 bits under `key` of a JSON object.
inline bool hasNumber(const tinygltf::Value& object, const char* key, long& out) {
    if (!object.IsObject() || !object.Has(key)) return false;
    const tinygltf::Value& v = object.Get(key);
    if (v.IsInt()) {
        out = v.Get<int>();
        return true;
    }
    if (v.IsReal()) {
        const double d = v.Get<double>();
        if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != std::floor(d)) return false;
        out = static_cast<long>(d);
        return true;
    }
    return false;
}

}  // namespace gltfparts

}  // namespace zo
