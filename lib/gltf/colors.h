// The game's colour bytes and glTF's COLOR_0. The game's bytes are display
// values, as a paint program shows them; glTF's colours are linear. So a
// byte is read as sRGB and written as its linear value, in 16 bits, which
// keep all 256 values of a byte apart; the import turns a linear value back
// to the nearest byte, the export's exactly. Alpha is linear in both.
// Private to the glTF library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// A colour channel as the export writes it: a normalised 16-bit value.
inline std::uint16_t shortOfColorByte(std::uint32_t byte) {
    return static_cast<std::uint16_t>(std::lround(linearOfByte(byte) * 65535.0));
}
// Alpha, which stays linear: 257 times the byte is the byte's own fraction.
inline std::uint16_t shortOfAlphaByte(std::uint32_t byte) {
    return static_cast<std::uint16_t>(byte * 257);
}

// The game's byte of a colour's channel `c` (red, green, blue, alpha) of
// value `value` (0 to 1).
inline std::uint32_t byteOfChannel(int c, double value) {
    if (c == 3) return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
    return byteOfLinear(value);
}

}  // namespace gltfparts

}  // namespace zo
