// The steps both mesh form converters share; each program supplies its table
// of extensions, forms and texts.
#pragma once

#include "zo/instance_mesh.h"

// A name is taken for a form when its extension is the form's file kind.
struct Conversion {
    zo::MeshForm inputForm;
    zo::MeshForm outputForm;
    const char* wrongInputMessage;
    const char* wrongOutputMessage;
    const char* successFormat;  // takes the output name
    const char* const* usageLines;
};

// Runs one conversion for the command line `argc`/`argv`; returns the exit status.
int runConversion(int argc, char** argv, const Conversion& conversion);
