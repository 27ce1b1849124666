// A .glb as the tests read it: strictly, the container held to the binary
// form's layout (every writer of the suite, the model export and the scene
// alike, must lay it out so), with the elements of its accessors.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "mesh_bytes.h"

namespace testsupport {

struct Glb {
    nlohmann::json document;
    std::string bin;

    // The elements of accessor `index` as floats (or as integers cast).
    std::vector<double> read(std::size_t index) const {
        const nlohmann::json& a = document["accessors"][index];
        const nlohmann::json& view = document["bufferViews"][a["bufferView"].get<std::size_t>()];
        const std::size_t at =
            view.value("byteOffset", std::size_t{0}) + a.value("byteOffset", std::size_t{0});
        const int type = a["componentType"];
        const std::string t = a["type"];
        const std::size_t n = a["count"].get<std::size_t>() * (t == "SCALAR" ? 1
                                                               : t == "VEC2" ? 2
                                                               : t == "VEC3" ? 3
                                                                             : 4);
        std::vector<double> out;
        for (std::size_t i = 0; i < n; ++i) {
            if (type == 5126) out.push_back(getF32(bin, at + 4 * i));
            if (type == 5125) out.push_back(getU32(bin, at + 4 * i));
            if (type == 5123) out.push_back(getU16(bin, at + 2 * i));
            if (type == 5121) out.push_back(static_cast<unsigned char>(bin.at(at + i)));
        }
        return out;
    }
};

// The two chunks of a .glb, the container held to the binary form's layout:
// its length in the header, a JSON chunk padded with spaces to a 4-byte
// boundary, and a binary chunk (when there is one) of the buffer's length.
inline Glb readGlb(const std::string& bytes) {
    EXPECT_EQ(bytes.substr(0, 4), "glTF");
    EXPECT_EQ(getU32(bytes, 4), 2u);
    EXPECT_EQ(getU32(bytes, 8), bytes.size());
    const std::uint32_t jsonLength = getU32(bytes, 12);
    EXPECT_EQ(jsonLength % 4, 0u);
    EXPECT_EQ(bytes.substr(16, 4), "JSON");
    const std::string text = bytes.substr(20, jsonLength);
    const std::size_t end = text.find_last_not_of(' ') + 1;
    EXPECT_LT(text.size() - end, 4u) << "padding";
    EXPECT_EQ(text.substr(end - 1, 1), "}") << "padding";
    Glb glb{nlohmann::json::parse(text.substr(0, end)), ""};
    if (bytes.size() > 20 + jsonLength) {
        const std::uint32_t binLength = getU32(bytes, 20 + jsonLength);
        EXPECT_EQ(binLength % 4, 0u);
        EXPECT_EQ(bytes.substr(24 + jsonLength, 4), std::string("BIN\0", 4));
        EXPECT_EQ(28 + jsonLength + binLength, bytes.size());
        glb.bin = bytes.substr(28 + jsonLength, binLength);
        EXPECT_EQ(glb.document["buffers"][0]["byteLength"], binLength);
        EXPECT_FALSE(glb.document["buffers"][0].contains("uri"));
    } else {
        EXPECT_FALSE(glb.document.contains("buffers"));
    }
    return glb;
}

}  // namespace testsupport
