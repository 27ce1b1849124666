/*
 * Passes seeding and drawing straight to the platform layer, holding no state itself.
 */
#include "zo/random.h"

#include "zo/platform.h"

namespace zo {

void seedRandom(unsigned int seed) { platform::seedRandom(seed); }

long drawRandom() { return platform::drawRandom(); }

}  // namespace zo
