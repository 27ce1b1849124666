// What the platform layer's shared part takes from the half built for the
// system; declared for the library's own platform files only.
#pragma once

#include <string>

namespace zo::platform {

// A hard link `to` of `from`; false with errno set.
bool hardLink(const std::string& from, const std::string& to);

}  // namespace zo::platform
