// The browser edition's one entry point: every program of the suite is linked
// into one module, its main routine renamed (see add_tool), and the page names
// the program to run as the first word of the command line, as a shell does.
#include <cstring>

int zoMain_zocompact(int argc, char** argv);
int zoMain_zocount(int argc, char** argv);
int zoMain_zoexpand(int argc, char** argv);
int zoMain_zoexport(int argc, char** argv);
int zoMain_zofade(int argc, char** argv);
int zoMain_zoground(int argc, char** argv);
int zoMain_zoimport(int argc, char** argv);
int zoMain_zolayout(int argc, char** argv);
int zoMain_zomotto();
int zoMain_zopatch(int argc, char** argv);
int zoMain_zoplace(int argc, char** argv);
int zoMain_zoscene(int argc, char** argv);
int zoMain_zoshift(int argc, char** argv);
int zoMain_zoshow(int argc, char** argv);
int zoMain_zoskin(int argc, char** argv);
int zoMain_zostart(int argc, char** argv);
int zoMain_zotint(int argc, char** argv);

namespace {

int runMotto(int, char**) { return zoMain_zomotto(); }

struct Program {
    const char* name;
    int (*run)(int argc, char** argv);
};

const Program kPrograms[] = {
    {"zocompact", zoMain_zocompact}, {"zocount", zoMain_zocount},   {"zoexpand", zoMain_zoexpand},
    {"zoexport", zoMain_zoexport},   {"zofade", zoMain_zofade},     {"zoground", zoMain_zoground},
    {"zoimport", zoMain_zoimport},   {"zolayout", zoMain_zolayout}, {"zomotto", runMotto},
    {"zopatch", zoMain_zopatch},     {"zoshift", zoMain_zoshift},   {"zoshow", zoMain_zoshow},
    {"zoskin", zoMain_zoskin},       {"zostart", zoMain_zostart},   {"zotint", zoMain_zotint},
    {"zoscene", zoMain_zoscene},     {"zoplace", zoMain_zoplace},
};

}  // namespace

// argv[0] is the program's name, argv[1] onwards its arguments. A name that
// is no program of the suite ends with status 127, as in a shell; the page
// tells the user before it ever gets here.
int main(int argc, char** argv) {
    if (argc < 1) return 127;
    for (const Program& program : kPrograms) {
        if (std::strcmp(argv[0], program.name) == 0) return program.run(argc, argv);
    }
    return 127;
}
