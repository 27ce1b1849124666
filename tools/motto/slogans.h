// The fixed table of slogans and the closing line the slogan printer shows.
#pragma once

#include <cstddef>

inline constexpr std::size_t kSloganCount = 37;

// Complete output texts, each ending with its own line end; none holds a '%'.
extern const char* const slogans[kSloganCount];

// Printed after the slogan; its leading line end leaves one empty line.
inline constexpr const char kClosingLine[] = "\nUse Linux, the free alternative.\n";
