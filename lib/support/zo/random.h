// The system's pseudo-random generator, the same sequence for a seed on every
// system the suite runs on.
#pragma once

namespace zo {

// Seeds the generator once; every draw after it is a non-negative number
// below 2^31.
void seedRandom(unsigned int seed);
long drawRandom();

}  // namespace zo
