// Any bytes as a track's .pan pos-node file: the load succeeds exactly when
// the file holds the nodes its count asks for, from a file or a pipe; the
// header survives; the translate moves only each node's position.
#include "track_load.h"

using namespace zo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tracksupport::TrackLayout layout{"pan", kNodeHeaderSize, kPosNodeSize, {0}};
    tracksupport::runTrackLoad<PosNodeFile>(data, size, layout);
    return 0;
}
