// Any bytes as a track's .fin placement file: the load succeeds exactly when
// the file holds the records its count asks for, from a file or a pipe; the
// translate moves only the positions; the save writes back what was loaded.
#include "track_load.h"

using namespace zo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tracksupport::TrackLayout layout{"fin", 4, kPlacementRecordSize, {24}};
    tracksupport::runTrackLoad<PlacementFile>(data, size, layout);
    return 0;
}
