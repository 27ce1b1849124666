// Shared helpers of the remapper's unit tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "remap_run.h"
#include "zo/remap.h"
#include "zo/texture_area.h"

// Beside the type, for argument-dependent lookup to find them.
namespace zo {

// Areas compare field by field, exactly, in the tests.
inline bool operator==(const TextureArea& a, const TextureArea& b) {
    return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom &&
           a.sheet == b.sheet && a.rotated == b.rotated;
}

inline std::ostream& operator<<(std::ostream& os, const TextureArea& a) {
    return os << "{left " << a.left << ", right " << a.right << ", top " << a.top << ", bottom "
              << a.bottom << ", sheet " << a.sheet << (a.rotated ? ", rotated}" : "}");
}

}  // namespace zo

namespace remaptest {

// What `action` printed to standard output.
inline std::string printedBy(const std::function<void()>& action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// An area with the given edges, sheet and flag.
inline zo::TextureArea area(float left, float right, float top, float bottom, std::int16_t sheet,
                            bool rotated = false) {
    zo::TextureArea a;
    a.left = left;
    a.right = right;
    a.top = top;
    a.bottom = bottom;
    a.sheet = sheet;
    a.rotated = rotated;
    return a;
}

// Each test starts from an empty list.
class RemapListTest : public ::testing::Test {
protected:
    void SetUp() override { remapList.release(); }
    void TearDown() override { remapList.release(); }
};

}  // namespace remaptest
