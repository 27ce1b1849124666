// zoskin's run: the one list its specifications fill, and the polygon visitor
// that applies it. A library of the program's own, so that tests and the fuzz
// targets run the very code the program does.
#pragma once

#include <cstdint>
#include <string_view>

#include "zo/instance_mesh.h"
#include "zo/remap.h"

// The run's list, one for the whole program: filled by addSpec before the
// file is read, applied by remapVisitor, a plain polygon visitor that reads
// it from here, and emptied when the run ends.
extern zo::RemapList remapList;

// Empties remapList when it goes, so that every way out of the main routine
// releases the list.
class RemapListRelease {
public:
    RemapListRelease() = default;
    RemapListRelease(const RemapListRelease&) = delete;
    RemapListRelease& operator=(const RemapListRelease&) = delete;
    ~RemapListRelease() { remapList.release(); }
};

// zo::addSpec on the run's list.
bool addSpec(std::string_view spec);

// The polygon visitor of the run: applies remapList to the polygon, each pair
// seeing what the earlier ones made of it.
void remapVisitor(zo::MeshPolygon& polygon, std::uint32_t& extraValue, std::int32_t& surfaceType,
                  zo::MeshVertex* vertices);
