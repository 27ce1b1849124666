// The listing of a placement file, record by record (zostart's, and the
// titles of the track map's placements), the start instance it singles out
// and the start rotation derived from that instance's direction.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "zo/placement_file.h"

namespace zo {

// Marks a direction too close to vertical to give a heading.
inline constexpr float kRotationUnknown = -10.0f;

// The heading of the horizontal direction (a, b) = (x, z) as a fraction of a
// full turn in [0, 1), measured from +Z towards +X, or kRotationUnknown when
// the direction is shorter than 0.1 (the instance points up or down) or has
// a part that is NaN or infinite.
float startRotation(float a, float b);

// The model whose instance is the track's start position.
inline constexpr const char* kStartModel = "startpos";

// True for an instance of the model "startpos" (letter case ignored): the
// track's start instance.
bool isStartInstance(const PlacementRecord& record);

// How the listing shows a model's name. A terminal takes some bytes as
// commands (ESC ]0;...BEL retitles its window, ESC [2J clears it), so a name
// shown there has every byte outside printable ASCII, and the backslash,
// escaped: \a \b \t \n \v \f \r, \\ and otherwise three octal digits (ESC is
// \033). A script reading the listing from a pipe or a file gets the names'
// bytes as stored.
enum class NameDisplay { AsStored, Escaped };

// Room for any float as the listing writes it, with its sign and a terminator
// to spare: 39 digits before the point at most.
inline constexpr std::size_t kNumberRoom = 64;

// The listing's two forms of a number, written at `out` (room for kNumberRoom
// characters) exactly as printf writes them in the C locale; each returns the
// end of what it wrote, which is not terminated. putGeneral is "%g" (the
// positions), putRotation "%4.2f" (the start rotation).
char* putGeneral(char* out, float value);
char* putRotation(char* out, float value);

// The text the listing gives one record, its name as stored: a line, or for
// an instance of the model "startpos" (letter case ignored) the start block.
std::string placementListing(const PlacementRecord& record);

// Reads a placement file from `stream` (its name `path` serves for messages)
// one record at a time and prints a line per instance, or the start block for
// an instance of the model "startpos". True when the whole count of records
// was listed; a file that ends early gets the truncation message after the
// lines of its complete records.
bool dumpPlacements(std::FILE* stream, const std::string& path, NameDisplay display);

}  // namespace zo
