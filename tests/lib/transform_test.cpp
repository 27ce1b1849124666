// A placement's transform into the scene and back: the node the scene holds
// for a record, and what the merge makes of a node standing there, over
// rotations, scales, mirrors, shears and singular matrices.
#include "zo/transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "zo/placement_merge.h"

using namespace zo;

namespace {

using Rows = std::array<float, 9>;

struct Case {
    const char* name;
    Rows rotation;  // as the record stores it, row after row
    // The scene holds the record's own transform (a rotation, scaled along
    // the model's axes, possibly mirrored); else the nearest it can hold.
    bool heldExactly;
};

// A rotation by `degrees` about the unit axis (x, y, z), rows scaled by
// `s0`, `s1`, `s2`, in single precision as a record holds it.
Rows turn(double x, double y, double z, double degrees, double s0 = 1, double s1 = 1,
          double s2 = 1) {
    const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
    const double t = 1 - c;
    const double m[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                            {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                            {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    const double scale[3] = {s0, s1, s2};
    Rows rows;
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            rows[static_cast<std::size_t>(r * 3 + col)] = static_cast<float>(scale[r] * m[r][col]);
    return rows;
}

const double kAxis = 1 / std::sqrt(14.0);  // (1, 2, 3) made unit

const Case kCases[] = {
    {"Identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, true},
    {"QuarterTurnNoseAlongX", {0, 0, -1, 0, 1, 0, 1, 0, 0}, true},
    {"HalfTurnAboutX", {1, 0, 0, 0, -1, 0, 0, 0, -1}, true},
    {"HalfTurnAboutY", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, true},
    {"TurnAboutASlantedAxis", turn(kAxis, 2 * kAxis, 3 * kAxis, 40), true},
    {"NearlyHalfATurn", turn(kAxis, 2 * kAxis, 3 * kAxis, 179.9), true},
    {"ScaledAlongTheModelsAxes", turn(0, 1, 0, 30, 2, 0.5, 3), true},
    {"MirroredInX", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, true},
    {"MirroredTurnedAndScaled", turn(kAxis, 2 * kAxis, 3 * kAxis, 70, -2, 1, 1.5), true},
    {"Sheared", {1, 0, 0, 0.5f, 1, 0, 0, 0, 1}, false},
    {"ShearedAndTurned", {0, 0, -1, 0.3f, 1, 0, 1, 0.2f, 0}, false},
    // Flattened along an axis of the model, or to a line or a point: a
    // scale of zero holds it.
    {"SingularFlat", {1, 0, 0, 0, 1, 0, 0, 0, 0}, true},
    {"SingularLine", {0, 0, 0, 0, 0, 0, 0.6f, 0, 0.8f}, true},
    {"Zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
    {"SingularSheared", {1, 1, 0, 1, 1, 0, 0, 0, 1}, false},
};

PlacementRecord recordOf(const Case& c) {
    PlacementRecord record{};
    std::strcpy(record.name, "ramp");
    record.position = {12.5f, -3.25f, 1e6f};
    std::memcpy(record.rotation, c.rotation.data(), sizeof record.rotation);
    return record;
}

class PlacementTransform : public ::testing::TestWithParam<Case> {};

// The record's transform in glTF's axes takes a model point where the game
// puts it (position + x r0 + y r1 + z r2), both turned by S.
TEST_P(PlacementTransform, TheNodeMatrixPutsModelPointsWhereTheGameDoes) {
    const PlacementRecord record = recordOf(GetParam());
    const Mat4 m = placementMatrix(record);
    for (const Vec3& p : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{2, -3, 5}}) {
        const double position[3] = {record.position.x, record.position.y, record.position.z};
        const float* r = record.rotation;
        double game[3];
        for (int i = 0; i < 3; ++i)
            game[i] =
                position[i] + p.x * double(r[i]) + p.y * double(r[3 + i]) + p.z * double(r[6 + i]);
        const Vec3 q = turned(p);
        for (int i = 0; i < 3; ++i) {
            const double lands = m[std::size_t(i)] * q.x + m[std::size_t(4 + i)] * q.y +
                                 m[std::size_t(8 + i)] * q.z + m[std::size_t(12 + i)];
            EXPECT_NEAR(lands, (i == 0 ? 1 : -1) * game[i], 1e-9 * (1 + std::fabs(game[i]))) << i;
        }
    }
}

// What the scene holds is a translation, a unit rotation and a scale; it is
// the record's own transform exactly where glTF can hold that, and its
// scale along a mirror's axis is negative.
TEST_P(PlacementTransform, TheSceneHoldsTheNearestTranslationRotationAndScale) {
    const Case& c = GetParam();
    const PlacementRecord record = recordOf(c);
    const SceneTransform t = sceneTransformOf(record);
    const Quaternion& q = t.rotation;
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1, 1e-12);
    EXPECT_GE(q[3], 0);
    const Mat4 held = composed(t);
    ASSERT_TRUE(isFinite(held));
    const Mat4 own = placementMatrix(record);
    EXPECT_TRUE(sameTranslation(held, own));
    EXPECT_EQ(sameRotationPart(held, own), c.heldExactly);
    EXPECT_EQ(determinant(partOf(own)) < 0, t.scale[0] * t.scale[1] * t.scale[2] < 0);
    if (c.heldExactly) {
        // Back into the record's single precision: the record itself.
        PlacementRecord back = record;
        std::memset(back.rotation, 0, sizeof back.rotation);
        back.position = {};
        setPlacementPosition(held, back);
        setPlacementRotation(held, back);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(back.rotation[i], record.rotation[i], 4e-6) << i;
        EXPECT_EQ(back.position.x, record.position.x);
        EXPECT_EQ(back.position.y, record.position.y);
        EXPECT_EQ(back.position.z, record.position.z);
    }
}

// A node left where the scene put it keeps the record's 72 bytes; a node
// that carries the record's own matrix (as a modeller may write it back)
// gives its rotation back exactly, moved only where the scene could not
// hold it.
TEST_P(PlacementTransform, AMergedNodeGivesTheRecordBack) {
    const Case& c = GetParam();
    const PlacementRecord record = recordOf(c);
    for (const bool asHeld : {true, false}) {
        SceneNode node;
        node.name = placementNodeName(record, 1);
        node.mesh = sceneTextOf(placementModelName(record));
        node.world = asHeld ? composed(sceneTransformOf(record)) : placementMatrix(record);
        std::vector<PlacementRecord> records;
        PlacementTotals totals;
        ASSERT_TRUE(mergePlacements({node}, &record, 1, records, totals)) << asHeld;
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(totals.kept, asHeld || c.heldExactly ? 1u : 0u) << asHeld;
        EXPECT_EQ(std::memcmp(records[0].name, record.name, sizeof record.name), 0);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(records[0].rotation[i], record.rotation[i]) << i;
        EXPECT_EQ(records[0].position.x, record.position.x);
        EXPECT_EQ(records[0].position.z, record.position.z);
    }
}

INSTANTIATE_TEST_SUITE_P(Placements, PlacementTransform, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A point goes through the scale, then the rotation, then the translation;
// a normal stays at right angles to its plane and on the same side of it
// through scales, shears and mirrors, where the inverse or the plain matrix
// would tilt it or turn it round.
TEST(Transform, PointsAndNormalsAreCarried) {
    SceneTransform t;
    t.translation = {10, 20, 30};
    t.rotation = {0, 0, std::sqrt(0.5), std::sqrt(0.5)};  // a quarter turn about z
    t.scale = {2, 1, 1};
    const Vec3d p = transformedPoint(composed(t), {1, 2, 3});
    EXPECT_NEAR(p.x, 8, 1e-12);
    EXPECT_NEAR(p.y, 22, 1e-12);
    EXPECT_NEAR(p.z, 33, 1e-12);

    // Column after column; the last column a translation, which normals ignore.
    const Mat4 kMoves[] = {
        {2, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 3, 0, 7, 8, 9, 1},        // scaled
        {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},         // mirrored
        {1, 0, 0, 0, 1.5, 1, 0, 0, 0, -0.7, 1, 0, 0, 0, 0, 1},     // sheared
        {1, 0.4, 0, 0, 1.5, 1, 0, 0, 0, -0.7, -2, 0, 1, 1, 1, 1},  // sheared and mirrored
    };
    const auto dot = [](const Vec3d& a, const Vec3d& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    };
    const auto along = [](const Mat4& m, const Vec3d& v) {
        const Vec3d moved = transformedPoint(m, v), origin = transformedPoint(m, {0, 0, 0});
        return Vec3d{moved.x - origin.x, moved.y - origin.y, moved.z - origin.z};
    };
    const Vec3d n{1, 2, 3}, u{2, -1, 0}, v{3, 6, -5};  // u and v at right angles to n
    for (const Mat4& m : kMoves) {
        const Vec3d carried = transformedNormal(m, n);
        EXPECT_NEAR(dot(carried, along(m, u)), 0, 1e-12);
        EXPECT_NEAR(dot(carried, along(m, v)), 0, 1e-12);
        EXPECT_GT(dot(carried, along(m, n)), 0);
    }
}

// Records worked out a few at a time side by side give each the very bits it
// gets alone: every case above in every place of a group of records, among
// turns about every axis, scaled, mirrored, arbitrary and singular matrices.
TEST(Transform, ManyRecordsAtOnceGiveEachRecordsOwnBits) {
    std::mt19937 random(11);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::vector<PlacementRecord> records;
    for (const Case& c : kCases) records.push_back(recordOf(c));
    for (int i = 0; i < 2000; ++i) {
        double q[4], length = 0;
        for (double& x : q) {
            x = normal(random);
            length += x * x;
        }
        for (double& x : q) x /= std::sqrt(length);
        const Mat3 r = rotationOf({q[0], q[1], q[2], q[3]});
        Case c{"", {}, true};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                double v = r[row][col];
                switch (i % 5) {
                    case 1:
                        v *= row == 0 ? 2.5 : row == 1 ? -1 : 0.25;
                        break;  // scaled, mirrored
                    case 2:
                        v = uniform(random) * 3;
                        break;  // arbitrary
                    case 3:
                        v = row == 2 ? 0 : v;
                        break;  // singular
                    default:
                        break;
                }
                c.rotation[static_cast<std::size_t>(row * 3 + col)] = static_cast<float>(v);
            }
        records.push_back(recordOf(c));
        records.back().position = {static_cast<float>(uniform(random) * 4000),
                                   static_cast<float>(uniform(random) * 50), -0.0f};
    }
    // All of them from each of the first places, and short runs (taken in
    // the narrower groups) from each of the first records.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t from = 0; from < 8; ++from) runs.emplace_back(from, records.size() - from);
    for (std::size_t from = 0; from < 24; ++from)
        for (std::size_t count = 4; count < 32; ++count) runs.emplace_back(from, count);
    for (const auto& [from, count] : runs) {
        std::vector<SceneTransform> together(count);
        sceneTransformsOf(records.data() + from, count, together.data());
        for (std::size_t i = 0; i < count; ++i) {
            const SceneTransform alone = sceneTransformOf(records[from + i]);
            ASSERT_EQ(std::memcmp(&alone, &together[i], sizeof alone), 0)
                << "record " << from + i << " of " << count << " from " << from;
        }
    }
}

// The same over many more records, weighted to where the lanes choose: the
// 48 signed permutations (eigenvalues exactly equal, every branch of the
// quaternion, parts of exactly 0), half turns about axes near each one,
// scales from 1e-20 to 1e20 and rows nearly in line; whole and in runs of
// 15 records, which the 8-, 4- and 1-record paths take.
TEST(Transform, ManyRandomRecordsAtOnceGiveEachRecordsOwnBits) {
    std::mt19937 random(29);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::uniform_int_distribution<int> pick(0, 47);
    std::vector<PlacementRecord> records;
    for (int i = 0; i < 60000; ++i) {
        Rows rows{};
        const int kind = i % 6;
        if (kind == 0) {
            // A permutation, each row's one entry +1 or -1.
            const int p = pick(random);
            const int order[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                     {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
            for (int r = 0; r < 3; ++r)
                rows[static_cast<std::size_t>(r * 3 + order[p % 6][r])] =
                    (p / 6 >> r) & 1 ? -1.0f : 1.0f;
        } else {
            double axis[3];
            for (double& x : axis) x = normal(random);
            if (kind == 1) axis[i / 6 % 3] += 1e3;  // near an axis
            const double length =
                std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
            const double degrees =
                kind == 1 ? 180 - std::fabs(uniform(random)) : uniform(random) * 180;
            double s[3] = {1, 1, 1};
            if (kind == 2)
                for (double& x : s) x = std::pow(10.0, uniform(random) * 20);
            if (kind == 3) s[i / 6 % 3] = uniform(random) * 1e-7;  // nearly in line
            if (kind == 4) s[i / 6 % 3] = -1;                      // mirrored
            rows = turn(axis[0] / length, axis[1] / length, axis[2] / length, degrees, s[0], s[1],
                        s[2]);
        }
        records.push_back(recordOf(Case{"", rows, true}));
        records.back().position = {static_cast<float>(uniform(random) * 2000), 0.0f,
                                   static_cast<float>(uniform(random) * 2000)};
    }
    std::vector<SceneTransform> alone(records.size()), whole(records.size()), runs(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) alone[i] = sceneTransformOf(records[i]);
    sceneTransformsOf(records.data(), records.size(), whole.data());
    for (std::size_t from = 0; from < records.size(); from += 15)
        sceneTransformsOf(records.data() + from, std::min<std::size_t>(15, records.size() - from),
                          runs.data() + from);
    for (std::size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(std::memcmp(&alone[i], &whole[i], sizeof alone[i]), 0) << "record " << i;
        ASSERT_EQ(std::memcmp(&alone[i], &runs[i], sizeof alone[i]), 0) << "record " << i;
    }
}

// The sweeps' last turns are worked out by one division: from |theta| 2^27
// to 2^500 the full steps give exactly t = sign / 2|theta|, c = 1, s = t.
TEST(Transform, ATinyTurnsFullStepsGiveOneDivisionsValues) {
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> mantissa(1, 2);
    for (int exponent = 27; exponent <= 500; ++exponent) {
        for (int i = 0; i < 200; ++i) {
            const double size = std::ldexp(i == 0 ? 1 : mantissa(random), exponent);
            for (const double theta : {size, -size}) {
                const double sign = theta >= 0 ? 1 : -1;
                const double t = sign / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1);
                ASSERT_EQ(t, sign / (std::fabs(theta) + std::fabs(theta))) << theta;
                ASSERT_EQ(c, 1) << theta;
                ASSERT_EQ(t * c, t) << theta;
            }
        }
    }
}

// A transform that is not finite stands nowhere a placement can: refused.
TEST(PlacementMerge, ANodeAtInfinityIsRefused) {
    PlacementRecord record = recordOf(kCases[0]);
    SceneNode node;
    node.name = placementNodeName(record, 1);
    node.mesh = "ramp";
    node.world = composed(sceneTransformOf(record));
    node.world[12] = INFINITY;
    std::vector<PlacementRecord> records;
    PlacementTotals totals;
    EXPECT_FALSE(mergePlacements({node}, &record, 1, records, totals));
}

}  // namespace

namespace {

// The merge's shortcut past the nearest rotation never keeps a rotation the
// whole comparison would take as turned, over every kind of record above
// and nodes a hair inside and outside the tolerance; and it does hold for
// the scene's own transform of a record that is a rotation, where it saves
// the work.
TEST(PlacementMerge, TheRotationShortcutAgreesWithTheWholeComparison) {
    std::vector<PlacementRecord> records;
    for (const Case& c : kCases) records.push_back(recordOf(c));
    std::uint64_t seed = 7;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return static_cast<double>(seed >> 11) / 9007199254740992.0 * 2 - 1;
    };
    for (int i = 0; i < 2000; ++i) {
        Quaternion q{next(), next(), next(), next()};
        const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (double& x : q) x /= length;
        const Mat3 r = rotationOf(q);
        PlacementRecord record{};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                record.rotation[row * 3 + col] = static_cast<float>(r[row][col]);
        const Mat4 held = composed(sceneTransformOf(record));
        EXPECT_TRUE(surelyKeepsRotation(held, record)) << i;
        records.push_back(record);
    }
    for (const PlacementRecord& record : records) {
        const Mat4 held = composed(sceneTransformOf(record));
        std::vector<Mat4> worlds{held, placementMatrix(record)};
        for (const double step : {1e-7, 5e-6, 9.9e-6, 1.01e-5, 1e-4})
            for (const std::size_t entry : {0u, 6u, 9u}) {
                worlds.push_back(held);
                worlds.back()[entry] += step;
            }
        for (const Mat4& world : worlds)
            if (surelyKeepsRotation(world, record)) {
                EXPECT_TRUE(sameRotationPart(world, held));
            }
    }
}

// A node's name told to be its record's without making the name: the same
// answer as the name made, for names of every kind of byte.
TEST(PlacementMerge, APlacementsNodeNameIsKnownWithoutMakingIt) {
    const char* const models[] = {"box", "a%b", "x\x01y", "twenty_four_bytes_exactl"};
    for (const char* model : models) {
        PlacementRecord record{};
        std::memcpy(record.name, model, std::min(std::strlen(model), sizeof record.name));
        for (const std::size_t number : {std::size_t{1}, std::size_t{12}, std::size_t{1000000}}) {
            const std::string name = placementNodeName(record, number);
            const std::string candidates[] = {name,
                                              name + ".001",
                                              placementNodeName(record, number + 1),
                                              name.substr(1),
                                              "",
                                              " #" + std::to_string(number),
                                              std::string(model) + "#" + std::to_string(number),
                                              "BOX #" + std::to_string(number)};
            for (const std::string& candidate : candidates)
                EXPECT_EQ(isPlacementNodeName(candidate, record, number), candidate == name)
                    << model << " " << number << " " << candidate;
        }
    }
}

}  // namespace
