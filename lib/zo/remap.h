// The remapper's list of (source, target) areas, filled from the command line,
// and its application to the polygons of a mesh.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "zo/instance_mesh.h"
#include "zo/texture_area.h"

// Specifications one run accepts.
inline constexpr int kMaxRemapSpecs = 100;

// The parsed specifications of one run, in command-line order. The areas live
// in the list itself, in two parallel arrays of kMaxRemapSpecs slots.
class RemapList {
public:
    int count() const { return count_; }
    bool isFull() const { return count_ == kMaxRemapSpecs; }
    const TextureArea& source(int i) const { return sources_[static_cast<std::size_t>(i)]; }
    const TextureArea& target(int i) const { return targets_[static_cast<std::size_t>(i)]; }

    // Appends one pair; the caller has made sure the list is not full.
    void append(const TextureArea& source, const TextureArea& target);
    // Empties the list.
    void release() { count_ = 0; }

private:
    std::array<TextureArea, kMaxRemapSpecs> sources_{};
    std::array<TextureArea, kMaxRemapSpecs> targets_{};
    std::int32_t count_ = 0;
};

// The run's list: filled by addSpec, applied by remapVisitor, which as a
// polygon visitor takes no context of its own.
extern RemapList remapList;

// Empties remapList when it goes, so that every way out of the main routine
// releases the list.
class RemapListRelease {
public:
    RemapListRelease() = default;
    RemapListRelease(const RemapListRelease&) = delete;
    RemapListRelease& operator=(const RemapListRelease&) = delete;
    ~RemapListRelease() { remapList.release(); }
};

// Parses one specification "source=target" and appends its pair to
// remapList. On failure the message has been printed and the list is as it
// was. Refused besides the parser's own errors: a side longer than
// kMaxSideLength characters, and a specification beyond kMaxRemapSpecs.
bool addSpec(std::string_view spec);

// Applies one pair to one polygon: when every corner's texture coordinate
// lies in `source` (on its sheet), the polygon gets the target's sheet (unless
// that is kAnySheet) and its coordinates mapped linearly onto `target`,
// clamped to the sheet and, for a rotated target, turned back. Otherwise the
// polygon stays exactly as it is. The fourth pair of a triangle is never used.
void remapPolygon(MeshPolygon& polygon, const TextureArea& source, const TextureArea& target);

// The polygon visitor of the run: offers the polygon to every pair of
// remapList in order, each pair seeing what the earlier ones made of it.
void remapVisitor(MeshPolygon& polygon, std::uint32_t& extraValue, std::int32_t& surfaceType,
                  MeshVertex* vertices);
