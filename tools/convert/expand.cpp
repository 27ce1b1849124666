// zoexpand: converts a game mesh (.prm) into the suite's intermediate form (.i-p).
#include "conversion.h"

using namespace zo;

namespace {

// The program is only a table: main passes the command line and kExpand to runConversion and
// returns its result as the exit status. The list carries no count, so nullptr marks its end.
const char* const kUsage[] = {
    "Usage: zoexpand   input.prm   output.i-p\n\n",
    "  Converts the instance file 'input.prm'\n",
    "    to the intermediate file 'output.i-p'\n\n",
    "Output file name can be omitted, in which case it will be\n",
    "derived from the input.\n",
    nullptr,
};

// The entries are positional and must follow the field order of Conversion; swapping the two forms
// or the two error texts would still compile.
const Conversion kExpand = {
    MeshForm::Prm,
    MeshForm::Intermediate,
    "Error: Input file must be a .prm file\n",
    "Error: Output file must be a .i-p file\n",
    "Intermediate file '%s' successfully created.\n",
    kUsage,
};

}  // namespace

int main(int argc, char** argv) { return runConversion(argc, argv, kExpand); }
