// Program-level tests of hostile command lines, for every program: empty
// names and arguments, names of thousands of characters through nested
// folders and names beyond what the system takes, names holding '%', blanks,
// quotes and bytes outside ASCII (always printed literally), numbers far
// beyond 32 bits, and "nan" and "inf" wherever a number is read. One row per
// case; every row checks status, both output streams and every file
// afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "hostile_args.h"
#include "mesh_bytes.h"
#include "program_case.h"
#include "scratch.h"
#include "slogan_texts.h"
#include "tool_runner.h"
#include "track_bytes.h"

using namespace testsupport;
using namespace hostileargs;
namespace fs = std::filesystem;

namespace {

// zocheck's lines for the track files of the rows: both records' rotations
// are all zero, or nearly.
const std::string kSingular =
    "warning: the rotation is singular: it flattens the model onto a plane, a line or a point "
    "[track-rotation]\n";
// The closing line zocheck prints when one file gave one error. It is appended to a finding, so
// the text before it must already end in a newline, as in the rows CheckEmptyName and
// CheckOverlongName. A file that cannot be opened still counts as checked: CheckOverlongName has
// no file on disk and expects 1 file and 1 error.
const std::string kCheckedOneError = "Checked 1 file: 1 error, 0 warnings, 0 infos.\n";
// Four zero bytes as the content of a model file. The length has to be given with the character: a
// plain literal of zero characters would be read as a C string, end at its first byte and leave
// the file empty. The row CheckModelNameOfConversions expects no finding about this file, only its
// place in the count of files.
const std::string kEmptyPrm(4, '\0');
// The row CheckOddName expects two warnings and one error, in the order placement 0, placement 1,
// model. Each kSingular ends in a newline, so the file name that follows it starts a new line. The
// error makes the status 1, where the warnings alone would leave it 0, as kDeepTrackOut shows.
// These strings are built at startup in the order they are written, so kSingular has to stay above
// its users and all of them above kCases.
const std::string kOddTrackOut =
    kOddFin + ": placement 0: " + kSingular + kOddFin + ": placement 1: " + kSingular + kOddFin +
    ": placement 0: error: the model 'tree' (1 placement) has no file 'tree.prm' in '.' "
    "[track-model-missing]\nChecked 1 file: 1 error, 2 warnings, 0 infos.\n";
// The track's one model is named '%n%s%d' and lies in the folder '%s%n' given by --models. Neither
// name appears in this text; that both are taken literally shows in what is absent, since a name
// changed on the way would not be found and would add a track-model-missing error. The count is 2
// files because the model is checked along with the track, and both warnings belong to the track:
// one for its placement, one for the start.
const std::string kPercentTrackOut =
    "t.fin: placement 0: " + kSingular +
    "t.fin: warning: no placement of the start position's marker startpos: zostart finds no start "
    "[track-start-none]\nChecked 2 files: 0 errors, 2 warnings, 0 infos.\n";
// The same track bytes as in kOddTrackOut, but the row CheckDeepName gives no --track, and then no
// model is looked for. The error about 'tree' is therefore gone and the count falls from 1 error
// and 2 warnings to the 2 warnings, which leave the status at 0.
const std::string kDeepTrackOut = kDeepFin + ": placement 0: " + kSingular + kDeepFin +
                                  ": placement 1: " + kSingular +
                                  "Checked 1 file: 0 errors, 2 warnings, 0 infos.\n";
// A name that is no UTF-8 comes out of the JSON report as U+FFFD, so that
// the document stays JSON.
const std::string kUnportableJson =
    "{\n  \"files\": [\n    {\n      \"file\": \"100%s \\\"dq\\\" "
    "\xC3\xA9\xEF\xBF\xBD\\u0001.prm\",\n"
    "      \"numErrors\": 1,\n      \"numWarnings\": 0,\n      \"numInfos\": 0,\n"
    "      \"findings\": [\n        {\n          \"code\": \"file-read\",\n"
    "          \"severity\": \"error\",\n"
    "          \"message\": \"cannot be opened: No such file or directory\",\n"
    "          \"place\": \"\"\n        }\n      ],\n      \"truncated\": false,\n"
    "      \"notListed\": []\n    }\n  ],\n  \"numErrors\": 1,\n  \"numWarnings\": 0,\n"
    "  \"numInfos\": 0\n}\n";

// One row a line, so that a case reads across and a new program adds its
// rows without reflowing others.
// clang-format off
const ProgramCase kCases[] = {
    // zoexpand, zocompact, zocount: empty names.
    {"ExpandEmptyInput", "zoexpand", {""}, {}, 1, "Error: Input file must be a .prm file\n", "", {}},
    {"ExpandEmptyOutput", "zoexpand", {"car.prm", ""}, {{"car.prm", kPrm}}, 1, "Error: Output file must be a .i-p file\n", "", {{"car.prm", kPrm}}},
    {"ExportEmptyInput", "zoexport", {"", "out.glb"}, {}, 1, kWrongExportInput, "", {}},
    {"ExportEmptyOutput", "zoexport", {"car.prm", ""}, {{"car.prm", kPrm}}, 1, kWrongExportOutput, "", {{"car.prm", kPrm}}},
    {"ImportEmptyInput", "zoimport", {"", "out.prm"}, {}, 1, kWrongImportInput, "", {}},
    {"ImportEmptyOutput", "zoimport", {"car.gltf", ""}, {{"car.gltf", kGltf}}, 1, kWrongImportOutput, "", {{"car.gltf", kGltf}}},
    {"ExportOddNameMissing", "zoexport", {kOddPrm, "out.glb"}, {}, 1, "", kMissing, {}},
    {"ImportOddNames", "zoimport", {kOddGltf, kOddPrm}, {{kOddGltf, kGltf}}, 0, compacted(kOddPrm), "", {{kOddGltf, kGltf}, {kOddPrm, kImportedPrm}}},
    {"ImportOddNamesOfBuffer", "zoimport", {kOddGltf, "out.prm"}, {{kOddGltf, kGltfBesideOddBin}, {kOddBin, kTriangleBin}}, 0, compacted("out.prm"), "", {{kOddGltf, kGltfBesideOddBin}, {kOddBin, kTriangleBin}, {"out.prm", kImportedPrm}}},
    {"ImportOddNameMissing", "zoimport", {kOddGltf, "out.i-p"}, {}, 1, "", "Cant read file '" + kOddGltf + "': No such file or directory\n", {}},
    {"CompactEmptyInput", "zocompact", {"", "out.prm"}, {}, 1, "Error: Input file must be a .i-p file\n", "", {}},
    {"CompactEmptyOutput", "zocompact", {"car.i-p", ""}, {{"car.i-p", kIp}}, 1, "Error: Output file must be a .prm file\n", "", {{"car.i-p", kIp}}},
    {"CountEmptyName", "zocount", {""}, {}, 1, noInstance(""), "", {}},
    {"ExpandNameThatIsOnlyAnExtension", "zoexpand", {".prm"}, {{".prm", kPrm}}, 0, expanded(".i-p"), "", {{".prm", kPrm}, {".i-p", kIp}}},

    // Long names through nested folders.
    {"ExpandDeepNameDerivesOutput", "zoexpand", {kDeepPrm}, {{kDeepPrm, kPrm}}, 0, expanded(withExtension(kDeepPrm, "i-p")), "", {{kDeepPrm, kPrm}, {withExtension(kDeepPrm, "i-p"), kIp}}, kPathLimit},
    {"CompactDeepNames", "zocompact", {kDeepIp, kDeepOtherPrm}, {{kDeepIp, kIp}}, 0, compacted(kDeepOtherPrm), "", {{kDeepIp, kIp}, {kDeepOtherPrm, kPrm}}, kPathLimit},
    {"CountDeepName", "zocount", {kDeepPrm}, {{kDeepPrm, kPrm}}, 0, kReport, "", {{kDeepPrm, kPrm}}},
    {"ExpandOverlongInput", "zoexpand", {kOverlongPrm}, {}, 1, "", kTooLong, {}, kTooLongReport},
    {"ExportOverlongInput", "zoexport", {kOverlongPrm, "out.glb"}, {}, 1, "", kTooLong, {}, kTooLongReport},
    {"ImportOverlongInput", "zoimport", {kOverlongGltf, "out.prm"}, {}, 1, "", "Cant read file '" + kOverlongGltf + "': File name too long\n", {}, kTooLongReport},
    {"CompactOverlongInput", "zocompact", {kOverlongIp}, {}, 1, "", kTooLong, {}, kTooLongReport},
    {"CountOverlongName", "zocount", {kOverlongPrm}, {}, 1, "", kTooLong, {}, kTooLongReport},
    {"ExpandOverlongOutput", "zoexpand", {"car.prm", kOverlongIp}, {{"car.prm", kPrm}}, 1, "", "Cant write file '" + kOverlongIp + "': File name too long\n", {{"car.prm", kPrm}}},
    {"ExpandTooWideInput", "zoexpand", {kWidePrm}, {}, 1, "", kTooLong, {}, kTooLongReport},
    {"ExpandTooWideOutput", "zoexpand", {"car.prm", kWideIp}, {{"car.prm", kPrm}}, 1, "", "Cant write file '" + kWideIp + "': File name too long\n", {{"car.prm", kPrm}}, kTooLongReport},
    {"ExpandLongestEntryNameDerivesOutput", "zoexpand", {kLongestPrm}, {{kLongestPrm, kPrm}}, 0, expanded(kLongestIp), "", {{kLongestPrm, kPrm}, {kLongestIp, kIp}}},

    // Characters that formats and shells treat specially, printed literally.
    {"ExpandOddName", "zoexpand", {kOddPrm}, {{kOddPrm, kPrm}}, 0, expanded(kOddIp), "", {{kOddPrm, kPrm}, {kOddIp, kIp}}},
    {"CompactOddName", "zocompact", {kOddIp}, {{kOddIp, kIp}}, 0, compacted(kOddPrm), "", {{kOddIp, kIp}, {kOddPrm, kPrm}}},
    {"CountOddName", "zocount", {kOddPrm}, {{kOddPrm, kPrm}}, 0, kReport, "", {{kOddPrm, kPrm}}},
    {"CountOddNameWithoutMeshExtension", "zocount", {kOddTxt}, {{kOddTxt, kPrm}}, 1, noInstance(kOddTxt), "", {{kOddTxt, kPrm}}},
    {"ExpandOddNameMissing", "zoexpand", {kOddPrm}, {}, 1, "", kMissing, {}},
    {"ExpandOddWrongOutput", "zoexpand", {kOddPrm, kOddTxt}, {{kOddPrm, kPrm}}, 1, "Error: Output file must be a .i-p file\n", "", {{kOddPrm, kPrm}}},
    {"ExpandUnportableName", "zoexpand", {kUnportablePrm}, {{kUnportablePrm, kPrm}}, 0, expanded(kUnportableIp), "", {{kUnportablePrm, kPrm}, {kUnportableIp, kIp}}, kNotAWindowsName},
    {"CountUnportableNameWithoutMeshExtension", "zocount", {kUnportableTxt}, {{kUnportableTxt, kPrm}}, 1, noInstance(kUnportableTxt), "", {{kUnportableTxt, kPrm}}, kNotAWindowsName},
    {"ExpandUnportableNameMissing", "zoexpand", {kUnportablePrm}, {}, 1, "", kMissing, {}, kNotAWindowsName},

    // Numbers far beyond 32 bits, where a name is expected.
    {"CountHugeNumber", "zocount", {"18446744073709551616"}, {}, 1, noInstance("18446744073709551616"), "", {}},
    {"ExpandHugeNegativeNumber", "zoexpand", {"-99999999999999999999999"}, {}, 1, "Error: Input file must be a .prm file\n", "", {}},
    {"CompactHugeNumberNames", "zocompact", {"4294967296.i-p", "-4294967297.prm"}, {{"4294967296.i-p", kIp}}, 0, compacted("-4294967297.prm"), "", {{"4294967296.i-p", kIp}, {"-4294967297.prm", kPrm}}},

    // zoskin. A specification is printed back as given, '%' and all.
    {"SkinEmptyName", "zoskin", {"", "f:*:*=b:*:*"}, {}, 1, "Error: Name of a .prm or .i-p file expected, not ''\n", "", {}},
    {"SkinEmptySpecification", "zoskin", {"m.prm", ""}, {{"m.prm", kMeshPrm}}, 1, "Error: Spec '' is malformatted, since it contains no '='\n", "", {{"m.prm", kMeshPrm}}},
    {"SkinSpecificationOfConversions", "zoskin", {"m.prm", "%s%n%d"}, {{"m.prm", kMeshPrm}}, 1, "Error: Spec '%s%n%d' is malformatted, since it contains no '='\n", "", {{"m.prm", kMeshPrm}}},
    {"SkinOddNameRefused", "zoskin", {kOddTxt, "f:*:*=b:*:*"}, {{kOddTxt, kMeshPrm}}, 1, "Error: Name of a .prm or .i-p file expected, not '" + kOddTxt + "'\n", "", {{kOddTxt, kMeshPrm}}},
    {"SkinOddName", "zoskin", {kOddPrm, "f:*:*=b:*:*"}, {{kOddPrm, kMeshPrm}}, 0, skinned(kOddPrm), "", {{kOddPrm, kSkinnedPrm}}},
    {"SkinDeepName", "zoskin", {kDeepPrm, "f:*:*=b:*:*"}, {{kDeepPrm, kMeshPrm}}, 0, skinned(kDeepPrm), "", {{kDeepPrm, kSkinnedPrm}}, kPathLimit},
    // A corner far off the sheet is cut back to its edge, which leaves no
    // width; a size far beyond it is cut to the whole sheet. Neither wraps.
    {"SkinCornerBeyond32Bits", "zoskin", {"m.prm", "f:99999999999,0:*=b:*:*"}, {{"m.prm", kMeshPrm}}, 1, "Error: 'f:99999999999,0:*' has a too small size\n", "", {{"m.prm", kMeshPrm}}},
    {"SkinSizeBeyond32Bits", "zoskin", {"m.prm", "f:0,0:4294967296x4294967296=b:*:*"}, {{"m.prm", kMeshPrm}}, 0, skinned("m.prm"), "", {{"m.prm", kSkinnedPrm}}},

    // zoscene and zoplace: empty names, and an option's value of another kind.
    {"SceneEmptyTrack", "zoscene", {"", "o.glb"}, {}, 1, "Error: Track file must be a .fin file\n", "", {}},
    {"SceneEmptyOutput", "zoscene", {"t.fin", ""}, {{"t.fin", kSceneFin}}, 1, "Error: Output file must be a .glb, .gltf or .svg file\n", "", {{"t.fin", kSceneFin}}},
    {"SceneOddPosNodesName", "zoscene", {"t.fin", "o.glb", "--pos-nodes", kOddFin}, {{"t.fin", kSceneFin}}, 1, "Error: File '" + kOddFin + "' is not Pos Node file (.pan).\n", "", {{"t.fin", kSceneFin}}},
    {"PlaceEmptyScene", "zoplace", {"", "t.fin"}, {}, 1, "Error: Scene file must be a .gltf or .glb file\n", "", {}},
    {"PlaceEmptyTrack", "zoplace", {"s.glb", ""}, {}, 1, "Error: Track file must be a .fin file\n", "", {}},
    {"PlaceOddPosNodesName", "zoplace", {"s.glb", "t.fin", "--pos-nodes", kOddFin}, {{"t.fin", kSceneFin}}, 1, "Error: File '" + kOddFin + "' is not Pos Node file (.pan).\n", "", {{"t.fin", kSceneFin}}},
    {"PlaceAiNodesOfAnotherKind", "zoplace", {"s.glb", "t.fin", "--ai-nodes", "t.pan"}, {{"t.fin", kSceneFin}}, 1, "Error: File 't.pan' is not AI Node file (.fan).\n", "", {{"t.fin", kSceneFin}}},

    // zolayout: its names, its specifications (zoskin's messages) and the picture's path.
    {"LayoutEmptyName", "zolayout", {"", "o.svg"}, {}, 1, "Error: Name of a .prm or .i-p file expected, not ''\n", "", {}},
    {"LayoutEmptyPictureName", "zolayout", {"m.prm", ""}, {{"m.prm", kMeshPrm}}, 1, "Error: Name of an .svg file expected, not ''\n", "", {{"m.prm", kMeshPrm}}},
    {"LayoutOddPictureNameRefused", "zolayout", {kOddPrm, kOddTxt}, {{kOddPrm, kMeshPrm}}, 1, "Error: Name of an .svg file expected, not '" + kOddTxt + "'\n", "", {{kOddPrm, kMeshPrm}}},
    {"LayoutEmptySpecification", "zolayout", {"m.prm", "o.svg", ""}, {{"m.prm", kMeshPrm}}, 1, "Error: Spec '' is malformatted, since it contains no '='\n", "", {{"m.prm", kMeshPrm}}},
    {"LayoutSpecificationOfConversions", "zolayout", {"m.prm", "o.svg", "%s%n%d"}, {{"m.prm", kMeshPrm}}, 1, "Error: Spec '%s%n%d' is malformatted, since it contains no '='\n", "", {{"m.prm", kMeshPrm}}},
    {"LayoutCornerBeyond32Bits", "zolayout", {"m.prm", "o.svg", "f:99999999999,0:*=b:*:*"}, {{"m.prm", kMeshPrm}}, 1, "Error: 'f:99999999999,0:*' has a too small size\n", "", {{"m.prm", kMeshPrm}}},
    {"LayoutOverlongModel", "zolayout", {kOverlongPrm, "o.svg"}, {}, 1, "", kTooLong, {}, kTooLongReport},
    {"LayoutOverlongPicture", "zolayout", {"m.prm", withExtension(kOverlongPrm, "svg")}, {{"m.prm", kMeshPrm}}, 1, "", "Cant write file '" + withExtension(kOverlongPrm, "svg") + "': File name too long\n", {{"m.prm", kMeshPrm}}},
    {"LayoutTooWidePicture", "zolayout", {"m.prm", withExtension(kWidePrm, "svg")}, {{"m.prm", kMeshPrm}}, 1, "", "Cant write file '" + withExtension(kWidePrm, "svg") + "': File name too long\n", {{"m.prm", kMeshPrm}}, kTooLongReport},

    // zopatch.
    {"PatchEmptyName", "zopatch", {"", "1", "2"}, {}, 1, kNoInstanceFile, "", {}},
    {"PatchEmptyFirst", "zopatch", {"m.prm", "", "2"}, {{"m.prm", kMeshPrm}}, 1, "Error: <first> must be a number.\n", "", {{"m.prm", kMeshPrm}}},
    {"PatchInfinityIsNoNumber", "zopatch", {"m.prm", "inf", "2"}, {{"m.prm", kMeshPrm}}, 1, "Error: <first> must be a number.\n", "", {{"m.prm", kMeshPrm}}},
    {"PatchNanIsNoNumber", "zopatch", {"m.prm", "1", "nan"}, {{"m.prm", kMeshPrm}}, 1, "Error: <last> must be a number.\n", "", {{"m.prm", kMeshPrm}}},
    {"PatchLastBeyond32BitsIsCut", "zopatch", {"m.prm", "1", "99999999999999999999"}, {{"m.prm", kMeshPrm}}, 0, modified("m.prm"), "", {{"m.prm", kPatchedPrm}}},
    // 2^32 + 1 would be 1 if it wrapped.
    {"PatchFirstBeyond32Bits", "zopatch", {"m.prm", "4294967297", "4294967297"}, {{"m.prm", kMeshPrm}}, 1, "Error: 'm.prm' has only 2 polygons. How should I start with #2147483647?\n", "", {{"m.prm", kMeshPrm}}},
    {"PatchLastFarBelowZero", "zopatch", {"m.prm", "1", "-99999999999"}, {{"m.prm", kMeshPrm}}, 1, "Error: <last> must be at least 1\n", "", {{"m.prm", kMeshPrm}}},
    {"PatchOddName", "zopatch", {kOddPrm, "1", "2"}, {{kOddPrm, kMeshPrm}}, 0, modified(kOddPrm), "", {{kOddPrm, kPatchedPrm}}},
    {"PatchOddNameInAMessageWithNumbers", "zopatch", {kOddPrm, "3", "4"}, {{kOddPrm, kMeshPrm}}, 1, "Error: '" + kOddPrm + "' has only 2 polygons. How should I start with #3?\n", "", {{kOddPrm, kMeshPrm}}},
    {"PatchDeepName", "zopatch", {kDeepPrm, "1", "2"}, {{kDeepPrm, kMeshPrm}}, 0, modified(kDeepPrm), "", {{kDeepPrm, kPatchedPrm}}, kPathLimit},

    // zotint.
    {"TintEmptyName", "zotint", {"", "n", "1", "2", "3"}, {}, 1, kNoInstanceFile, "", {}},
    {"TintEmptyShade", "zotint", {"m.prm", "", "1", "2", "3"}, {{"m.prm", kMeshPrm}}, 1, "Error: second argument must be 'y' or 'n'.\n", "", {{"m.prm", kMeshPrm}}},
    {"TintEmptyRed", "zotint", {"m.prm", "n", "", "2", "3"}, {{"m.prm", kMeshPrm}}, 1, "Error: argument #3 (red must be a number.\n", "", {{"m.prm", kMeshPrm}}},
    {"TintNanIsNoNumber", "zotint", {"m.prm", "n", "1", "nan", "3"}, {{"m.prm", kMeshPrm}}, 1, "Error: argument #4 (green must be a number.\n", "", {{"m.prm", kMeshPrm}}},
    {"TintInfinityIsNoNumber", "zotint", {"m.prm", "y", "1", "2", "inf"}, {{"m.prm", kMeshPrm}}, 1, "Error: argument #5 (blue must be a number.\n", "", {{"m.prm", kMeshPrm}}},
    // 2^32 would be 0 if it wrapped.
    {"TintValuesBeyond32BitsAreFull", "zotint", {"m.prm", "n", "99999999999", "4294967296", "0"}, {{"m.prm", kMeshPrm}}, 0, modified("m.prm"), "", {{"m.prm", tintedPrm(0xFFFF00)}}},
    {"TintValueFarBelowZero", "zotint", {"m.prm", "n", "-99999999999", "0", "0"}, {{"m.prm", kMeshPrm}}, 1, "Error: Color values must be positive!\n", "", {{"m.prm", kMeshPrm}}},
    {"TintOddName", "zotint", {kOddPrm, "N", "1", "2", "3"}, {{kOddPrm, kMeshPrm}}, 0, modified(kOddPrm), "", {{kOddPrm, tintedPrm(0x010203)}}},
    {"TintDeepName", "zotint", {kDeepPrm, "n", "1", "2", "3"}, {{kDeepPrm, kMeshPrm}}, 0, modified(kDeepPrm), "", {{kDeepPrm, tintedPrm(0x010203)}}, kPathLimit},

    // zofade: the file is read before the level.
    {"FadeEmptyName", "zofade", {"", "50"}, {}, 1, kNoInstanceFile, "", {}},
    {"FadeEmptyLevel", "zofade", {"m.i-p", ""}, {{"m.i-p", kMeshIp}}, 1, "Error: Transparency must be a number.\n", "", {{"m.i-p", kMeshIp}}},
    {"FadeInfinityIsNoNumber", "zofade", {"m.i-p", "inf"}, {{"m.i-p", kMeshIp}}, 1, "Error: Transparency must be a number.\n", "", {{"m.i-p", kMeshIp}}},
    // 2^32 and -(2^32 - 1) would be 0 and 1 if they wrapped.
    {"FadeLevelBeyond32Bits", "zofade", {"m.i-p", "4294967296"}, {{"m.i-p", kMeshIp}}, 1, "Error: Transparency must be between 0 and 255.\n", "", {{"m.i-p", kMeshIp}}},
    {"FadeLevelFarBelowZero", "zofade", {"m.i-p", "-4294967295"}, {{"m.i-p", kMeshIp}}, 1, "Error: Transparency must be between 0 and 255.\n", "", {{"m.i-p", kMeshIp}}},
    {"FadeOddName", "zofade", {kOddIp, "128"}, {{kOddIp, kMeshIp}}, 0, modified(kOddIp), "", {{kOddIp, fadedIp(128)}}},
    {"FadeDeepName", "zofade", {kDeepIp, "128"}, {{kDeepIp, kMeshIp}}, 0, modified(kDeepIp), "", {{kDeepIp, fadedIp(128)}}, kPathLimit},

    // zoground: an argument that is no number is surface type 0.
    {"GroundEmptyName", "zoground", {"", "4"}, {}, 1, "Error: File must be a .i-p file\n", "", {}},
    {"GroundEmptySurfaceIsZero", "zoground", {"m.i-p", ""}, {{"m.i-p", kMeshIp}}, 0, modified("m.i-p"), "", {{"m.i-p", groundedIp(0)}}},
    {"GroundNanIsZero", "zoground", {"m.i-p", "nan"}, {{"m.i-p", kMeshIp}}, 0, modified("m.i-p"), "", {{"m.i-p", groundedIp(0)}}},
    // 2^32 + 2 would be 2 if it wrapped.
    {"GroundSurfaceBeyond32Bits", "zoground", {"m.i-p", "4294967298"}, {{"m.i-p", kMeshIp}}, 0, modified("m.i-p"), "", {{"m.i-p", groundedIp(std::numeric_limits<std::int32_t>::max())}}},
    {"GroundSurfaceFarBelowZero", "zoground", {"m.i-p", "-99999999999"}, {{"m.i-p", kMeshIp}}, 0, modified("m.i-p"), "", {{"m.i-p", groundedIp(std::numeric_limits<std::int32_t>::min())}}},
    {"GroundOddName", "zoground", {kOddIp, "3"}, {{kOddIp, kMeshIp}}, 0, modified(kOddIp), "", {{kOddIp, groundedIp(3)}}},
    {"GroundDeepName", "zoground", {kDeepIp, "3"}, {{kDeepIp, kMeshIp}}, 0, modified(kDeepIp), "", {{kDeepIp, groundedIp(3)}}, kPathLimit},

    // zoshow.
    {"ShowEmptyName", "zoshow", {""}, {}, 1, kNoInstanceFile, "", {}},
    {"ShowOddName", "zoshow", {kOddPrm}, {{kOddPrm, kMeshPrm}}, 0, modified(kOddPrm), "", {{kOddPrm, kShownPrm}}},
    {"ShowOddNameMissing", "zoshow", {kOddPrm}, {}, 1, "", kMissing, {}},
    {"ShowDeepName", "zoshow", {kDeepPrm}, {{kDeepPrm, kMeshPrm}}, 0, modified(kDeepPrm), "", {{kDeepPrm, kShownPrm}}, kPathLimit},

    // zoshift: "%f" reads far more than 32 bits as floats; an offset that is
    // not finite (nan, inf, beyond the float range) is refused, file untouched.
    {"ShiftEmptyName", "zoshift", {"", "1", "2", "3"}, {}, 1, kNoTrackFile, "", {}},
    {"ShiftEmptyNumber", "zoshift", {"t.fin", "1", "", "3"}, {{"t.fin", kFin}}, 1, kBadVector, "", {{"t.fin", kFin}}},
    {"ShiftNumberBeyond32Bits", "zoshift", {"t.fin", "99999999999999999999", "0", "0"}, {{"t.fin", kFin}}, 0, modified("t.fin"), "", {{"t.fin", movePoints(kFin, kFinPoints, {1e20f, 0, 0})}}},
    {"ShiftNumberBeyondFloatIsRefused", "zoshift", {"t.pan", "0", "0", "1e39"}, {{"t.pan", kPan}}, 1, kBadVector, "", {{"t.pan", kPan}}},
    {"ShiftByInfinityIsRefused", "zoshift", {"t.fan", "inf", "0", "0"}, {{"t.fan", kFan}}, 1, kBadVector, "", {{"t.fan", kFan}}},
    {"ShiftByMinusInfinityIsRefused", "zoshift", {"t.fin", "0", "-Infinity", "0"}, {{"t.fin", kFin}}, 1, kBadVector, "", {{"t.fin", kFin}}},
    {"ShiftByNanIsRefused", "zoshift", {"t.fin", "nan", "0", "0"}, {{"t.fin", kFin}}, 1, kBadVector, "", {{"t.fin", kFin}}},
    {"ShiftByNanInTheLastPlaceIsRefused", "zoshift", {"t.pan", "0", "0", "NaN"}, {{"t.pan", kPan}}, 1, kBadVector, "", {{"t.pan", kPan}}},
    {"ShiftByMinusNanIsRefused", "zoshift", {"t.fan", "0", "-nan", "0"}, {{"t.fan", kFan}}, 1, kBadVector, "", {{"t.fan", kFan}}},
    {"ShiftOddName", "zoshift", {kOddFin, "1", "2", "3"}, {{kOddFin, kFin}}, 0, modified(kOddFin), "", {{kOddFin, movePoints(kFin, kFinPoints, {1, -3, 2})}}},
    {"ShiftOddNameMissing", "zoshift", {kOddPan, "1", "2", "3"}, {}, 1, "", "Cant read file '" + kOddPan + "': No such file or directory\n", {}},
    {"ShiftOddNameOfNoTrackFile", "zoshift", {kOddTxt, "1", "2", "3"}, {{kOddTxt, kFin}}, 1, kNoTrackFile, "", {{kOddTxt, kFin}}},
    {"ShiftDeepName", "zoshift", {kDeepFan, "1", "2", "3"}, {{kDeepFan, kFan}}, 0, modified(kDeepFan), "", {{kDeepFan, movePoints(kFan, kFanPoints, {1, -3, 2})}}, kPathLimit},

    // zostart.
    {"StartEmptyName", "zostart", {""}, {}, 1, kNoFinName, "", {}},
    {"StartHugeNumber", "zostart", {"18446744073709551616"}, {}, 1, kNoFinName, "", {}},
    {"StartOddName", "zostart", {kOddFin}, {{kOddFin, kFin}}, 0, kListing, "", {{kOddFin, kFin}}},
    {"StartOddNameMissing", "zostart", {kOddFin}, {}, 1, "", "Cannot open fin file: No such file or directory\n", {}},
    {"StartModelNameOfConversions", "zostart", {"t.fin"}, {{"t.fin", kPercentFin}}, 0, "  %n%s%d.prm at X 1, Y 2, Z 3\n", "", {{"t.fin", kPercentFin}}},
    {"StartDeepName", "zostart", {kDeepFin}, {{kDeepFin, kFin}}, 0, kListing, "", {{kDeepFin, kFin}}},
    // zocheck: it reads only, so a name of any kind is named back as given.
    {"CheckEmptyName", "zocheck", {""}, {}, 1, ": error: zocheck checks models (.prm, .i-p) and track files (.fin, .pan, .fan), not this kind of file [file-kind]\n" + kCheckedOneError, "", {}},
    {"CheckOddName", "zocheck", {"--track", kOddFin}, {{kOddFin, kFin}}, 1, kOddTrackOut, "", {{kOddFin, kFin}}},
    {"CheckModelNameOfConversions", "zocheck", {"--track", "t.fin", "--models", "%s%n"}, {{"t.fin", kPercentFin}, {"%s%n/%n%s%d.prm", kEmptyPrm}}, 0, kPercentTrackOut, "", {{"t.fin", kPercentFin}, {"%s%n/%n%s%d.prm", kEmptyPrm}}},
    {"CheckDeepName", "zocheck", {kDeepFin}, {{kDeepFin, kFin}}, 0, kDeepTrackOut, "", {{kDeepFin, kFin}}, kPathLimit},
    {"CheckOverlongName", "zocheck", {kOverlongPrm}, {}, 1, kOverlongPrm + ": error: cannot be opened: File name too long [file-read]\n" + kCheckedOneError, "", {}, kTooLongReport},
    {"CheckUnportableNameInJson", "zocheck", {"--json", kUnportablePrm}, {}, 1, kUnportableJson, "", {}, kNotAWindowsName},
};
// clang-format on

class HostileArguments : public ProgramTable {};

// Every row of kCases goes through this one body as a test of its own, so a failing row does not
// keep the others from running. The comparing is left to expectCase, which the other two tables of
// this file use as well: a change there reaches all three.
TEST_P(HostileArguments, Runs) { expectCase(GetParam()); }

// caseName supplies the last part of each test's name, after Arguments/HostileArguments.Runs/.
// GoogleTest accepts only letters, digits and underscores there and wants each name once within an
// instantiation; it stops the whole test program at startup otherwise, not just the row at fault.
// Keep this in mind when a row is copied to make a new one.
INSTANTIATE_TEST_SUITE_P(Arguments, HostileArguments, ::testing::ValuesIn(kCases), caseName);

// Names taken from the files, shown on a terminal: bytes that would retitle
// its window (ESC ]0;...BEL) or clear it (ESC [2J) come out escaped as
// zostart's listing escapes them, in every message that names them. Each run
// ends in a refusal (a folder that is not there, a scene of no placement), so
// that its messages are all it leaves.
const std::string kRetitle = "\x1b]0;owned\x07";
// What kRetitle must look like once printed: ESC becomes a backslash and three octal digits, BEL
// becomes a backslash and the letter a, and the eight printable characters between them stay as
// they are. The 10 bytes of the name thus become 14 characters. The doubled backslashes here stand
// for single ones in the expected output.
const std::string kRetitleShown = "\\033]0;owned\\a";
// A hexadecimal escape in a C++ literal takes in every hexadecimal digit that follows it. Here the
// bracket ends it after 1b; a letter from a to f or a digit in that place would be swallowed into
// the escape. The rows use this string as the start of file names and, in the last terminal row,
// as the name of a folder.
const std::string kClear = "\x1b[2J";
// Only the ESC byte changes, to four characters, so the 4 bytes of kClear are shown as 7. The
// bracket and what follows it are harmless to a terminal without the ESC in front and stay
// readable.
const std::string kClearShown = "\\033[2J";
// No row creates the folder 'gone', and the programs are expected not to create it either, so
// opening the output file fails for want of its folder. This gives the zoscene rows a certain end
// after their warnings: the status is 1 and no picture or scene has to be listed among the files
// afterwards.
const std::string kNoWrite = "Cant write file 'gone/o.glb': No such file or directory\n";
// The reason text for the rows of kTerminalCases. It stands in the field where rows of kCases
// carry kPathLimit, kTooLongReport or kNotAWindowsName, just before the flag that ends each
// terminal row.
const char* const kNoPseudoTerminal = "the Windows programs see no pseudo-terminal";
// A scene of one node, named and meshed as given (JSON text).
std::string oneNodeScene(const std::string& node, const std::string& mesh,
                         const std::string& more = "") {
    // The arguments are pasted between JSON quotes without any escaping, so callers pass JSON
    // escapes in raw literals: a bare ESC byte would make the document invalid JSON, and a quote
    // would end the name early. The quotes around each name belong to the raw literals on both
    // sides of it. The third argument lands after "mesh": 0 inside the node and so has to begin
    // with a comma, as in , "translation": [1e39, 0, 0]. The mesh has no primitives; it is there
    // to carry a name.
    return R"({"asset": {"version": "2.0"}, "meshes": [{"name": ")" + mesh +
           R"(", "primitives": []}], "nodes": [{"name": ")" + node + R"(", "mesh": 0)" + more +
           "}]}";
}

// The files expected afterwards repeat those given, since each run is refused. Track files hold
// the raw control bytes, the glTF files their JSON escapes, which turn into the same bytes when
// parsed. The row with B.prm and b.prm needs a file system that keeps names apart by letter case.
// 1e39 is finite as a double but beyond the largest float, about 3.4e38. In the buffer row, the
// file 'inside' is what brings the folder of that name into being. Neither zoplace row supplies
// t.fin, and none may appear.
const ProgramCase kTerminalCases[] = {
    {"SceneMissingModelOnATerminal",
     "zoscene",
     {"t.fin", "gone/o.glb"},
     {{"t.fin", finBytes({{kRetitle, {1, 2, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}})}},
     1,
     "Warning: no model file '" + kRetitleShown +
         ".prm' in '.'; its 1 placements are drawn as markers.\n",
     kNoWrite,
     {{"t.fin", finBytes({{kRetitle, {1, 2, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}})}},
     kNoPseudoTerminal,
     true},
    {"SceneModelFilesOfOneNameOnATerminal",
     "zoscene",
     {"t.fin", "gone/o.glb"},
     {{"t.fin", finBytes({{kClear + "b", {1, 2, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}})},
      {kClear + "B.prm", kPrm},
      {kClear + "b.prm", kPrm}},
     1,
     "Warning: model files '" + kClearShown + "B.prm' and '" + kClearShown +
         "b.prm' in '.' differ only in letter case; '" + kClearShown + "b.prm' is used.\n",
     kNoWrite,
     {{"t.fin", finBytes({{kClear + "b", {1, 2, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}})},
      {kClear + "B.prm", kPrm},
      {kClear + "b.prm", kPrm}},
     kNoPseudoTerminal,
     true},
    {"PlaceNodeOfNoModelOnATerminal",
     "zoplace",
     {"s.gltf", "t.fin"},
     {{"s.gltf", oneNodeScene(R"(\u001b]0;owned\u0007)", "box")}},
     1,
     "Warning: node '" + kRetitleShown +
         "' places no model of the track; it is left out.\n"
         "Error: Scene 's.gltf' holds no placement node.\n",
     "",
     {{"s.gltf", oneNodeScene(R"(\u001b]0;owned\u0007)", "box")}},
     kNoPseudoTerminal,
     true},
    {"PlaceNodeBeyondAPlacementOnATerminal",
     "zoplace",
     {"s.gltf", "t.fin"},
     {{"s.gltf",
       oneNodeScene(R"(\u001b[2Jbox #1)", R"(\u001b[2Jbox)", R"(, "translation": [1e39, 0, 0])")}},
     1,
     "Error: node '" + kClearShown + "box #1' lies beyond what a placement holds.\n",
     "",
     {{"s.gltf",
       oneNodeScene(R"(\u001b[2Jbox #1)", R"(\u001b[2Jbox)", R"(, "translation": [1e39, 0, 0])")}},
     kNoPseudoTerminal,
     true},
    {"ImportBufferOfAFolderOnATerminal",
     "zoimport",
     {"m.gltf", "o.prm"},
     {{"m.gltf", R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": 4, "uri": ")" +
                     std::string(R"(\u001b[2J)") + R"("}]})"},
      {kClear + "/inside", "x"}},
     1,
     "Error: File 'm.gltf' names the buffer '" + kClearShown +
         "', which is a folder, not a regular file.\n",
     "",
     {{"m.gltf", R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": 4, "uri": ")" +
                     std::string(R"(\u001b[2J)") + R"("}]})"},
      {kClear + "/inside", "x"}},
     kNoPseudoTerminal,
     true},
};

// A class of its own gives these rows a suite of their own. GoogleTest runs each TEST_P of a
// fixture with every instantiation of that fixture, so rows added under HostileArguments would mix
// with its table, and a second test called Runs on that fixture would clash with the first.
class NamesOnATerminal : public ProgramTable {};

// The body is the same as for the plain rows. What sets these runs apart comes from the row
// itself, through the flag at its end, so a row copied here from kCases without that flag would
// not be run like its neighbours.
TEST_P(NamesOnATerminal, Runs) { expectCase(GetParam()); }

// The rows are told apart by caseName here too, so names have to be unique within this table,
// while a name already used in kCases does no harm: the prefix and the suite differ.
INSTANTIATE_TEST_SUITE_P(FromFiles, NamesOnATerminal, ::testing::ValuesIn(kTerminalCases),
                         caseName);

// A track of more model names without a file than a reader takes in: the
// first are named, the rest counted in one line.
std::string manyMissingNames() {
    // The order of the records matters, because manyMissingWarnings expects the names in the order
    // in which they are added here.
    std::vector<PlacementSpec> records;
    // Twenty-five different names, m0 to m24, five more than the 20 that are listed one by one.
    // The bound belongs together with the figures in manyMissingWarnings: one more name here makes
    // the last line there speak of 6 names and 7 placements.
    for (int i = 0; i < 25; ++i) {
        std::string name = "m";
        name += std::to_string(i);
        // Each placement sits at the origin with the identity as its rotation. The positions may
        // coincide, since the warnings expected from this track speak only of names and of how
        // many placements use them.
        records.push_back({name, {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}});
    }
    // A second placement of m24, the last name, makes 26 records of 25 names. It falls among the
    // names that are only counted, so that the closing line has two different numbers, 5 names and
    // 6 placements. Without it both would be 5, and a program that printed one in place of the
    // other would pass.
    records.push_back({"m24", {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}});
    // The function builds the same bytes on every call. The table relies on this, as it calls it
    // once for the file to write and once for the file expected afterwards.
    return finBytes(records);
}
// The full text expected for the track of manyMissingNames: 20 lines that each name a model, then
// one line for the remainder. The figures are written out rather than worked out from the records,
// so a change to the track has to be carried over here by hand.
std::string manyMissingWarnings() {
    std::string out;
    // The names run m0, m1, m2 and so on to m19, as they first occur in the track. Sorted as text,
    // m10 would come right after m1, so these lines also hold the program to the order of the
    // track.
    for (int i = 0; i < 20; ++i) {
        out += "Warning: no model file 'm";
        out += std::to_string(i);
        // Each of m0 to m19 occurs in a single record, hence the count of 1 in every line. A
        // repeated record for one of them would change that line and not the closing one.
        out += ".prm' in '.'; its 1 placements are drawn as markers.\n";
    }
    // The remainder is m20 to m24: 25 names less the 20 listed leave 5, and their placements are 4
    // single ones and the 2 of m24, which makes 6. The pieces of the literal join into one line
    // with a single newline at its end.
    return out +
           "Warning: no model file for 5 more names in '.'; their 6 placements are drawn as "
           "markers.\n";
}

// The run gets through all its warnings before it fails on the output folder, so the expected text
// is complete although the status is 1. The row ends after its files: the names are plain letters
// and digits with nothing to escape, so it needs neither the terminal flag nor the reason text
// that goes with it.
const ProgramCase kFileCases[] = {
    {"SceneManyMissingModels",
     "zoscene",
     {"t.fin", "gone/o.glb"},
     {{"t.fin", manyMissingNames()}},
     1,
     manyMissingWarnings(),
     kNoWrite,
     {{"t.fin", manyMissingNames()}}},
};

// A suite for cases where the content of a file is the hostile part while the command line is
// ordinary. It is kept apart from NamesOnATerminal because its row sets no terminal flag.
class HostileFiles : public ProgramTable {};

// As in the other two suites, the row holds everything that differs and expectCase does the
// checking. A further file of hostile content needs only a row in kFileCases.
TEST_P(HostileFiles, Runs) { expectCase(GetParam()); }

// A table of one row is instantiated like the larger ones, so a second row becomes a test without
// any change here.
INSTANTIATE_TEST_SUITE_P(Files, HostileFiles, ::testing::ValuesIn(kFileCases), caseName);

// zomotto takes no arguments and ignores any it is given: hostile ones change
// nothing of what it prints, and it touches no file.
TEST(IgnoredArguments, MottoPrintsOneSloganWhateverItIsGiven) {
    // A folder for this run alone, so that whatever is found in it afterwards was left by the
    // program. The test puts nothing into it, not even a file for the names that are passed below.
    ScratchDir dir;
    // This is no row of a table because a row needs one fixed output, while here any slogan of the
    // list will do. The arguments take one of each kind used above: an empty one, a long nested
    // path, printf conversions, an odd file name, a number beyond 64 bits, and nan and -inf, the
    // last of which starts with a dash as an option would.
    const RunResult r =
        runTool("zomotto", {"", kDeepPrm, "%s%n%d", kOddPrm, "99999999999999999999", "nan", "-inf"},
                dir.path());
    // The checks from here on are EXPECT, not ASSERT, so one failing does not hide the others: a
    // wrong status is reported together with the output and the folder's listing.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The slogan is looked up in the list and its index has to lie below the number of listed
    // slogans, so the test accepts whichever one was printed. The output is added to the failure
    // message because the index alone would not tell what the program wrote.
    EXPECT_LT(listedSloganOf(r.out), kListedSloganCount) << r.out;
    // The folder is listed only after the run has ended, so this covers anything created at any
    // point and left behind, including files under the two names that were passed as arguments.
    EXPECT_EQ(listFolder(dir.path()), "");
}

}  // namespace
