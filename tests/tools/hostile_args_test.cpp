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
};
// clang-format on

class HostileArguments : public ProgramTable {};

TEST_P(HostileArguments, Runs) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Arguments, HostileArguments, ::testing::ValuesIn(kCases), caseName);

// zomotto takes no arguments and ignores any it is given: hostile ones change
// nothing of what it prints, and it touches no file.
TEST(IgnoredArguments, MottoPrintsOneSloganWhateverItIsGiven) {
    ScratchDir dir;
    const RunResult r =
        runTool("zomotto", {"", kDeepPrm, "%s%n%d", kOddPrm, "99999999999999999999", "nan", "-inf"},
                dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_LT(listedSloganOf(r.out), kListedSloganCount) << r.out;
    EXPECT_EQ(listFolder(dir.path()), "");
}

}  // namespace
