// The steps both mesh form converters share; each program supplies its table
// of extensions, forms and texts.
#pragma once

#include "zo/instance_mesh.h"

struct Conversion {
    const char* inputExtension;
    zo::MeshForm inputForm;
    const char* outputExtension;
    zo::MeshForm outputForm;
    const char* wrongInputMessage;
    const char* wrongOutputMessage;
    const char* successFormat;  // takes the output name
    const char* const* usageLines;
};

// Runs one conversion for the command line `argc`/`argv`; returns the exit status.
int runConversion(int argc, char** argv, const Conversion& conversion);
