// Any bytes as a track's .fan AI-node file: the load succeeds exactly when
// the file holds the nodes its count asks for, from a file or a pipe; the
// header survives; the translate moves both points of a node and nothing else.
#include "track_load.h"

using namespace zo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tracksupport::TrackLayout layout{"fan", kNodeHeaderSize, kAiNodeSize, {40, 56}};
    tracksupport::runTrackLoad<AiNodeFile>(data, size, layout);
    return 0;
}
