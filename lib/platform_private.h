// What the platform layer's shared part takes from the half built for the
// system; declared for the library's own platform files only.
#pragma once

#include <string>

namespace zo::platform {

// A hard link `to` of `from`; false with errno set.
bool hardLink(const std::string& from, const std::string& to);

// The temporary files a stop of the program removes (see createUniqueFile):
// each remembered as it is made and forgotten once moved or removed.
// rememberTemporary installs, on its first call, what a stop runs
// (watchStops); removeTemporaries is that part of it which removes every
// file still remembered, safe in a signal handler (it calls removeNamed, one
// system call, and nothing else).
void rememberTemporary(const std::string& path) noexcept;
void forgetTemporary(const std::string& path) noexcept;
void removeTemporaries() noexcept;
void watchStops() noexcept;
void removeNamed(const char* path) noexcept;

}  // namespace zo::platform
