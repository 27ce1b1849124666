// Track files saved together: the placements and the node files that one
// edit of a track changes (zoplace's .fin, .pan and .fan) go into one group
// save, so that either all of them change or none.
#pragma once

#include <string>

#include "zo/record_file.h"
#include "zo/safe_file.h"

namespace zo {

// Opens `path` in `group` and writes the file's header and records into it;
// they reach the file when the group commits. False, reported, when the
// file cannot be opened or nothing is loaded. For the three kinds of track
// file.
template <RecordFileKind Kind>
bool saveInGroup(SafeFileGroup& group, const RecordFile<Kind>& file, const std::string& path);

}  // namespace zo
