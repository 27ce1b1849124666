// zocompact: converts an intermediate mesh (.i-p) back into the game's form (.prm).
#include "conversion.h"

using namespace zo;

namespace {

// The closing nullptr is what ends runConversion's printing loop; without it the loop would run
// past the array.
const char* const kUsage[] = {
    "Usage: zocompact   input.i-p   output.prm\n\n",
    "  Converts the instance file 'input.i-p'\n",
    "    to the intermediate file 'output.prm'\n\n",
    "Output file name can be omitted, in which case it will be\n",
    "derived from the input.\n",
    nullptr,
};

// The success text is used as a printf format with the output name as its one argument, so it
// needs exactly one %s.
const Conversion kCompact = {
    MeshForm::Intermediate,
    MeshForm::Prm,
    "Error: Input file must be a .i-p file\n",
    "Error: Output file must be a .prm file\n",
    "Instance file '%s' successfully created.\n",
    kUsage,
};

}  // namespace

int main(int argc, char** argv) { return runConversion(argc, argv, kCompact); }
