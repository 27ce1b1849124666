// Program-level tests of zolayout: its command line, its refusals (zoskin's
// own for the specifications), what it prints and writes, and that the
// polygons its picture shows as moved are exactly those zoskin changes.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "mesh_bytes.h"
#include "program_case.h"
#include "scratch.h"
#include "tool_runner.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

using namespace testsupport;

namespace {

// Builds models as bytes, runs zolayout on them in scratch folders and compares its exit status,
// both output streams, the folder's contents and the text of the SVG with what is expected.
// Refused command lines are rows of one table, run by one parameterised test; the other tests each
// set up their own folder, several with the mesh of fixture(). Where zoskin is the measure, both
// programs get the same specifications, and its messages or the polygon bytes it changes decide
// what zolayout must print or draw. Expected texts are literal, so a change to the picture's
// geometry, the wording or the order of the mesh has to be followed here.
const char kUsage[] =
    "Usage: zolayout  <model>  <out.svg>  [spec]  ...  [--sheet-images <pattern>]\n\n"
    "<model> may be a .prm or .i-p file; <out.svg> is the picture written.\n\n"
    "[spec] is a texture-mapping specification, as zoskin takes it.\n"
    "       The picture shows each sheet's polygons and what the specifications,\n"
    "       applied in order, would move; the model itself is not changed.\n\n"
    "--sheet-images <pattern> draws each sheet's image under its polygons:\n"
    "       %c in <pattern> stands for the sheet's letter (a to j), %C for the\n"
    "       letter in upper case, %% for '%'.\n\n"
    "Example:\n"
    "  zolayout car.prm car.svg c:0,0:128x128=c:128,128:128x128 --sheet-images car%c.bmp\n";

PolygonSpec polygon(std::int16_t texture, std::uint16_t flags, std::vector<float> uv) {
    PolygonSpec p;
    p.texture = texture;
    p.flags = flags;
    for (std::size_t i = 0; i < uv.size(); ++i) p.uv[i] = uv[i];
    return p;
}

// zoskin's test mesh: a triangle on A, a quad in C's top-left quarter, a
// triangle on D, a solid polygon and a tiled quad on A.
std::vector<PolygonSpec> fixture() {
    // Order matters: the picture's titles number polygons from 1 in this order. Flag 0x0001 makes
    // a quad, so the first polygon is a triangle and its fourth pair, 7 and -3, must not show up
    // among its points. The last quad runs from 0 to 2, twice the sheet's width and height, which
    // is what makes it tiled.
    return {
        polygon(0, 0x0000, {0.1f, 0.2f, 0.5f, 0.5f, 0.9f, 0.1f, 7.0f, -3.0f}),
        polygon(2, 0x0001, {0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f}),
        polygon(3, 0x0002, {0.2f, 0.1f, 0, 0, 1, 1, 0, 0}),
        polygon(-1, 0x0000, {0.1f, 0.2f, 0.5f, 0.5f, 0.9f, 0.1f, 0, 0}),
        polygon(0, 0x0001, {0, 0, 2, 0, 2, 2, 0, 2}),
    };
}

// Each of these moves exactly one polygon of fixture(). The first takes the triangle on A but not
// the tiled quad, whose corners reach beyond the sheet. The second fits the quad on C exactly: its
// corners at 0 and 0.5 are 0 and 128 on a sheet 256 units wide.
const std::vector<std::string> kUsageSpecs = {"a:*:*=b:*:*", "c:0,0:128x128=c:128,128:128x128",
                                              "d:*:*=e:*:*rot"};

// Takes a by value so that a braced list of file names can be passed and extended in place; the
// names stay in front of the specifications.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The closing line of a successful run's standard output, with both names exactly as they were
// given on the command line.
std::string written(const std::string& model, const std::string& picture) {
    return "Layout of instance file '" + model + "' written to '" + picture + "'.\n";
}

// Has to stay above kFiles and kRefused: these objects are initialised in the order they are
// defined, and each of the later ones is built from the earlier. The cut model keeps 70 bytes, too
// few for five polygon records of 60 bytes each, 300 in all.
const std::string kThing = prmBytes(fixture(), 3);
// The files every refused run finds, and leaves as they were: the model, the
// same bytes under a name of another kind, a cut model.
const Files kFiles = {
    {"thing.prm", kThing}, {"thing.txt", kThing}, {"short.prm", kThing.substr(0, 70)}};

// Expected standard output comes before expected standard error, and the latter defaults to empty,
// so a row that names only one text also demands silence on the other stream.
ProgramCase refused(const char* name, std::vector<std::string> args, const std::string& out,
                    const std::string& err = "") {
    return refusedCase(name, "zolayout", std::move(args), kFiles, out, err);
}

// A folder where the picture should go.
ProgramCase refusedBeside(const char* name, const std::string& folder,
                          std::vector<std::string> args, const std::string& err) {
    // The file is added to both lists: before the run it makes the folder exist under the
    // picture's name, and after the run it must still be there with the same contents. The message
    // is expected on standard error, with nothing on standard output.
    ProgramCase row = refused(name, std::move(args), "", err);
    row.before.push_back({folder + "/kept", "x"});
    row.after.push_back({folder + "/kept", "x"});
    return row;
}

// The stream is part of what each row checks. Usage, bad names, a repeated option and a corrupt
// model are reported on standard output, while failures of the system to open or write a file go
// to standard error with the system's own reason. A new row needs a name that is unique and made
// of letters, digits or underscores, because it becomes part of the test's name.
const ProgramCase kRefused[] = {
    refused("UsageWithoutNames", {}, kUsage),
    refused("UsageWithoutPicture", {"thing.prm"}, kUsage),
    refused("UsageWithoutPattern", {"thing.prm", "out.svg", "--sheet-images"}, kUsage),
    refused("UsageWithoutPatternAfterSpec",
            {"thing.prm", "out.svg", "a:*:*=b:*:*", "--sheet-images"}, kUsage),
    refused("ModelName", {"thing.txt", "out.svg"},
            "Error: Name of a .prm or .i-p file expected, not 'thing.txt'\n"),
    refused("PictureName", {"thing.prm", "out.png", "a:*:*=b:*:*"},
            "Error: Name of an .svg file expected, not 'out.png'\n"),
    refused("PictureNamedAsTheModel", {"thing.prm", "thing.prm"},
            "Error: Name of an .svg file expected, not 'thing.prm'\n"),
    refused("OptionTwice",
            {"thing.prm", "out.svg", "--sheet-images", "a%c.png", "--sheet-images", "b%c.png"},
            "Error: --sheet-images is given more than once\n"),
    refused("MissingModel", {"missing.i-p", "out.svg"}, "",
            "Cant read file: No such file or directory\n"),
    refused("TruncatedModel", {"short.prm", "out.svg", "a:*:*=b:*:*"},
            "File 'short.prm' is truncated or corrupt.\n"),
    refusedBeside("PictureIsAFolder", "folder.svg", {"thing.prm", "folder.svg"},
                  "Cant write file 'folder.svg': Is a directory\n"),
    refused("PictureInAMissingFolder", {"thing.prm", "nowhere/out.svg"}, "",
            "Cant write file 'nowhere/out.svg': No such file or directory\n"),
};

class LayoutRefused : public ProgramTable {};
TEST_P(LayoutRefused, WritesNothing) { expectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Layout, LayoutRefused, ::testing::ValuesIn(kRefused), caseName);

// The manual's worked example, on the sample model.
TEST(Layout, WorkedExampleOfTheManual) {
    ScratchDir dir;
    // Works on a copy under a short name, since the program prints the model's name as given and
    // the folder listing below must hold just the model and the picture.
    writeBytes(dir.path() / "box.prm", readBytes(ZO_SAMPLE_MODEL));
    const RunResult r =
        runTool("zolayout", {"box.prm", "box-layout.svg", "a:*:*=b:*:*rot"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "spec 1: a:*:*=b:*:*rot moves 2 polygons\n" + written("box.prm", "box-layout.svg"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(listFolder(dir.path()), "box-layout.svg\nbox.prm\n");
}

TEST(Layout, PrintsTheCountsAndWritesThePictureOfBothForms) {
    // The loop variable is a std::string, not a pointer, so the comparison with "thing.prm" below
    // compares text. The second name is in upper case to check that the ending is recognised
    // whatever its case.
    for (const std::string model : {"thing.prm", "THING.I-P"}) {
        ScratchDir dir;
        const std::string bytes =
            model == "thing.prm" ? prmBytes(fixture(), 3) : ipBytes(fixture(), 3);
        writeBytes(dir.path() / model, bytes);
        const RunResult r =
            runTool("zolayout", concat({model, "out.svg"}, kUsageSpecs), dir.path());
        EXPECT_EQ(r.status, 0) << model;
        EXPECT_EQ(r.out,
                  "spec 1: a:*:*=b:*:* moves 1 polygon\n"
                  "spec 2: c:0,0:128x128=c:128,128:128x128 moves 1 polygon\n"
                  "spec 3: d:*:*=e:*:*rot moves 1 polygon\n" +
                      written(model, "out.svg"));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(readBytes(dir.path() / model), bytes) << "the model is never written";
        // The expected listing is in byte order, where capitals sort before small letters:
        // THING.I-P comes before out.svg, thing.prm after it.
        EXPECT_EQ(listFolder(dir.path()),
                  model < "out.svg" ? model + "\nout.svg\n" : "out.svg\n" + model + "\n");

        const std::string svg = readBytes(dir.path() / "out.svg");
        // Sheet A's panel has its sheet's top-left corner at (76, 140), B's
        // at (720, 140): the triangle moved from A to B at its new place, in
        // the first spec's target colour, and its old outline ghosted on A.
        EXPECT_NE(svg.find("<polygon fill=\"#1a9e3a\" stroke=\"#1a9e3a\" points=\"771.2,242.4 "
                           "976,396 1180.8,191.2\"><title>polygon 1: triangle, sheet B, moved "
                           "from sheet A by spec 1</title></polygon>"),
                  std::string::npos);
        EXPECT_NE(svg.find("<polygon points=\"127.2,242.4 332,396 536.8,191.2\"><title>polygon 1: "
                           "triangle, sheet A, before spec 1</title></polygon>"),
                  std::string::npos);
        // The tiled quad stays, drawn where it falls, cut 16 pixels past the
        // margin (A's margin spans x 44 to 620, y 108 to 684), and counted in the notes.
        EXPECT_NE(svg.find("<polygon points=\"76,700 76,140 636,140 636,700\"><title>polygon "
                           "5: quad, sheet A</title></polygon>"),
                  std::string::npos);
        EXPECT_NE(svg.find(">1 polygon with corners beyond the sheet, drawn where they fall and "
                           "cut off at the panel&apos;s margin.</text>"),
                  std::string::npos);
        EXPECT_NE(svg.find(">spec 2: c:0,0:128x128=c:128,128:128x128 moves 1 polygon</text>"),
                  std::string::npos);
        // The closing tag and its newline are 7 characters, so this holds when the picture ends
        // with them and nothing follows.
        EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
    }
}

TEST(Layout, NothingToDrawStillWritesAPicture) {
    ScratchDir dir;
    // A texture of -1 marks a solid polygon, which belongs to no sheet. The model is therefore
    // valid and not empty, yet leaves nothing to draw.
    writeBytes(dir.path() / "solid.prm", prmBytes({polygon(-1, 0, {})}, 3));
    const RunResult r = runTool("zolayout", {"solid.prm", "s.svg"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, written("solid.prm", "s.svg"));
    const std::string svg = readBytes(dir.path() / "s.svg");
    EXPECT_NE(svg.find("The model has no polygons on the sheets A to J."), std::string::npos);
    EXPECT_EQ(svg.find("<polygon"), std::string::npos);
}

// A polygon caught on a sheet beyond J is named as the glTF conversion and
// zocount name a sheet: by its letter up to Z, by its number beyond.
TEST(Layout, NamesTheSheetsBeyondJAsTheOtherProgramsDo) {
    ScratchDir dir;
    // Three corners well inside the sheet, so that the specification catches the whole triangle.
    // Sheets count from 0 for A, which makes 12 M and 25 Z, while 26 has no letter left. The move
    // to B is what brings these polygons into a picture that has panels for A to J.
    const std::vector<float> corners = {0.1f, 0.1f, 0.2f, 0.1f, 0.1f, 0.2f};
    writeBytes(
        dir.path() / "far.prm",
        prmBytes({polygon(12, 0, corners), polygon(25, 0, corners), polygon(26, 0, corners)}, 3));
    const RunResult r = runTool("zolayout", {"far.prm", "f.svg", "*:*:*=b:*:*"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "spec 1: *:*:*=b:*:* moves 3 polygons\n" + written("far.prm", "f.svg"));
    const std::string svg = readBytes(dir.path() / "f.svg");
    for (const std::string title :
         {"polygon 1: triangle, sheet B, moved from sheet M by spec 1",
          "polygon 2: triangle, sheet B, moved from sheet Z by spec 1",
          "polygon 3: triangle, sheet B, moved from sheet 26 by spec 1"}) {
        EXPECT_NE(svg.find("<title>" + title + "</title>"), std::string::npos) << title;
    }
}

// The specifications' messages are zoskin's own, word for word, and come
// before the model is read; no picture is written.
TEST(Layout, RefusesASpecificationAsZoskinDoes) {
    // Each list must be refused as a whole. The first starts with a good specification, so a fault
    // further along has to be found too; the last repeats one that is accepted on its own, so that
    // its number, 101, is the reason for refusal.
    const std::vector<std::vector<std::string>> specLists = {
        {"a:*:*=b:*:*", "c:0,0"},
        {"ab:*:*=b:*:*", "a:*,1:*=k:*:*"},
        {"a:*:*rot=b:*:*"},
        {"a:*:*=b:0,256:*rot"},
        {"a:1,2,3:*=b:*:*"},
        {"a:*:*=a:" + std::string(42, '0') + ",0:*"},
        {"a:*:x=b:*:*"},
        {"%s%n=b:*:*"},
        {""},
        std::vector<std::string>(101, "a:*:*=b:*:*"),
    };
    for (const auto& specs : specLists) {
        ScratchDir dir;
        const std::string bytes = prmBytes(fixture(), 3);
        writeBytes(dir.path() / "thing.prm", bytes);
        // Both programs are given a model that does not exist. Had zolayout tried to read it
        // first, it would have complained on standard error, so the empty error stream below
        // proves that the specifications are checked before.
        const RunResult skin = runTool("zoskin", concat({"missing.prm"}, specs), dir.path());
        const RunResult layout =
            runTool("zolayout", concat({"missing.prm", "out.svg"}, specs), dir.path());
        // Makes sure that zoskin really refused and said why; otherwise two equally empty outputs
        // would pass as agreement.
        ASSERT_EQ(skin.status, 1);
        EXPECT_NE(skin.out, "");
        EXPECT_EQ(layout.status, 1) << specs.front();
        EXPECT_EQ(layout.out, skin.out) << specs.front();
        EXPECT_EQ(layout.err, "");
        EXPECT_EQ(listFolder(dir.path()), "thing.prm\n");
    }
}

// One PNG image of the sheet, in one colour.
std::string pngOf(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {r, g, b});
    std::string png;
    // The encoder hands its output to a callback, which appends because the data may come in
    // several pieces. The lambda captures nothing, as a plain function pointer is required, and
    // reaches the string through the context argument. Rows are packed without padding, hence a
    // stride of width * 3 bytes.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<std::size_t>(size));
        },
        &png, width, height, 3, pixels.data(), width * 3);
    return png;
}

TEST(Layout, SheetImagesAreEmbeddedAndAMissingOneIsAWarning) {
    ScratchDir dir;
    writeBytes(dir.path() / "thing.prm", prmBytes(fixture(), 3));
    // The mesh uses sheets A, C and D, and each gets a different case: a real image, a file that
    // is no image, and no file at all. No warning is expected for B, which has no polygons here.
    writeBytes(dir.path() / "skin-A-a.png", pngOf(16, 16, 200, 40, 40));
    writeBytes(dir.path() / "skin-C-c.png", "no picture");
    const RunResult r = runTool(
        "zolayout", {"thing.prm", "out.svg", "--sheet-images", "skin-%C-%c.png"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Warning: Sheet image 'skin-C-c.png' is no BMP, PNG, TGA or JPEG image (unknown "
              "image type); sheet C is drawn without it\n"
              "Warning: Sheet image 'skin-D-d.png' cannot be read: No such file or directory; "
              "sheet D is drawn without it\n" +
                  written("thing.prm", "out.svg"));
    EXPECT_EQ(r.err, "");
    const std::string svg = readBytes(dir.path() / "out.svg");
    // One image, sheet A's, as a PNG (its signature in base 64), over the whole sheet.
    const std::string image =
        "<image x=\"76\" y=\"140\" width=\"512\" height=\"512\" preserveAspectRatio=\"none\" "
        "xlink:href=\"data:image/png;base64,iVBORw0KGgo";
    // The 16 by 16 image is stretched to the panel's 512 pixels. Standing before the group of
    // sheet C ties it to sheet A, and the search from at + 1 shows that no second image follows.
    const auto at = svg.find(image);
    EXPECT_NE(at, std::string::npos);
    EXPECT_LT(at, svg.find("<g id=\"sheet-C\""));
    EXPECT_EQ(svg.find("<image", at + 1), std::string::npos);
}

// The model's and the picture's names are printed as given, and the picture
// holds the model's name escaped.
TEST(Layout, OddNamesArePrintedAsGivenAndEscapedInThePicture) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "a Windows name holds no '\"', '<' or '>'";
    ScratchDir dir;
    // The names mix printf-style sequences, characters that XML must escape and a two-byte UTF-8
    // letter, which has to reach the picture unchanged.
    const std::string model = "100%s <&> \"q\" 'a' \xC3\xA9.prm";
    const std::string picture = "%n%d & 'x'.svg";
    writeBytes(dir.path() / model, prmBytes(fixture(), 3));
    const RunResult r =
        runTool("zolayout", {model, picture, "a<&>:*:*=b:*:*", "--sheet-images", "%s%n%d%%%c%C"},
                dir.path());
    EXPECT_EQ(r.status, 0);
    std::string warnings;
    // In the pattern, %s, %n and %d are not placeholders and stay as they are, %% gives one '%',
    // and %c and %C give the letter, so sheet A's name ends in "%aA". Sheet B is on the list
    // although the mesh has nothing there: the specification moves the triangle to it, and images
    // are sought for the sheets as they are after the moves.
    for (const char* sheet : {"aA", "bB", "cC", "dD"}) {
        warnings += std::string("Warning: Sheet image '%s%n%d%") + sheet +
                    "' cannot be read: No such file or directory; sheet " + sheet[1] +
                    " is drawn without it\n";
    }
    // The specification's stray characters after the letter are accepted with a notice, which
    // comes first, followed by the image warnings and then the counts.
    EXPECT_EQ(r.out, "ignore tex-lett-trail!\n" + warnings +
                         "spec 1: a<&>:*:*=b:*:* moves 1 polygon\n" + written(model, picture));
    const std::string svg = readBytes(dir.path() / picture);
    EXPECT_NE(svg.find("<title>Texture layout of 100%s &lt;&amp;&gt; &quot;q&quot; &apos;a&apos; "
                       "\xC3\xA9.prm</title>"),
              std::string::npos);
    EXPECT_NE(svg.find(">spec 1: a&lt;&amp;&gt;:*:*=b:*:* moves 1 polygon</text>"),
              std::string::npos);
}

// The numbers of the polygons that the picture draws as moved.
std::set<int> movedInPicture(const std::string& svg) {
    std::set<int> moved;
    // Matches the title of a polygon at its new place. Ghosts say "before spec" instead of "moved
    // from" and are passed over, so a polygon moved by several specifications still counts once.
    const std::regex title("<title>polygon ([0-9]+): [a-z]+, sheet [A-J], moved from ");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), title);
         it != std::sregex_iterator(); ++it) {
        // insert reports whether the number was new, so a polygon drawn as moved in two places
        // fails here instead of vanishing into the set.
        EXPECT_TRUE(moved.insert(std::stoi((*it)[1])).second) << "drawn twice: " << (*it)[1];
    }
    return moved;
}

// On generated meshes and specifications, the polygons that the picture
// shows as moved are exactly those (on the sheets A to J) whose bytes zoskin
// changes, and the counts name each specification.
TEST(Layout, MovedPolygonsAreThoseZoskinChanges) {
    // The seed is fixed so that a failing round can be repeated. Adding or removing a call of pick
    // shifts the cases generated after it.
    std::mt19937 random(1213);
    // Gives 0 to below - 1; below must be at least 1, as the remainder by zero is undefined.
    const auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    // A source is "*" for two of the six values, a target for one. For a target the value 4 wraps
    // round to the letter a.
    const auto sheet = [&](bool source) {
        const int s = pick(6);
        return s == 5 || (source && s == 4) ? std::string("*") : std::string(1, "abcj"[s % 4]);
    };
    // One area in three is the whole sheet. The others lie on a grid of 64 units and are kept
    // within 256: from x = 128 the width is 64 or 128, and from x = 192 it can only be 64.
    const auto area = [&] {
        if (pick(3) == 0) return std::string("*:*");
        const int x = 64 * pick(4), y = 64 * pick(4);
        return std::to_string(x) + "," + std::to_string(y) + ":" +
               std::to_string(64 * (1 + pick(4 - x / 64))) + "x" +
               std::to_string(64 * (1 + pick(4 - y / 64)));
    };
    // Covers a solid polygon, the four sheets that the generated letters name, and sheet 12, which
    // has no panel and can be reached as a source through "*" alone.
    const std::int16_t sheets[] = {-1, 0, 1, 2, 9, 12};
    int movedSeen = 0;
    for (int round = 0; round < 12; ++round) {
        std::vector<PolygonSpec> polygons;
        for (int i = 0; i < 60; ++i) {
            PolygonSpec p = polygon(sheets[pick(6)], pick(2) ? 0x0001 : 0x0000, {});
            // Corners are eighths of the sheet, 32 units apart and exact in a float, so many fall
            // precisely on the edges of the generated areas, where the two programs would be most
            // likely to disagree.
            for (float& f : p.uv) f = static_cast<float>(pick(9)) / 8;
            polygons.push_back(p);
        }
        std::vector<std::string> specs;
        for (int i = 1 + pick(6); i > 0; --i) {
            specs.push_back(sheet(true) + ":" + area() + "=" + sheet(false) + ":" + area() +
                            (pick(3) == 0 ? "rot" : ""));
        }
        ScratchDir dir;
        const std::string before = prmBytes(polygons, 3);
        writeBytes(dir.path() / "m.prm", before);
        // zolayout has to run first: zoskin rewrites m.prm in place, and the picture would
        // otherwise be drawn from the model already changed.
        const RunResult layout = runTool("zolayout", concat({"m.prm", "m.svg"}, specs), dir.path());
        ASSERT_EQ(layout.status, 0) << layout.out;
        const RunResult skin = runTool("zoskin", concat({"m.prm"}, specs), dir.path());
        ASSERT_EQ(skin.status, 0) << skin.out;
        const std::string after = readBytes(dir.path() / "m.prm");

        std::set<int> changed;
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            // Each polygon record takes 60 bytes, with its sheet as a 16-bit number at offset 2.
            // The cast to a signed type turns a solid polygon's number back into -1, which the
            // range check then leaves out.
            const std::size_t at = kPrmPolygonsAt + i * 60;
            const auto sheetAfter = static_cast<std::int16_t>(getU16(after, at + 2));
            // The whole record is compared between start and end, so a polygon that the
            // specifications bring back to its first state must not be shown as moved. One left on
            // sheet 12 is skipped because the picture has no panel for it.
            if (after.compare(at, 60, before, at, 60) != 0 && sheetAfter >= 0 && sheetAfter < 10)
                changed.insert(static_cast<int>(i + 1));
        }
        EXPECT_EQ(movedInPicture(readBytes(dir.path() / "m.svg")), changed) << "round " << round;
        movedSeen += static_cast<int>(changed.size());

        std::string lines;
        for (std::size_t i = 0; i < specs.size(); ++i) {
            lines +=
                "spec " + std::to_string(i + 1) + ": " + specs[i] + " moves [0-9]+ polygons?\n";
        }
        // The asterisk is the one character in the generated specifications with a meaning in a
        // regular expression. The match covers the entire output, and ".*" does not cross a
        // newline, so there must be one line for each specification, in order, and a single
        // closing line.
        const std::string escaped = std::regex_replace(lines, std::regex(R"([*])"), R"(\*)");
        EXPECT_TRUE(std::regex_match(layout.out, std::regex(escaped + "Layout of .*\n")))
            << layout.out;
    }
    // Guards against an empty success: if hardly anything moved, the sets compared above would
    // agree without testing much.
    EXPECT_GT(movedSeen, 50) << "the generated cases move too little to tell";
}

}  // namespace
