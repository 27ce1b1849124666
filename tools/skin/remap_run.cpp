/*
 * Binds spec parsing and polygon visits to one global list, filled first.
 */
#include "remap_run.h"

zo::RemapList remapList;

bool addSpec(std::string_view spec) { return zo::addSpec(remapList, spec); }

void remapVisitor(zo::MeshPolygon& polygon, std::uint32_t&, std::int32_t&, zo::MeshVertex*) {
    remapList.apply(polygon);
}
