// zomotto: prints one operating-system advocacy slogan, chosen at random, and
// a closing line.
#include <cstdio>
#include <ctime>

#include "slogans.h"
#include "zo/random.h"

using namespace zo;

int main(int, char**) {
    // Seeded with the time in whole seconds: runs within one second agree.
    seedRandom(static_cast<unsigned int>(std::time(nullptr)));
    const long draw = drawRandom();
    std::printf("%s", slogans[static_cast<unsigned long>(draw) % kSloganCount]);
    std::printf("%s", kClosingLine);
    return 0;
}
