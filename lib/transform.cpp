#include "zo/transform.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Four and eight lanes of doubles, chosen while the program runs: GCC on
// x86-64 only, and not for Windows, whose stack GCC does not align for them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(_WIN32)
#define ZO_TRANSFORM_LANES4 1
#include <immintrin.h>
#else
#define ZO_TRANSFORM_LANES4 0
#endif

namespace zo {

namespace {

constexpr double kTolerance = 1e-5;

// A vector of three, indexed as the loops count.
struct V3 {
    double v[3];
    double& operator[](int i) { return v[i]; }
    const double& operator[](int i) const { return v[i]; }
    double* begin() { return v; }
    double* end() { return v + 3; }
};

constexpr Mat3 kIdentity3 = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// The last sweeps' turns are tiny: from |theta| 2^27 on (and short of where
// theta^2 overflows), theta^2 + 1 rounds to theta^2, whose root rounds back
// to |theta| exactly, and t^2 + 1 (t at most 2^-28) rounds to 1; so the turn
// is t = sign / 2|theta|, c = 1 and s = t, the very values the full steps
// give, for one division in place of three and two roots.
constexpr double kSmallTurnFrom = 134217728.0;  // 2^27
constexpr double kSmallTurnTo = 0x1p500;

inline bool isSmallTurn(double theta) {
    const double size = std::fabs(theta);
    return size >= kSmallTurnFrom && size <= kSmallTurnTo;
}

// One of Jacobi's rotations of the symmetric matrix `a`, in plane p, q, taken
// into `vectors` as well.
inline void jacobiRotation(Mat3& a, Mat3& vectors, int p, int q) {
    const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
    const double sign = theta >= 0 ? 1 : -1;
    double t, c, s;
    if (isSmallTurn(theta)) {
        t = sign / (std::fabs(theta) + std::fabs(theta));
        c = 1;
        s = t;
    } else {
        t = sign / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        c = 1 / std::sqrt(t * t + 1);
        s = t * c;
    }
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
    for (int k = 0; k < 3; ++k) {
        const double vkp = vectors[k][p], vkq = vectors[k][q];
        vectors[k][p] = c * vkp - s * vkq;
        vectors[k][q] = s * vkp + c * vkq;
    }
}

// The eigenvectors (columns of `vectors`) of N symmetric matrices, each left
// with its eigenvalues on its diagonal, by Jacobi's rotations; a 3 x 3 matrix
// settles within a few sweeps. Each matrix takes the steps it would take
// alone, the matrices side by side a step at a time, so that one's chain of
// divisions and roots overlaps the others' (a single matrix waits on each).
template <std::size_t N>
void symmetricEigens(Mat3 (&a)[N], Mat3 (&vectors)[N]) {
    bool settling[N];
    for (std::size_t l = 0; l < N; ++l) {
        vectors[l] = kIdentity3;
        settling[l] = true;
    }
    for (int sweep = 0; sweep < 64; ++sweep) {
        bool any = false;
        for (std::size_t l = 0; l < N; ++l) {
            if (!settling[l]) continue;
            const Mat3& m = a[l];
            const double off = m[0][1] * m[0][1] + m[0][2] * m[0][2] + m[1][2] * m[1][2];
            settling[l] = off != 0;
            any = any || settling[l];
        }
        if (!any) break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q)
                for (std::size_t l = 0; l < N; ++l)
                    if (settling[l] && a[l][p][q] != 0) jacobiRotation(a[l], vectors[l], p, q);
    }
}

#if defined(__SSE2__)
// Two matrices in a register.
namespace lanes2 {
using L = __m128d;
constexpr std::size_t kWidth = 2;
inline L lset1(double x) { return _mm_set1_pd(x); }
inline L lzero() { return _mm_setzero_pd(); }
inline L lload(const double* p) { return _mm_loadu_pd(p); }
inline void lstore(double* p, L x) { _mm_storeu_pd(p, x); }
inline L ladd(L x, L y) { return _mm_add_pd(x, y); }
inline L lsub(L x, L y) { return _mm_sub_pd(x, y); }
inline L lmul(L x, L y) { return _mm_mul_pd(x, y); }
inline L ldiv(L x, L y) { return _mm_div_pd(x, y); }
inline L lsqrt(L x) { return _mm_sqrt_pd(x); }
inline L land(L x, L y) { return _mm_and_pd(x, y); }
inline L landnot(L x, L y) { return _mm_andnot_pd(x, y); }
inline L lor(L x, L y) { return _mm_or_pd(x, y); }
inline L lcmpge(L x, L y) { return _mm_cmpge_pd(x, y); }
inline L lcmpgt(L x, L y) { return _mm_cmpgt_pd(x, y); }
inline L lcmple(L x, L y) { return _mm_cmple_pd(x, y); }
inline L lcmpneq(L x, L y) { return _mm_cmpneq_pd(x, y); }
inline int lmask(L x) { return _mm_movemask_pd(x); }
using M = L;
inline L labs(L x) { return _mm_andnot_pd(_mm_set1_pd(-0.0), x); }
inline L chosen(L take, L taken, L kept) { return lor(land(take, taken), landnot(take, kept)); }
#include "transform_lanes.inc"
}  // namespace lanes2
#endif

#if ZO_TRANSFORM_LANES4
// Four matrices in a register, where the processor has them (AVX, which has
// no fused multiply-add: each product is rounded as it is alone).
#pragma GCC push_options
#pragma GCC target("avx")
namespace lanes4 {
using L = __m256d;
constexpr std::size_t kWidth = 4;
inline L lset1(double x) { return _mm256_set1_pd(x); }
inline L lzero() { return _mm256_setzero_pd(); }
inline L lload(const double* p) { return _mm256_loadu_pd(p); }
inline void lstore(double* p, L x) { _mm256_storeu_pd(p, x); }
inline L ladd(L x, L y) { return _mm256_add_pd(x, y); }
inline L lsub(L x, L y) { return _mm256_sub_pd(x, y); }
inline L lmul(L x, L y) { return _mm256_mul_pd(x, y); }
inline L ldiv(L x, L y) { return _mm256_div_pd(x, y); }
inline L lsqrt(L x) { return _mm256_sqrt_pd(x); }
inline L land(L x, L y) { return _mm256_and_pd(x, y); }
inline L landnot(L x, L y) { return _mm256_andnot_pd(x, y); }
inline L lor(L x, L y) { return _mm256_or_pd(x, y); }
inline L lcmpge(L x, L y) { return _mm256_cmp_pd(x, y, _CMP_GE_OQ); }
inline L lcmpgt(L x, L y) { return _mm256_cmp_pd(x, y, _CMP_GT_OQ); }
inline L lcmple(L x, L y) { return _mm256_cmp_pd(x, y, _CMP_LE_OQ); }
inline L lcmpneq(L x, L y) { return _mm256_cmp_pd(x, y, _CMP_NEQ_UQ); }
inline int lmask(L x) { return _mm256_movemask_pd(x); }
using M = L;
inline L labs(L x) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x); }
inline L chosen(L take, L taken, L kept) { return lor(land(take, taken), landnot(take, kept)); }
#include "transform_lanes.inc"
// Eight matrices, two registers at a time.
void symmetricEigens8(Mat3 (&a)[8], Mat3 (&vectors)[8]) { symmetricEigenLanes<2>(a, vectors); }
void nearestTurns8(const Mat3 (&parts)[8], const Mat3 (&vectors)[8], const Mat3 (&settled)[8],
                   SceneTransform (&out)[8], bool (&alone)[8]) {
    nearestTurnLanes<2>(parts, vectors, settled, out, alone);
}
}  // namespace lanes4
#pragma GCC pop_options

bool hasLanes4() {
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}

// Eight matrices in a register, where the processor has AVX-512; its fused
// multiply-adds are kept out, so that each product is rounded alone.
#pragma GCC push_options
#pragma GCC target("avx512f")
#pragma GCC optimize("fp-contract=off")
namespace lanes8 {
using L = __m512d;
using M = __mmask8;
constexpr std::size_t kWidth = 8;
inline L lset1(double x) { return _mm512_set1_pd(x); }
inline L lzero() { return _mm512_setzero_pd(); }
inline L lload(const double* p) { return _mm512_loadu_pd(p); }
inline void lstore(double* p, L x) { _mm512_storeu_pd(p, x); }
inline L ladd(L x, L y) { return _mm512_add_pd(x, y); }
inline L lsub(L x, L y) { return _mm512_sub_pd(x, y); }
inline L lmul(L x, L y) { return _mm512_mul_pd(x, y); }
inline L ldiv(L x, L y) { return _mm512_div_pd(x, y); }
inline L lsqrt(L x) { return _mm512_mask_sqrt_pd(x, 0xFF, x); }
inline L labs(L x) { return _mm512_abs_pd(x); }
inline M land(M x, M y) { return static_cast<M>(x & y); }
inline M landnot(M x, M y) { return static_cast<M>(~x & y); }
inline M lor(M x, M y) { return static_cast<M>(x | y); }
inline M lcmpge(L x, L y) { return _mm512_cmp_pd_mask(x, y, _CMP_GE_OQ); }
inline M lcmpgt(L x, L y) { return _mm512_cmp_pd_mask(x, y, _CMP_GT_OQ); }
inline M lcmple(L x, L y) { return _mm512_cmp_pd_mask(x, y, _CMP_LE_OQ); }
inline M lcmpneq(L x, L y) { return _mm512_cmp_pd_mask(x, y, _CMP_NEQ_UQ); }
inline int lmask(M x) { return x; }
inline L chosen(M take, L taken, L kept) { return _mm512_mask_blend_pd(take, kept, taken); }
#include "transform_lanes.inc"
// Sixteen matrices, two registers at a time.
void symmetricEigens16(Mat3 (&a)[16], Mat3 (&vectors)[16]) { symmetricEigenLanes<2>(a, vectors); }
void nearestTurns16(const Mat3 (&parts)[16], const Mat3 (&vectors)[16], const Mat3 (&settled)[16],
                    SceneTransform (&out)[16], bool (&alone)[16]) {
    nearestTurnLanes<2>(parts, vectors, settled, out, alone);
}
}  // namespace lanes8
#pragma GCC pop_options

bool hasLanes8() {
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}
#endif

V3 column(const Mat3& m, int c) { return {m[0][c], m[1][c], m[2][c]}; }
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
bool normalise(V3& v) {
    const double length = std::sqrt(dot(v, v));
    if (!(length > 1e-300)) return false;
    for (double& x : v) x /= length;
    return true;
}

// Any unit vector at right angles to the unit vector `v`.
V3 perpendicular(const V3& v) {
    V3 axis{0, 0, 0};
    const double ax = std::fabs(v[0]), ay = std::fabs(v[1]), az = std::fabs(v[2]);
    axis[ax <= ay && ax <= az ? 0 : ay <= az ? 1 : 2] = 1;
    V3 p = cross(v, axis);
    normalise(p);
    return p;
}

double largestEntry(const Mat3& a, const Mat3& b) {
    double largest = 1;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            largest = std::max({largest, std::fabs(a[r][c]), std::fabs(b[r][c])});
    return largest;
}

// The sign S gives axis `i` of a 4 x 4 transform (the fourth is no axis).
constexpr double kTurn[4] = {1, -1, -1, 1};

// In single precision; a zero is written as +0 whichever sign the scene's
// tool gave it (the turn to glTF's axes makes a -0 of every 0 it negates).
float single(double value) { return static_cast<float>(value) + 0.0f; }

}  // namespace

Mat3 transposed(const Mat3& m) {
    Mat3 t{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t[r][c] = m[c][r];
    return t;
}

Mat3 product(const Mat3& a, const Mat3& b) {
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

Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 m{};
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t r = 0; r < 4; ++r) {
            double s = 0;
            for (std::size_t k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
            m[c * 4 + r] = s;
        }
    return m;
}

Mat3 partOf(const Mat4& m) {
    Mat3 p{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) p[r][c] = m[static_cast<std::size_t>(c * 4 + r)];
    return p;
}

bool isFinite(const Mat4& m) {
    return std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); });
}

Vec3d transformedPoint(const Mat4& m, const Vec3d& p) {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vec3d transformedNormal(const Mat4& m, const Vec3d& n) {
    const double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6],
                 i = m[10];
    // c_rk: the cofactor of row r, column k.
    const double c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    const double c10 = c * h - b * i, c11 = a * i - c * g, c12 = b * g - a * h;
    const double c20 = b * f - c * e, c21 = c * d - a * f, c22 = a * e - b * d;
    const double sign = a * c00 + b * c01 + c * c02 < 0 ? -1 : 1;
    return {sign * (c00 * n.x + c01 * n.y + c02 * n.z), sign * (c10 * n.x + c11 * n.y + c12 * n.z),
            sign * (c20 * n.x + c21 * n.y + c22 * n.z)};
}

Mat3 rotationOf(const Quaternion& q) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
             {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
             {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
}

Quaternion quaternionOf(const Mat3& m) {
    Quaternion q;
    const double trace = m[0][0] + m[1][1] + m[2][2];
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
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& x : q) x /= length;
    // One of the two quaternions of a rotation, always the same one.
    if (q[3] < 0)
        for (double& x : q) x = -x;
    return q;
}

namespace {

// The nearest rotation to `m`, from the eigenvectors `v` of M^T M and its
// eigenvalues on the diagonal of `settled`.
Mat3 nearestRotationFrom(const Mat3& m, const Mat3& v, const Mat3& settled) {
    const V3 lambda = {settled[0][0], settled[1][1], settled[2][2]};
    // Singular values in falling order.
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int a, int b) { return lambda[a] > lambda[b]; });
    V3 vs[3], us[3];
    for (int i = 0; i < 3; ++i) vs[i] = column(v, order[i]);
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
        if (largest > 0 && length > largest * 1e-9 && normalise(u)) {
            us[i] = u;
            found = i + 1;
        } else {
            break;
        }
    }
    if (found == 0) return kIdentity3;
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

}  // namespace

Mat3 nearestRotation(const Mat3& m) {
    Mat3 a[1] = {product(transposed(m), m)};
    Mat3 v[1];
    symmetricEigens(a, v);
    return nearestRotationFrom(m, v[0], a[0]);
}

Mat4 composed(const SceneTransform& transform) {
    Mat4 t = kIdentityMat4;
    t[12] = transform.translation[0];
    t[13] = transform.translation[1];
    t[14] = transform.translation[2];
    const Mat3 rotation = rotationOf(transform.rotation);
    Mat4 r = kIdentityMat4;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) r[static_cast<std::size_t>(c * 4 + row)] = rotation[row][c];
    Mat4 s = kIdentityMat4;
    s[0] = transform.scale[0];
    s[5] = transform.scale[1];
    s[10] = transform.scale[2];
    return multiply(t, multiply(r, s));
}

Mat4 nodeTransform(const double* matrix, const double* translation, const double* rotation,
                   const double* scale) {
    Mat4 m;
    if (matrix) {
        std::copy(matrix, matrix + 16, m.begin());
        return m;
    }
    SceneTransform t;
    if (translation) std::copy(translation, translation + 3, t.translation.begin());
    if (rotation) std::copy(rotation, rotation + 4, t.rotation.begin());
    if (scale) std::copy(scale, scale + 3, t.scale.begin());
    return composed(t);
}

namespace {

// A rotation stored in single precision is a hair off unit length; its
// scale is written as the 1 a modeller shows.
void roundScale(std::array<double, 3>& scale) {
    for (double& s : scale)
        if (std::fabs(std::fabs(s) - 1) <= 1e-6) s = s < 0 ? -1 : 1;
}

// `part` taken apart about its nearest rotation `q`.
SceneTransform decomposedAbout(const Mat3& part, const Mat3& q) {
    SceneTransform t;
    Mat3 proper = q;
    if (determinant(q) < 0)
        for (int r = 0; r < 3; ++r) proper[r][2] = -proper[r][2];
    t.rotation = quaternionOf(proper);
    // The scale that comes closest along the node's axes: the diagonal of
    // Q^T M, taken against the rotation actually written.
    const Mat3 along = product(transposed(rotationOf(t.rotation)), part);
    t.scale = {along[0][0], along[1][1], along[2][2]};
    roundScale(t.scale);
    return t;
}

}  // namespace

SceneTransform decomposed(const Mat3& part) { return decomposedAbout(part, nearestRotation(part)); }

bool sameRotationPart(const Mat4& a, const Mat4& b) {
    const Mat3 pa = partOf(a), pb = partOf(b);
    const double bound = kTolerance * largestEntry(pa, pb);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(pa[r][c] - pb[r][c]) <= bound)) return false;
    return true;
}

bool sameTranslation(const Mat4& a, const Mat4& b) {
    double largest = 1;
    for (std::size_t i = 12; i < 15; ++i)
        largest = std::max({largest, std::fabs(a[i]), std::fabs(b[i])});
    for (std::size_t i = 12; i < 15; ++i)
        if (!(std::fabs(a[i] - b[i]) <= kTolerance * largest)) return false;
    return true;
}

bool isRotation(const Mat4& m) {
    const Mat3 p = partOf(m);
    const Mat3 gram = product(transposed(p), p);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(gram[r][c] - (r == c ? 1 : 0)) <= kTolerance)) return false;
    return determinant(p) > 0;
}

Mat4 turned(const Mat4& m) {
    Mat4 t;
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t r = 0; r < 4; ++r) t[c * 4 + r] = kTurn[r] * kTurn[c] * m[c * 4 + r];
    return t;
}

bool placementIsFinite(const PlacementRecord& record) {
    if (!std::isfinite(record.position.x) || !std::isfinite(record.position.y) ||
        !std::isfinite(record.position.z))
        return false;
    return std::all_of(std::begin(record.rotation), std::end(record.rotation),
                       [](float f) { return std::isfinite(f); });
}

Mat4 placementMatrix(const PlacementRecord& record) {
    // In the game's axes the 3 x 3 part is R^T, the position the translation.
    Mat4 game{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) game[c * 4 + r] = record.rotation[c * 3 + r];
    game[12] = record.position.x;
    game[13] = record.position.y;
    game[14] = record.position.z;
    game[15] = 1;
    return turned(game);
}

SceneTransform sceneTransformOf(const PlacementRecord& record) {
    const Mat4 m = placementMatrix(record);
    SceneTransform t = decomposed(partOf(m));
    t.translation = {m[12], m[13], m[14]};
    return t;
}

namespace {

// The transforms of N records, their eigenvectors by `eigens` and their
// rotations and scales by `turns`; a record `turns` leaves alone takes the
// steps one by one.
template <std::size_t N, class Eigens, class Turns>
[[gnu::flatten]] void sceneTransformsOfGroup(const PlacementRecord* records, SceneTransform* out,
                                             Eigens eigens, Turns turns) {
    Mat3 parts[N], settled[N], vectors[N];
    SceneTransform group[N];
    bool alone[N];
    for (std::size_t l = 0; l < N; ++l) {
        // partOf(placementMatrix(record)) and its M^T M, entry by entry.
        const PlacementRecord& record = records[l];
        Mat3& part = parts[l];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                part[r][c] = kTurn[r] * kTurn[c] * static_cast<double>(record.rotation[c * 3 + r]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int k = 0; k < 3; ++k) sum += part[k][r] * part[k][c];
                settled[l][r][c] = sum;
            }
        group[l].translation = {kTurn[0] * kTurn[3] * static_cast<double>(record.position.x),
                                kTurn[1] * kTurn[3] * static_cast<double>(record.position.y),
                                kTurn[2] * kTurn[3] * static_cast<double>(record.position.z)};
    }
    eigens(settled, vectors);
    turns(parts, vectors, settled, group, alone);
    for (std::size_t l = 0; l < N; ++l) {
        if (alone[l]) {
            const std::array<double, 3> translation = group[l].translation;
            group[l] =
                decomposedAbout(parts[l], nearestRotationFrom(parts[l], vectors[l], settled[l]));
            group[l].translation = translation;
        } else {
            roundScale(group[l].scale);
        }
        out[l] = group[l];
    }
}

}  // namespace

void sceneTransformsOf(const PlacementRecord* records, std::size_t count, SceneTransform* out) {
    // Records a few at a time, their nearest rotations side by side: sixteen
    // at a time where the processor has eight lanes, eight where it has
    // four, then four by two lanes, then one by one.
    std::size_t i = 0;
#if ZO_TRANSFORM_LANES4
    if (hasLanes8())
        for (; i + 16 <= count; i += 16)
            sceneTransformsOfGroup<16>(records + i, out + i, lanes8::symmetricEigens16,
                                       lanes8::nearestTurns16);
    if (hasLanes4())
        for (; i + 8 <= count; i += 8)
            sceneTransformsOfGroup<8>(records + i, out + i, lanes4::symmetricEigens8,
                                      lanes4::nearestTurns8);
#endif
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
        sceneTransformsOfGroup<4>(records + i, out + i, lanes2::symmetricEigenLanes<2>,
                                  lanes2::nearestTurnLanes<2>);
#endif
    for (; i < count; ++i) out[i] = sceneTransformOf(records[i]);
}

void setPlacementPosition(const Mat4& m, PlacementRecord& record) {
    const Mat4 game = turned(m);
    record.position = {single(game[12]), single(game[13]), single(game[14])};
}

void setPlacementRotation(const Mat4& m, PlacementRecord& record) {
    const Mat4 game = turned(m);
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) record.rotation[r * 3 + c] = single(game[r * 4 + c]);
}

}  // namespace zo
