// The game's colour bytes and glTF's COLOR_0. The game's bytes are display
// values, as a paint program shows them; glTF's colours are linear. So a
// byte is read as sRGB and written as its linear value, in 16 bits, which
// keep all 256 values of a byte apart; the import turns a linear value back
// to the nearest byte, the export's exactly. Alpha is linear in both.
// Private to the glTF library.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zo {

namespace gltfparts {

// The linear value (0 to 1) of a game's colour byte read as sRGB.
inline double linearOfByte(std::uint32_t byte) {
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The game's colour byte of a linear value: sRGB's curve, then the nearest
// byte. Values outside 0 to 1 are clamped.
inline std::uint32_t byteOfLinear(double value) {
    const double l = std::clamp(value, 0.0, 1.0);
    const double c = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
}

// A colour channel as the export writes it: a normalised 16-bit value. The
// 256 values are worked out once, by the same curve.
inline std::uint16_t shortOfColorByte(std::uint32_t byte) {
    static const auto kShorts = [] {
        std::array<std::uint16_t, 256> shorts{};
        for (std::uint32_t b = 0; b < 256; ++b)
            shorts[b] = static_cast<std::uint16_t>(std::lround(linearOfByte(b) * 65535.0));
        return shorts;
    }();
    return kShorts[byte & 0xFF];
}
// Alpha, which stays linear: 257 times the byte is the byte's own fraction.
inline std::uint16_t shortOfAlphaByte(std::uint32_t byte) {
    return static_cast<std::uint16_t>(byte * 257);
}

// byteOfLinear, remembered: a model's colours repeat (a byte's 256 values
// at most, as the export writes them), so the curve is worked out once for
// each value met, in a small table by the value's bits; a value that finds
// its slot taken by another is worked out anew.
inline std::uint32_t byteOfLinearRemembered(double value) {
    struct Slot {
        std::uint64_t bits = ~std::uint64_t{0};  // no double's bits after the clamp below
        std::uint32_t byte = 0;
    };
    static thread_local std::array<Slot, 1024> slots;
    const double l = std::clamp(value, 0.0, 1.0);
    std::uint64_t bits;
    std::memcpy(&bits, &l, sizeof bits);
    Slot& slot = slots[(bits ^ bits >> 29 ^ bits >> 43) & 1023];
    if (slot.bits != bits) slot = {bits, byteOfLinear(l)};
    return slot.byte;
}

// The game's byte of a colour's channel `c` (red, green, blue, alpha) of
// value `value` (0 to 1).
inline std::uint32_t byteOfChannel(int c, double value) {
    if (c == 3) return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
    return byteOfLinearRemembered(value);
}

// byteOfChannel of a normalised 16-bit value `v` (v / 65535), as the export
// writes a colour: remembered for every value met, in a table by the value
// (a byte plus one; 0 for one not met yet). Every thread that fills a slot
// writes the same byte into it.
inline std::uint32_t byteOfShortChannel(int c, std::uint16_t v) {
    // An alpha the export wrote (257 times its byte) needs no table.
    if (c == 3 && v % 257 == 0) return v / 257u;
    static std::array<std::atomic<std::uint16_t>, 2 * 65536> known{};
    std::atomic<std::uint16_t>& slot = known[(c == 3 ? 65536u : 0u) + v];
    const std::uint16_t met = slot.load(std::memory_order_relaxed);
    if (met != 0) return met - 1u;
    const std::uint32_t byte = byteOfChannel(c, v / 65535.0);
    slot.store(static_cast<std::uint16_t>(byte + 1), std::memory_order_relaxed);
    return byte;
}

}  // namespace gltfparts

}  // namespace zo
