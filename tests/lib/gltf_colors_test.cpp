// The import's colour bytes by a table of 16-bit values against the curve
// itself, and the export's values back to their bytes.
#include <gtest/gtest.h>

#include <cstdint>

#include "gltf/colors.h"

using namespace zo;
using namespace zo::gltfparts;

namespace {

TEST(GltfColors, ShortChannelsGiveTheCurvesBytes) {
    // Twice: the first pass fills the table, the second reads it back.
    for (int pass = 0; pass < 2; ++pass) {
        for (const int channel : {0, 3}) {
            for (std::uint32_t v = 0; v <= 0xFFFF; ++v) {
                const auto value = static_cast<std::uint16_t>(v);
                ASSERT_EQ(byteOfShortChannel(channel, value), byteOfChannel(channel, v / 65535.0))
                    << "channel " << channel << ", value " << v << ", pass " << pass;
            }
        }
    }
}

TEST(GltfColors, ExportedValuesComeBackAsTheirBytes) {
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(byteOfShortChannel(1, shortOfColorByte(byte)), byte);
        EXPECT_EQ(byteOfShortChannel(3, shortOfAlphaByte(byte)), byte);
    }
}

}  // namespace
