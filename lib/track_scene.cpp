/*
 * Turns placement records into scene nodes and merges an edited scene back into records, and also
 * finds and loads the models a track names. On the way out a record's matrix is split into
 * translation, quaternion and scale. On the way back mergePlacements pairs nodes with base
 * records, works out what would have been written for a record, and replaces just the parts that
 * differ. The two directions share one change of axes, with y and z negated, so an edit to one
 * needs the matching edit to the other.
 */
#include "zo/track_scene.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

#include "zo/ascii.h"
#include "zo/platform.h"
#include "zo/report.h"

namespace zo {

namespace {

// A vector of three, and a 3 x 3 matrix [row][column], indexed as the loops
// count.
struct V3 {
    double v[3];
    double& operator[](int i) { return v[i]; }
    const double& operator[](int i) const { return v[i]; }
    // These let a range-based for run over the three numbers, as normalise does.
    double* begin() { return v; }
    double* end() { return v + 3; }
};
struct Mat3 {
    // Stored by rows, whereas SceneMatrix is stored by columns; partOf and the matrix builders
    // convert.
    double v[3][3];
    double* operator[](int row) { return v[row]; }
    const double* operator[](int row) const { return v[row]; }
};

// Relative in the comparisons of two matrices, where it is multiplied by their largest entry or 1;
// absolute in isRotation.
constexpr double kTolerance = 1e-5;

Mat3 transposed(const Mat3& m) {
    Mat3 t{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t[r][c] = m[c][r];
    return t;
}

Mat3 product(const Mat3& a, const Mat3& b) {
    // Must start at zero, as the loops add into it.
    Mat3 p{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) p[r][c] += a[r][k] * b[k][c];
    return p;
}

double determinant(const Mat3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The 3 x 3 part of a node in glTF's axes: S R^T S, whose entry (r, c) is
// R's entry (c, r) with the sign of S_r S_c.
Mat3 nodePartOf(const PlacementRecord& record) {
    // The signs of x, y and z in the change of axes. Entry (0, 1) becomes minus rotation[3], while
    // entry (1, 2) keeps the sign of rotation[7], its two minuses cancelling.
    constexpr double kSign[3] = {1, -1, -1};
    Mat3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = kSign[r] * kSign[c] * static_cast<double>(record.rotation[c * 3 + r]);
    return m;
}

Mat3 partOf(const SceneMatrix& m) {
    Mat3 p{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) p[r][c] = m[static_cast<std::size_t>(c * 4 + r)];
    return p;
}

// The eigenvectors (columns of `vectors`) and eigenvalues of a symmetric
// matrix, by Jacobi's rotations; a 3 x 3 matrix settles within a few sweeps.
void symmetricEigen(Mat3 a, Mat3& vectors, V3& values) {
    // Starts as the identity and gathers the rotations applied to `a`.
    vectors = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (int sweep = 0; sweep < 64; ++sweep) {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        // The entries off the diagonal have shrunk to nothing, so the diagonal holds the
        // eigenvalues. The limit of 64 sweeps ends the loop should they never reach exactly zero.
        if (off == 0) break;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0) continue;
                // Finds the turn that makes a[p][q] zero, taking the smaller of the two possible
                // angles. For 2 and 2 on the diagonal and 1 beside them, theta is 0, t is 1 and c
                // = s = 0.707; the diagonal becomes 1 and 3.
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t =
                    (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1);
                const double s = t * c;
                // The turn is applied to the columns, then to the rows, which keeps `a` symmetric.
                // Both old values are read before either is overwritten.
                for (int k = 0; k < 3; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                // The same turn on the vectors' columns keeps column i paired with diagonal entry
                // i.
                for (int k = 0; k < 3; ++k) {
                    const double vkp = vectors[k][p], vkq = vectors[k][q];
                    vectors[k][p] = c * vkp - s * vkq;
                    vectors[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }
    // Not sorted; values[i] belongs to column i of `vectors`.
    values = {a[0][0], a[1][1], a[2][2]};
}

V3 column(const Mat3& m, int c) { return {m[0][c], m[1][c], m[2][c]}; }
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
bool normalise(V3& v) {
    const double length = std::sqrt(dot(v, v));
    // A vector of no length, or of NaN length, is left as it is and reported with false, instead
    // of being divided by zero.
    if (!(length > 1e-300)) return false;
    for (double& x : v) x /= length;
    return true;
}

// Any unit vector at right angles to the unit vector `v`.
V3 perpendicular(const V3& v) {
    V3 axis{0, 0, 0};
    const double ax = std::fabs(v[0]), ay = std::fabs(v[1]), az = std::fabs(v[2]);
    // Crosses with the axis on which `v` is smallest, so the product cannot come near zero. For v
    // = (0, 0, 1) that is the x axis, and the result is (0, 1, 0).
    axis[ax <= ay && ax <= az ? 0 : ay <= az ? 1 : 2] = 1;
    V3 p = cross(v, axis);
    normalise(p);
    return p;
}

// The rotation nearest to `m` (its polar factor, made proper): for a matrix
// that is a rotation scaled along its own axes, that rotation.
Mat3 nearestRotation(const Mat3& m) {
    Mat3 v;
    V3 lambda;
    // The eigenvectors of M^T M are the right singular vectors V of M, and its eigenvalues are the
    // squares of the singular values. The left vectors U follow below as M times V, brought to
    // unit length.
    symmetricEigen(product(transposed(m), m), v, lambda);
    // Singular values in falling order.
    int order[3] = {0, 1, 2};
    // The loop below stops at the first direction that is too short, so those after it must be no
    // longer.
    std::sort(order, order + 3, [&](int a, int b) { return lambda[a] > lambda[b]; });
    V3 vs[3], us[3];
    for (int i = 0; i < 3; ++i) vs[i] = column(v, order[i]);
    // Rounding can leave an eigenvalue slightly below zero, whose root would be NaN.
    const double largest = std::sqrt(std::max(lambda[order[0]], 0.0));
    int found = 0;
    for (int i = 0; i < 3; ++i) {
        V3 u{};
        for (int r = 0; r < 3; ++r) u[r] = dot({m[r][0], m[r][1], m[r][2]}, vs[i]);
        // Against the ones before, so that U stays orthonormal.
        for (int j = 0; j < i; ++j) {
            const double d = dot(u, us[j]);
            for (int r = 0; r < 3; ++r) u[r] -= d * us[j][r];
        }
        const double length = std::sqrt(dot(u, u));
        // A direction shorter than a billionth of the largest is mostly rounding noise and counts
        // as missing. `found` ends as the number of usable directions.
        if (largest > 0 && length > largest * 1e-9 && normalise(u)) {
            us[i] = u;
            found = i + 1;
        } else {
            break;
        }
    }
    // A matrix of zeros has no direction at all and gets the identity.
    if (found == 0) return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // Missing directions are filled in at right angles to those found, so U is complete even for a
    // model flattened to a plane or a line.
    if (found == 1) us[1] = perpendicular(us[0]);
    if (found <= 2) us[2] = cross(us[0], us[1]);
    // Q = U V^T.
    Mat3 q{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 3; ++i) q[r][c] += us[i][r] * vs[i][c];
    if (determinant(q) < 0) {
        if (found <= 2) {
            // A singular matrix: the missing direction may point either way.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) q[r][c] -= 2 * us[2][r] * vs[2][c];
        } else {
            // A mirror: the node's own z axis takes it, as a negative scale.
            for (int r = 0; r < 3; ++r) q[r][2] = -q[r][2];
        }
    }
    return q;
}

// A unit quaternion (x, y, z, w) of a rotation matrix.
std::array<double, 4> quaternionOf(const Mat3& m) {
    std::array<double, 4> q;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    // The branches choose the largest available component as the divisor, since dividing by one
    // near zero would ruin the rest. A half turn about x has the diagonal 1, -1, -1 and trace -1;
    // the second branch gives s = 4 and the quaternion (1, 0, 0, 0).
    if (trace > 0) {
        const double s = std::sqrt(trace + 1) * 2;
        q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, s / 4};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]) * 2;
        q = {s / 4, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    } else if (m[1][1] > m[2][2]) {
        const double s = std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]) * 2;
        q = {(m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    } else {
        const double s = std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]) * 2;
        q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s / 4, (m[1][0] - m[0][1]) / s};
    }
    // Removes the small error left when the matrix was not an exact rotation.
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& x : q) x /= length;
    // One of the two quaternions of a rotation, always the same one.
    if (q[3] < 0)
        for (double& x : q) x = -x;
    return q;
}

Mat3 rotationOf(const std::array<double, 4>& q) {
    // The formulas hold for a unit quaternion; another length would come out as a distorted
    // matrix.
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
             {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
             {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
}

double largestEntry(const Mat3& a, const Mat3& b) {
    // Starts at 1, so that matrices with small entries are compared by the plain tolerance and not
    // by a vanishing one.
    double largest = 1;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            largest = std::max({largest, std::fabs(a[r][c]), std::fabs(b[r][c])});
    return largest;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string placementModelName(const PlacementRecord& record) {
    // A name that fills the whole field has no terminating zero and is taken at full length.
    const void* end = std::memchr(record.name, 0, sizeof record.name);
    const std::size_t length =
        end ? static_cast<std::size_t>(static_cast<const char*>(end) - record.name)
            : sizeof record.name;
    return std::string(record.name, length);
}

std::string sceneTextOf(std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Plain ASCII stays, and the percent sign is encoded too, so that decoding has one
        // meaning: "50%" becomes "50%25", and the byte E4 becomes "%E4". modelBytesOf is the way
        // back.
        if (byte >= 0x20 && byte < 0x7F && c != '%') {
            text += c;
        } else {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        }
    }
    return text;
}

std::string placementNodeName(const PlacementRecord& record, std::size_t number) {
    // The number counts from 1. parseNodeName reads this form and mergePlacements compares the
    // full text, so a change here must be made there as well.
    return sceneTextOf(placementModelName(record)) + " #" + std::to_string(number);
}

bool placementIsFinite(const PlacementRecord& record) {
    if (!std::isfinite(record.position.x) || !std::isfinite(record.position.y) ||
        !std::isfinite(record.position.z))
        return false;
    return std::all_of(std::begin(record.rotation), std::end(record.rotation),
                       [](float f) { return std::isfinite(f); });
}

// The record's matrix as it stands, shear included, unlike the split form that sceneTransformOf
// returns.
SceneMatrix placementMatrix(const PlacementRecord& record) {
    const Mat3 part = nodePartOf(record);
    SceneMatrix m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[static_cast<std::size_t>(c * 4 + r)] = part[r][c];
    m[12] = record.position.x;
    m[13] = -static_cast<double>(record.position.y);
    m[14] = -static_cast<double>(record.position.z);
    m[15] = 1;
    return m;
}

SceneTransform sceneTransformOf(const PlacementRecord& record) {
    const Mat3 part = nodePartOf(record);
    const Mat3 q = nearestRotation(part);
    SceneTransform t;
    t.translation = {record.position.x, -static_cast<double>(record.position.y),
                     -static_cast<double>(record.position.z)};
    bool mirrored = determinant(q) < 0;
    Mat3 proper = q;
    if (mirrored)
        for (int r = 0; r < 3; ++r) proper[r][2] = -proper[r][2];
    t.rotation = quaternionOf(proper);
    // The scale that comes closest along the node's axes: the diagonal of
    // Q^T M, taken against the rotation actually written.
    const Mat3 rotation = rotationOf(t.rotation);
    // For a model stretched to twice its length along its own x this is the diagonal 2, 1, 1. What
    // lies off the diagonal is shear, which the three parts cannot express, and it is dropped.
    const Mat3 along = product(transposed(rotation), part);
    t.scale = {along[0][0], along[1][1], along[2][2]};
    // A rotation stored in single precision is a hair off unit length; its
    // scale is written as the 1 a modeller shows.
    for (double& s : t.scale)
        if (std::fabs(std::fabs(s) - 1) <= 1e-6) s = s < 0 ? -1 : 1;
    return t;
}

SceneMatrix matrixOf(const SceneTransform& transform) {
    const Mat3 r = rotationOf(transform.rotation);
    SceneMatrix m{};
    // The scale multiplies the columns, so it acts along the node's own axes before the rotation.
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            m[static_cast<std::size_t>(c * 4 + row)] =
                r[row][c] * transform.scale[static_cast<std::size_t>(c)];
    m[12] = transform.translation[0];
    m[13] = transform.translation[1];
    m[14] = transform.translation[2];
    m[15] = 1;
    return m;
}

bool sameRotationPart(const SceneMatrix& a, const SceneMatrix& b) {
    const Mat3 pa = partOf(a), pb = partOf(b);
    // An entry of 3 allows a difference of 0.00003. The negated test below makes a NaN count as a
    // difference.
    const double bound = kTolerance * largestEntry(pa, pb);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(pa[r][c] - pb[r][c]) <= bound)) return false;
    return true;
}

bool sameTranslation(const SceneMatrix& a, const SceneMatrix& b) {
    // The three coordinates share one bound, set by the largest of them: at 5000 from the origin,
    // a shift of up to 0.05 on an axis counts as the same place.
    double largest = 1;
    for (std::size_t i = 12; i < 15; ++i)
        largest = std::max({largest, std::fabs(a[i]), std::fabs(b[i])});
    for (std::size_t i = 12; i < 15; ++i)
        if (!(std::fabs(a[i] - b[i]) <= kTolerance * largest)) return false;
    return true;
}

bool isRotation(const SceneMatrix& m) {
    const Mat3 p = partOf(m);
    // The columns of a rotation have length 1 and stand at right angles, so this product is the
    // identity. A scale of 1.001 puts 1.002 on the diagonal and fails.
    const Mat3 gram = product(transposed(p), p);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(gram[r][c] - (r == c ? 1 : 0)) <= kTolerance)) return false;
    // A mirror passes the test above as well, but has a negative determinant.
    return determinant(p) > 0;
}

// In single precision; a zero is written as +0 whichever sign the scene's
// tool gave it (the turn to glTF's axes makes a -0 of every 0 it negates).
float single(double value) { return static_cast<float>(value) + 0.0f; }

void setPlacementPosition(const SceneMatrix& m, PlacementRecord& record) {
    // Undoes the negated y and z that placementMatrix and sceneTransformOf write.
    record.position = {single(m[12]), single(-m[13]), single(-m[14])};
}

void setPlacementRotation(const SceneMatrix& m, PlacementRecord& record) {
    // R = S M^T S: R's entry (r, c) is M's entry (c, r) with the sign S_r S_c.
    constexpr double kSign[3] = {1, -1, -1};
    const Mat3 p = partOf(m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            record.rotation[r * 3 + c] = single(kSign[r] * kSign[c] * p[c][r]);
}

std::string placementHex(const PlacementRecord& record) {
    static const char kHex[] = "0123456789abcdef";
    unsigned char bytes[sizeof record];
    // The record's bytes as they lie in memory, so the text carries its floats exactly and the
    // name with whatever follows its terminating zero.
    std::memcpy(bytes, &record, sizeof record);
    std::string hex;
    hex.reserve(2 * sizeof record);
    for (const unsigned char b : bytes) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

bool placementFromHex(std::string_view hex, PlacementRecord& record) {
    // Decoded here first, so that `record` stays unchanged when the text has the wrong length or a
    // character that is no hex digit.
    unsigned char bytes[sizeof record];
    if (hex.size() != 2 * sizeof bytes) return false;
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        const int high = hexDigit(hex[2 * i]), low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    std::memcpy(&record, bytes, sizeof record);
    return true;
}

// Takes the listing that find() works from, so it must succeed before find() is called. Opening
// another folder also forgets the warnings given for the last.
bool ModelFolder::open(const std::string& folder) {
    shown_ = folder.empty() ? std::string(".") : folder;
    prefix_ = folder;
    if (!prefix_.empty() && prefix_.back() != '/' && prefix_.back() != '\\' &&
        prefix_.back() != ':')
        prefix_ += '/';
    byFoldedName_.clear();
    warned_.clear();
    std::vector<std::string> names;
    if (!platform::listFolder(folder, names)) {
        reportSystemError("Cannot read folder", shown_);
        return false;
    }
    for (const std::string& name : names) {
        std::string folded = name;
        for (char& c : folded) c = asciiLower(c);
        byFoldedName_[folded].push_back(name);
    }
    // Gives find() the same fallback whatever order the folder was listed in.
    for (auto& [folded, list] : byFoldedName_) std::sort(list.begin(), list.end());
    return true;
}

std::optional<std::string> ModelFolder::find(const std::string& model) {
    const std::string wanted = model + ".prm";
    std::string folded = wanted;
    for (char& c : folded) c = asciiLower(c);
    const auto it = byFoldedName_.find(folded);
    if (it == byFoldedName_.end()) return std::nullopt;
    const std::vector<std::string>& list = it->second;
    const bool exact = std::find(list.begin(), list.end(), wanted) != list.end();
    // Without an exact match, the first name in byte order is used, capitals before small letters.
    const std::string& chosen = exact ? wanted : list.front();
    if (list.size() > 1 && !warned_[model]) {
        warned_[model] = true;
        std::string names;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i > 0) names += i + 1 == list.size() ? " and " : ", ";
            names += '\'';
            names += reportedName(list[i]);
            names += '\'';
        }
        reportMessage("Warning: model files %s in '%s' differ only in letter case; '%s' is used.\n",
                      names.c_str(), shown_.c_str(), reportedName(chosen).c_str());
    }
    return prefix_ + chosen;
}

namespace {

// A node name "<model> #<n>", perhaps with a modeller's ".001" behind it: the
// model, the number and whether that suffix was there.
struct ParsedName {
    std::string model;
    std::size_t number = 0;
    // Marks a copy made in a modeller; the first pass of mergePlacements leaves such nodes alone.
    bool suffixed = false;
};

std::optional<ParsedName> parseNodeName(const std::string& name) {
    // The last " #" counts, so a model whose own name holds one still parses: "a #b #3" is model
    // "a #b", number 3.
    const std::size_t hash = name.rfind(" #");
    if (hash == std::string::npos) return std::nullopt;
    std::size_t at = hash + 2;
    std::size_t number = 0;
    // At most 12 digits are read, which keeps the number from overflowing 64 bits; a thirteenth is
    // not the dot expected below, and the name is refused.
    const std::size_t digitsFrom = at;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && at - digitsFrom < 12)
        number = number * 10 + static_cast<std::size_t>(name[at++] - '0');
    // Placements count from 1. Refusing 0 here is what lets callers subtract 1 without a check.
    if (at == digitsFrom || number == 0) return std::nullopt;
    ParsedName parsed{name.substr(0, hash), number, false};
    if (at == name.size()) return parsed;
    if (name[at] != '.' || at + 1 == name.size()) return std::nullopt;
    for (std::size_t i = at + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
    parsed.suffixed = true;
    return parsed;
}

// A mesh name without a modeller's ".001" behind it.
std::string withoutCopySuffix(const std::string& name) {
    // "tree.001" becomes "tree", while "tree." and "tree.v2" stay whole. One suffix is taken off:
    // "a.1.2" gives "a.1".
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return name;
    for (std::size_t i = dot + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return name;
    return name.substr(0, dot);
}

// The bytes of a model name given in scene text (%XX decoded).
std::string modelBytesOf(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "%41" becomes the letter A; a percent sign without two hex digits behind it is kept as
        // it is.
        if (text[i] == '%' && i + 2 < text.size() + 0 && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// The model a node's mesh stands for: the mesh's name, but for the markers'
// shared mesh, the model the node is named for, or else the one its extras'
// record names; nothing for a marker node that says neither.
std::optional<std::string> meshModelOf(const SceneNode& node) {
    // A node without a mesh gives nothing here too. A mesh name is returned with its copy suffix,
    // since the callers try it whole before cutting it.
    if (!node.mesh || withoutCopySuffix(*node.mesh) != kMarkerMeshName) return node.mesh;
    if (const auto parsed = parseNodeName(node.name)) return parsed->model;
    if (node.extrasPlacement) return sceneTextOf(placementModelName(*node.extrasPlacement));
    return std::nullopt;
}

// The nodes that show pos nodes and AI nodes are not placements, and the merge passes over them.
bool isViewNode(const SceneNode& node) {
    return node.name == kPosNodesName || node.name == kAiNodesName;
}

}  // namespace

bool mergePlacements(const std::vector<SceneNode>& nodes, const PlacementRecord* base,
                     std::size_t baseCount, std::vector<PlacementRecord>& records,
                     PlacementTotals& totals) {
    totals = {};
    // Filled step by step, so after a false return it may hold part of the result.
    records.clear();
    const auto beyond = [](const SceneNode& node) {
        reportMessage("Error: node '%s' lies beyond what a placement holds.\n",
                      reportedName(node.name).c_str());
        return false;
    };
    constexpr std::size_t kNone = SIZE_MAX;
    // Two halves of one pairing, set together below: a record has at most one node and a node at
    // most one record.
    std::vector<std::size_t> nodeOfRecord(baseCount, kNone);
    std::vector<std::size_t> recordOfNode(nodes.size(), kNone);
    // By name first, over the whole scene, so that a duplicate that carries
    // its original's extras never takes the original's record.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto parsed = parseNodeName(nodes[i].name);
        if (!parsed || parsed->suffixed || parsed->number > baseCount) continue;
        const std::size_t r = parsed->number - 1;
        // The whole text must agree, not just the number: "oak #3" does not take record 3 if that
        // is a "tree", and neither does "tree #03".
        if (nodeOfRecord[r] != kNone || placementNodeName(base[r], parsed->number) != nodes[i].name)
            continue;
        nodeOfRecord[r] = i;
        recordOfNode[i] = r;
    }
    // Then by the record number in the extras, which finds nodes that were renamed. A copy with
    // the same number finds its record taken, stays unpaired and is added further down.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (recordOfNode[i] != kNone || !nodes[i].extrasRecord || isViewNode(nodes[i])) continue;
        const std::size_t number = *nodes[i].extrasRecord;
        if (number == 0 || number > baseCount || nodeOfRecord[number - 1] != kNone) continue;
        nodeOfRecord[number - 1] = i;
        recordOfNode[i] = number - 1;
    }

    // The scene's models: the meshes the matched nodes use, those named as a
    // record's model, and those of nodes named for a placement of them.
    std::set<std::string> models;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (const auto model = meshModelOf(nodes[i]); recordOfNode[i] != kNone && model)
            models.insert(*model);
    for (std::size_t r = 0; r < baseCount; ++r)
        models.insert(sceneTextOf(placementModelName(base[r])));
    // A node "oak #1" that uses the mesh "oak.001" makes "oak" a model of the scene, even if no
    // base record names it.
    for (const SceneNode& node : nodes) {
        const auto parsed = parseNodeName(node.name);
        const auto model = meshModelOf(node);
        if (parsed && model && withoutCopySuffix(*model) == parsed->model)
            models.insert(parsed->model);
    }

    records.reserve(baseCount);
    // Surviving records keep the order of the base; additions follow after them.
    for (std::size_t r = 0; r < baseCount; ++r) {
        if (nodeOfRecord[r] == kNone) {
            ++totals.removed;
            continue;
        }
        const SceneNode& node = nodes[nodeOfRecord[r]];
        PlacementRecord record = base[r];
        if (placementIsFinite(record)) {
            // Compared with what the split form gives back, not with the record's own matrix:
            // shear and rounding lost on the way out would otherwise look like an edit.
            const SceneMatrix written = matrixOf(sceneTransformOf(record));
            const bool samePlace = sameTranslation(node.world, written);
            const bool sameTurn = sameRotationPart(node.world, written);
            // Position and rotation are replaced separately, so a node that was just moved keeps
            // the exact rotation its record had.
            if (!samePlace) setPlacementPosition(node.world, record);
            if (!sameTurn) {
                setPlacementRotation(node.world, record);
                if (!isRotation(node.world))
                    reportMessage(
                        "Warning: node '%s' is scaled or sheared; its record holds its matrix "
                        "as it is.\n",
                        reportedName(node.name).c_str());
            }
            ++(samePlace && sameTurn ? totals.kept : totals.moved);
        } else {
            // zoscene never writes such a record; whatever the node says is new.
            setPlacementPosition(node.world, record);
            setPlacementRotation(node.world, record);
            ++totals.moved;
        }
        // A coordinate such as 1e300 is finite in the scene but not in a record's single
        // precision.
        if (!placementIsFinite(record)) return beyond(node);
        records.push_back(record);
    }

    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const SceneNode& node = nodes[i];
        // Nodes without a mesh, such as groups, place nothing and are passed over without a
        // warning.
        if (recordOfNode[i] != kNone || isViewNode(node) || !node.mesh) continue;
        const auto meshModel = meshModelOf(node);
        // A marker that says nothing of its model falls back on the marker mesh's own name, and is
        // left out below unless that is a model.
        std::string model = meshModel.value_or(*node.mesh);
        // The whole name is tried first, so a model that is really called "tree.001" is not taken
        // for a copy of "tree".
        if (!models.count(model)) model = withoutCopySuffix(model);
        if (!models.count(model)) {
            reportMessage("Warning: node '%s' places no model of the track; it is left out.\n",
                          reportedName(node.name).c_str());
            continue;
        }
        PlacementRecord record{};
        // Without a base, a node that carries its record in its extras and
        // stands where zoscene put it gives that record back as it was.
        if (baseCount == 0 && node.extrasPlacement &&
            sceneTextOf(placementModelName(*node.extrasPlacement)) == model &&
            placementIsFinite(*node.extrasPlacement)) {
            // Takes over the whole record, so the bytes behind the name's end survive; the parts
            // that were moved in the scene are replaced next.
            record = *node.extrasPlacement;
            const SceneMatrix written = matrixOf(sceneTransformOf(record));
            if (!sameTranslation(node.world, written)) setPlacementPosition(node.world, record);
            if (!sameRotationPart(node.world, written)) setPlacementRotation(node.world, record);
            if (!placementIsFinite(record)) return beyond(node);
            records.push_back(record);
            ++totals.added;
            continue;
        }
        // A copy of a placement keeps its original's name bytes.
        const auto parsed = parseNodeName(node.name);
        // The number may come from a suffixed copy, as in "tree #3.001". Record 3 is used for its
        // name alone, and only if it has the same model.
        if (parsed && parsed->number <= baseCount &&
            sceneTextOf(placementModelName(base[parsed->number - 1])) == model) {
            std::memcpy(record.name, base[parsed->number - 1].name, sizeof record.name);
        } else if (node.extrasPlacement &&
                   sceneTextOf(placementModelName(*node.extrasPlacement)) == model) {
            std::memcpy(record.name, node.extrasPlacement->name, sizeof record.name);
        } else {
            const std::string bytes = modelBytesOf(model);
            // A name of exactly the field's size fits, without a terminating zero, as
            // placementModelName expects. A shorter one is followed by the zeros `record` started
            // with.
            if (bytes.size() > sizeof record.name) {
                reportMessage(
                    "Warning: node '%s' places the model '%s', whose name is longer than a "
                    "placement holds; it is left out.\n",
                    reportedName(node.name).c_str(), reportedName(model).c_str());
                continue;
            }
            std::memcpy(record.name, bytes.data(), bytes.size());
        }
        setPlacementPosition(node.world, record);
        setPlacementRotation(node.world, record);
        if (!placementIsFinite(record)) return beyond(node);
        // Comes after the record is known to be kept, so a refused node does not also get this
        // warning.
        if (!isRotation(node.world))
            reportMessage(
                "Warning: node '%s' is scaled or sheared; its record holds its matrix as it "
                "is.\n",
                reportedName(node.name).c_str());
        records.push_back(record);
        ++totals.added;
    }
    return true;
}

namespace {

// A track of a million names without a file would otherwise print a million
// lines.
void reportMissingModels(const TrackModels& models, const std::string& folder) {
    std::size_t named = 0, more = 0, morePlacements = 0;
    for (const TrackModels::Model& model : models.models) {
        if (model.mesh) continue;
        // Past the limit, names and placements are added up for one closing line, so the number of
        // lines stays bounded.
        if (named == kMissingModelsNamed) {
            ++more;
            morePlacements += model.placements;
            continue;
        }
        ++named;
        reportMessage(
            "Warning: no model file '%s.prm' in '%s'; its %zu placements are drawn as markers.\n",
            reportedName(model.name).c_str(), folder.c_str(), model.placements);
    }
    if (more > 0)
        reportMessage(
            "Warning: no model file for %zu more names in '%s'; their %zu placements are drawn "
            "as markers.\n",
            more, folder.c_str(), morePlacements);
}

}  // namespace

bool loadTrackModels(const PlacementRecord* records, std::size_t count, const std::string& finPath,
                     const std::string& folder, TrackModels& out) {
    out = {};
    // Checked before the folder is read, so a bad record is reported without loading a mesh.
    for (std::size_t i = 0; i < count; ++i) {
        if (!placementIsFinite(records[i])) {
            reportMessage(
                "Error: Placement %zu of '%s' has a position or rotation that is not finite.\n",
                i + 1, finPath.c_str());
            return false;
        }
    }
    ModelFolder files;
    if (!files.open(folder)) return false;
    // Each name is looked up once; names that find the same file share it.
    std::map<std::string, std::uint32_t> byName, byPath;
    out.modelOfRecord.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = placementModelName(records[i]);
        auto known = byName.find(name);
        if (known == byName.end()) {
            const std::optional<std::string> path = files.find(name);
            std::uint32_t index;
            // Two spellings that lead to one file share a model, which keeps the name that was met
            // first. Names without a file get a model apiece, with no mesh.
            const auto samePath = path ? byPath.find(*path) : byPath.end();
            if (samePath != byPath.end()) {
                index = samePath->second;
            } else {
                index = static_cast<std::uint32_t>(out.models.size());
                TrackModels::Model& model = out.models.emplace_back();
                model.name = name;
                if (path) {
                    model.path = *path;
                    model.mesh = std::make_unique<InstanceMesh>();
                    // A file that is found but cannot be loaded ends the loading, while a missing
                    // one is just reported at the end.
                    if (!model.mesh->loadRegularFile(*path, MeshForm::Prm)) return false;
                    byPath[*path] = index;
                }
            }
            known = byName.emplace(name, index).first;
        }
        out.modelOfRecord[i] = known->second;
        // Counts the records of a model, which reportMissingModels quotes for those without a
        // mesh.
        ++out.models[known->second].placements;
    }
    reportMissingModels(out, files.shownName());
    return true;
}

bool loadPlacementsIfAny(const std::string& path, PlacementFile& file, bool& exists) {
    exists = true;
    // A device or a pipe is written in place and holds no base: reading it
    // would wait for a writer that never comes.
    // So is a folder, or a name the system cannot take: the save that
    // follows reports why it cannot write there.
    if (platform::isDeviceOrPipe(path) || (!platform::isReplaceable(path) && errno == EISDIR)) {
        exists = false;
        return true;
    }
    {
        // The inner block closes this handle before file.load opens the path again.
        const platform::FileHandle probe = platform::openForReading(path);
        // Just the errors that mean there is no such file count as absent. Others, such as a
        // denied access, go on to file.load, so an existing file is not taken for a missing one.
        if (!probe && (errno == ENOENT || errno == ENAMETOOLONG || errno == ENOTDIR)) {
            exists = false;
            return true;
        }
    }
    return file.load(path);
}

}  // namespace zo
