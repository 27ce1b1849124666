// Program-level tests of the programs that write a file, under the faults a
// save can meet: a full disk, a read-only filesystem, a target that is a
// symbolic link, a read-only target or folder, a directory in the target's
// place, a missing folder, a path longer than the system takes. Whatever
// happens the original stays whole, a failure is reported once with status 1,
// and no temporary file (".zo" and six characters, beside the target) is left
// behind, not even by Ctrl-C or a kill while the new content is written. A
// target that is a device or a named pipe is written in place and stays what
// it was. The programs that write no file (zocount, zostart, zomotto,
// zocheck) have no rows here.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filesystem_faults.h"
#include "largest_mesh.h"
#include "mesh_bytes.h"
#include "scratch.h"
#include "tool_runner.h"
#include "track_bytes.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// The environment of a program that stops itself (see stop_at_rename.cpp) as
// `stop` says: the preloaded library, and the sanitizer told that it comes
// first.
Environment stopping(Environment stop) {
    std::string sanitizer = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    sanitizer += ":verify_asan_link_order=0";
    stop.insert(stop.begin(), {{"LD_PRELOAD", ZO_STOP_AT_RENAME}, {"ASAN_OPTIONS", sanitizer}});
    return stop;
}

// How a program that changes its file in place reports a file it cannot
// read: the mesh reader names no file, the track readers do.
enum class Reader { Mesh, Track };

// The faults a failed save is tested under, each by one test below.
enum class Fault {
    FullDisk,
    ReadOnlyFilesystem,
    ReadOnlyTarget,
    ReadOnlyFolder,
    DirectoryInTheTargetsPlace,
    MissingFolder,
    PathBeyondTheSystemLimit,
};

// One program that writes, with a run that succeeds when nothing goes wrong.
// In `args`, "{in}" stands for the input's path and "{out}" for the target's.
struct Writer {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::string inputName;
    std::string input;
    // The file the run writes: the input's own name for a program that
    // changes its file in place.
    std::string targetName;
    Reader reader = Reader::Mesh;
    // What differs under wine: the faults that the row's Windows program
    // reports with another message than its Linux build, with that message.
    // Everything else the test checks holds there as well.
    std::vector<std::pair<Fault, std::string>> underWine = {};
    // The files a successful run writes beside the target, in the same
    // transaction (a .gltf's buffer); a failed one leaves none of them.
    std::set<std::string> besideTarget = {};
    // The target's content before the run, where the program reads it (the
    // base that zoplace writes on); empty: a text no program reads.
    std::string oldTarget = {};
    // The program reads its target before it writes it (zoplace's base): a
    // device or a pipe there holds none, as an empty placement file would.
    bool readsTarget = false;
    // Files beside the input that the run reads or writes with the target in
    // one save (zoplace's scene, its .fin, .pan and .fan and its list of
    // records), with their bytes before the run: a failed run leaves every
    // one of them as it was, whichever of the files met the fault.
    std::map<std::string, std::string> others = {};

    bool inPlace() const { return targetName == inputName; }
    // The reader's report on `path`, with the system's `reason`.
    std::string readFailure(const std::string& path, const std::string& reason) const {
        return reader == Reader::Mesh ? "Cant read file: " + reason + "\n"
                                      : "Cant read file '" + path + "': " + reason + "\n";
    }
};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

std::vector<PolygonSpec> twoPolygons() {
    std::vector<PolygonSpec> p = quadAndSolidTriangle();
    p[0].extraValue = 9;
    p[0].surfaceType = 4;
    return p;
}

const std::string kPrm = prmBytes(twoPolygons(), 4);
const std::string kIp = ipBytes(twoPolygons(), 4);
const std::string kFin =
    finBytes({{"tree", {1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {"startpos", {-4, 0.5f, 8}}});
const std::string kPan =
    nodeHeaderBytes(2, "headerrest") + posNodeBytes({1, 2, 3}, 1) + posNodeBytes({4, 5, 6}, 2);
const std::string kFan = nodeHeaderBytes(1, "0123456789") + aiNodeBytes({1, 2, 3}, {4, 5, 6}, 1);

// A model of finite numbers, which zoexport takes, and a glTF model of one
// triangle, its positions (0, 0, 0), (1, 0, 0), (0, 1, 0) in a data URI.
std::string exportableBytes() {
    std::string out = kPrm.substr(0, 4 + 2 * 60);
    return out + std::string(4 * 24, '\0');
}
const std::string kGltf =
    R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 0}],)"
    R"( "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],)"
    R"( "buffers": [{"byteLength": 36, "uri": "data:application/octet-stream;base64,)"
    R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],)"
    R"( "bufferViews": [{"buffer": 0, "byteLength": 36}],)"
    R"( "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}]})";
// A track of no placements: zoscene's scene of it needs no model file, and
// its runs warn of none.
const std::string kEmptyFin = finBytes({});
// A scene whose one placement moved from (1, 2, 3) to (5, 0, 0).
const std::string kPlacedScene =
    R"({"asset": {"version": "2.0"}, "meshes": [{"name": "box", "primitives": []}],)"
    R"( "nodes": [{"name": "box #1", "mesh": 0, "translation": [5, 0, 0]}]})";
// A scene of placements and nodes, each moved from where kBoxFin, kPan and
// kFan hold it (a glTF node's y is the game's -y, its z the game's -z).
const std::string kNodesScene =
    R"({"asset": {"version": "2.0"}, "meshes": [{"name": "box", "primitives": []}],)"
    R"( "nodes": [{"name": "box #1", "mesh": 0, "translation": [5, 0, 0]},)"
    R"( {"name": "pos node #1", "translation": [7, -2, -3]},)"
    R"( {"name": "pos node #2", "translation": [4, -5, -6]},)"
    R"( {"name": "ai node #1 first", "translation": [1, -2, -3]},)"
    R"( {"name": "ai node #1 second", "translation": [4, -5, -9]}]})";
const std::string kBoxFin = finBytes({{"box", {1, 2, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}});
// The list of records a run of the add-on wrote before.
const std::string kOldRecords = "{\"nodes\": []}\n";

// A track of about 43 kB: on a full disk, the file has room but its new copy
// runs out of it part of the way.
std::string manyPlacements() {
    std::vector<PlacementSpec> records(600);
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].position = {static_cast<float>(i), 0, 0};
    return finBytes(records);
}

// One row per program that writes a file, and one per kind of track file.
const Writer kWriters[] = {
    {"Expand", "zoexpand", {"{in}", "{out}"}, "car.prm", kPrm, "out.i-p"},
    {"Compact", "zocompact", {"{in}", "{out}"}, "car.i-p", kIp, "out.prm"},
    {"Export", "zoexport", {"{in}", "{out}"}, "car.prm", exportableBytes(), "out.glb"},
    {"ExportText",
     "zoexport",
     {"{in}", "{out}"},
     "car.prm",
     exportableBytes(),
     "out.gltf",
     Reader::Mesh,
     {},
     {"out.bin"}},
    {"Import", "zoimport", {"{in}", "{out}"}, "car.gltf", kGltf, "out.i-p"},
    {"Scene", "zoscene", {"{in}", "{out}"}, "t.fin", kEmptyFin, "out.glb", Reader::Track},
    {"SceneText", "zoscene", {"{in}", "{out}"}, "t.fin", kEmptyFin, "out.gltf", Reader::Track},
    {"SceneMap", "zoscene", {"{in}", "{out}"}, "t.fin", kEmptyFin, "out.svg", Reader::Track},
    {"Place",
     "zoplace",
     {"{in}", "{out}"},
     "s.gltf",
     kPlacedScene,
     "out.fin",
     Reader::Track,
     {},
     {},
     kBoxFin,
     true},
    // zoplace's track files are one save: a fault on the .fin, the .pan or the
    // .fan leaves all of them, and the list of records, as they were.
    {"PlaceWithNodeFiles",
     "zoplace",
     {"{in}", "{out}", "--pos-nodes", "t.pan", "--ai-nodes", "t.fan"},
     "s.gltf",
     kNodesScene,
     "out.fin",
     Reader::Track,
     {},
     {},
     kBoxFin,
     true,
     {{"t.pan", kPan}, {"t.fan", kFan}}},
    {"PlacePosNodes",
     "zoplace",
     {"s.gltf", "t.fin", "--pos-nodes", "{in}", "--ai-nodes", "t.fan", "--node-records", "r.json"},
     "t.pan",
     kPan,
     "t.pan",
     Reader::Track,
     {},
     {},
     {},
     false,
     {{"s.gltf", kNodesScene}, {"t.fin", kBoxFin}, {"t.fan", kFan}, {"r.json", kOldRecords}}},
    {"PlaceAiNodes",
     "zoplace",
     {"s.gltf", "t.fin", "--pos-nodes", "t.pan", "--ai-nodes", "{in}"},
     "t.fan",
     kFan,
     "t.fan",
     Reader::Track,
     {},
     {},
     {},
     false,
     {{"s.gltf", kNodesScene}, {"t.fin", kBoxFin}, {"t.pan", kPan}}},
    {"Skin", "zoskin", {"{in}", "d:*:*=e:*:*rot"}, "m.prm", kPrm, "m.prm"},
    {"Layout", "zolayout", {"{in}", "{out}", "d:*:*=e:*:*rot"}, "m.prm", kPrm, "out.svg"},
    {"Patch", "zopatch", {"{in}", "1", "2"}, "m.i-p", kIp, "m.i-p"},
    {"Tint", "zotint", {"{in}", "y", "200", "100", "50"}, "m.prm", kPrm, "m.prm"},
    {"Fade", "zofade", {"{in}", "128"}, "m.i-p", kIp, "m.i-p"},
    {"Ground", "zoground", {"{in}", "7"}, "m.i-p", kIp, "m.i-p"},
    {"Show", "zoshow", {"{in}"}, "m.prm", kPrm, "m.prm"},
    {"ShiftPlacements", "zoshift", {"{in}", "1", "2", "3"}, "t.fin", kFin, "t.fin", Reader::Track},
    {"ShiftPosNodes", "zoshift", {"{in}", "1", "2", "3"}, "t.pan", kPan, "t.pan", Reader::Track},
    {"ShiftAiNodes", "zoshift", {"{in}", "1", "2", "3"}, "t.fan", kFan, "t.fan", Reader::Track},
    // A disk that fills part of the way through the save reaches the Windows
    // program as a failed write the runtime reports as an invalid argument.
    {"ShiftManyPlacements",
     "zoshift",
     {"{in}", "1", "2", "3"},
     "big.fin",
     manyPlacements(),
     "big.fin",
     Reader::Track,
     {{Fault::FullDisk, "Cant write file 'out/big.fin': Invalid argument\n"}}},
};

const std::string kOldTarget = "the target's old content";

// The system's word for a write to a read-only filesystem: Linux's own; the
// Windows programs are refused the write as they are for a read-only file.
const std::string kReadOnlyMedium =
    toolsRunUnderPrefix() ? "Permission denied" : "Read-only file system";

class WriterFaults : public ::testing::TestWithParam<Writer> {
protected:
    const Writer& writer() const { return GetParam(); }

    // The target inside `folder`, as the program is given it.
    std::string target(const std::string& folder) const {
        return folder + "/" + writer().targetName;
    }
    // What the target holds before the run.
    std::string original() const { return writer().inPlace() ? writer().input : oldContent(); }
    std::string oldContent() const {
        return writer().oldTarget.empty() ? kOldTarget : writer().oldTarget;
    }

    // Writes into `base` the input (unless the program changes it in place)
    // and the other files the run takes.
    void writeInputs(const fs::path& base) const {
        if (!writer().inPlace()) writeBytes(base / writer().inputName, writer().input);
        for (const auto& [name, bytes] : writer().others) writeBytes(base / name, bytes);
    }
    // The names writeInputs() writes into the top folder.
    std::set<std::string> inputNames() const {
        std::set<std::string> names;
        if (!writer().inPlace()) names.insert(writer().inputName);
        for (const auto& [name, bytes] : writer().others) names.insert(name);
        return names;
    }

    // Writes the inputs into `base` (the input beside the target when the
    // program changes it in place) and the target's old content into
    // `base`/`folder`, which must exist.
    void prepare(const fs::path& base, const std::string& folder) const {
        writeInputs(base);
        writeBytes(base / target(folder), original());
    }

    // `environment`, when given, is set for the program, which then runs
    // without memcheck (a program stopped by a signal frees nothing).
    RunResult run(const fs::path& base, const std::string& folder, bool unprivileged = false,
                  const Environment& environment = {}) const {
        std::vector<std::string> args;
        for (const auto& arg : writer().args) {
            if (arg == "{out}") {
                args.push_back(target(folder));
            } else if (arg == "{in}") {
                args.push_back(writer().inPlace() ? target(folder) : writer().inputName);
            } else {
                args.push_back(arg);
            }
        }
        RunOptions options;
        options.cwd = base;
        options.unprivileged = unprivileged;
        if (!environment.empty()) {
            options.environment = environment;
            options.memcheck = false;
        }
        return runTool(writer().program, args, options);
    }

    // What every failed run must show: status 1, nothing on standard
    // output, the one report, the input whole beside a `folder` that
    // holds `entries` (when it exists).
    void expectFailure(const RunResult& r, const std::string& err, const std::string& folder,
                       const std::set<std::string>& entries) const {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, err);
        expectInputAndFolderKept(folder, entries);
    }

    // Under wine the row's own message for `fault`, where it has one, takes
    // the place of `err`.
    void expectFailure(Fault fault, const RunResult& r, const std::string& err,
                       const std::string& folder, const std::set<std::string>& entries) const {
        std::string report = err;
        for (const auto& [differing, message] : writer().underWine) {
            if (differing == fault && toolsRunUnderPrefix()) report = message;
        }
        expectFailure(r, report, folder, entries);
    }

    // The input whole beside a `folder` that holds `entries` (when it
    // exists), and nothing else.
    void expectInputAndFolderKept(const std::string& folder,
                                  const std::set<std::string>& entries) const {
        std::set<std::string> top = inputNames();
        if (!writer().inPlace()) {
            EXPECT_EQ(readBytes(dir_.path() / writer().inputName), writer().input);
        }
        for (const auto& [name, bytes] : writer().others)
            EXPECT_EQ(readBytes(dir_.path() / name), bytes) << name << " was changed";
        // A folder whose path is too long for the system does not exist.
        std::error_code tooLong;
        if (fs::exists(dir_.path() / folder, tooLong)) {
            top.insert(fs::path(folder).begin()->string());
            EXPECT_EQ(listFolder(dir_.path() / folder), listingOf(entries))
                << "stray files beside the target";
        }
        EXPECT_EQ(listFolder(dir_.path()), listingOf(top));
    }

    // The run on a plain target in a folder of its own, whose target held
    // `content` (the input itself for a program that changes it in place):
    // what a run on any other kind of target is compared with. The bytes it
    // left in the target are stored in `bytes`.
    RunResult plainRun(const std::string& content, std::string& bytes) const {
        ScratchDir plain;
        fs::create_directory(plain.path() / "out");
        writeInputs(plain.path());
        writeBytes(plain.path() / target("out"), content);
        const RunResult r = run(plain.path(), "out");
        bytes = readBytes(plain.path() / target("out"));
        return r;
    }

    // Puts in out/ the target as a link to `device`, which lies beside it.
    // Empty when done; else why it could not be.
    std::optional<std::string> linkToDevice(const Device& device) const {
        fs::create_directory(dir_.path() / "out");
        writeInputs(dir_.path());
        if (auto why = makeDevice(dir_.path() / "out" / device.name, device)) return why;
        fs::create_symlink(device.name, dir_.path() / target("out"));
        return std::nullopt;
    }

    // The link and its device as they were, and nothing else beside them
    // but the files a run that `succeeded` writes beside its target.
    void expectLinkToDevice(const Device& device, bool succeeded) const {
        ASSERT_TRUE(fs::is_symlink(dir_.path() / target("out"))) << "the link was replaced";
        EXPECT_EQ(fs::read_symlink(dir_.path() / target("out")), device.name);
        EXPECT_TRUE(isDevice(dir_.path() / "out" / device.name, device))
            << "the device was replaced";
        std::set<std::string> names = succeeded ? writer().besideTarget : std::set<std::string>{};
        names.insert({device.name, writer().targetName});
        EXPECT_EQ(listFolder(dir_.path() / "out"), listingOf(names));
    }

    ScratchDir dir_;
};

// A program that changes its file in place first reads the device: zeros,
// an empty model or track file, which the same run on a file of zeros shows.
// The new content goes into the device, not into a file in its place.
TEST_P(WriterFaults, LinkToADeviceIsWrittenInPlace) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "Linux device nodes; not under a command prefix";
    if (auto why = linkToDevice(kZeroDevice)) GTEST_SKIP() << *why;
    std::string bytes;
    const RunResult expected = plainRun(
        writer().inPlace() || writer().readsTarget ? std::string(64, '\0') : oldContent(), bytes);

    const RunResult r = run(dir_.path(), "out");
    EXPECT_EQ(r.status, expected.status);
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(r.err, expected.err);
    expectLinkToDevice(kZeroDevice, r.status == 0);
}

// A device that refuses the write fails the save with the system's reason.
// (zopatch refuses the empty model it reads before it saves.)
TEST_P(WriterFaults, WriteErrorOnADeviceIsReported) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "Linux device nodes; not under a command prefix";
    if (auto why = linkToDevice(kFullDevice)) GTEST_SKIP() << *why;
    std::string bytes;
    const RunResult plain =
        plainRun(writer().inPlace() ? std::string(64, '\0') : oldContent(), bytes);

    const RunResult r = run(dir_.path(), "out");
    EXPECT_EQ(r.status, 1);
    if (plain.status == 0) {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Cant write file '" + target("out") + "': No space left on device\n");
    } else {
        EXPECT_EQ(r.out, plain.out);
        EXPECT_EQ(r.err, plain.err);
    }
    expectLinkToDevice(kFullDevice, false);
}

// The reader of a named pipe gets exactly what the file would hold; a
// program that changes its file in place reads its input from the same pipe
// first.
TEST_P(WriterFaults, NamedPipesReaderGetsTheBytes) {
    if (toolsRunUnderPrefix()) {
        GTEST_SKIP() << "a named pipe in a folder is Linux's; not under a command prefix";
    }
    std::string expectedBytes;
    const RunResult expected =
        plainRun(writer().readsTarget ? std::string(64, '\0') : original(), expectedBytes);
    ASSERT_EQ(expected.status, 0) << expected.out << expected.err;

    fs::create_directory(dir_.path() / "out");
    writeInputs(dir_.path());
    ASSERT_EQ(::mkfifo((dir_.path() / target("out")).c_str(), 0644), 0) << std::strerror(errno);
    PipePeer peer(dir_.path() / target("out"),
                  writer().inPlace() ? std::optional<std::string>(writer().input) : std::nullopt);
    const RunResult r = run(dir_.path(), "out");
    const std::optional<std::string> received = peer.received();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(r.err, expected.err);
    ASSERT_TRUE(received) << "the program did not write the pipe and close it in time";
    EXPECT_EQ(*received, expectedBytes);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir_.path() / target("out"))))
        << "the pipe was replaced";
    std::set<std::string> names = writer().besideTarget;
    names.insert(writer().targetName);
    EXPECT_EQ(listFolder(dir_.path() / "out"), listingOf(names));
}

// Windows names its devices: a target called NUL (here "nul.<extension>",
// which wine, like Windows 10 and before, takes for NUL) is the null device;
// the save writes to it and no file of that name appears.
TEST_P(WriterFaults, WindowsDeviceNameIsWrittenInPlace) {
    if (!toolsRunUnderPrefix()) GTEST_SKIP() << "Windows device names; only under wine";
    if (writer().inPlace()) GTEST_SKIP() << "the null device reads as an empty file";
    writeInputs(dir_.path());
    const std::string name = "nul" + fs::path(writer().targetName).extension().string();
    std::vector<std::string> args = writer().args;
    for (auto& arg : args) {
        if (arg == "{in}") arg = writer().inputName;
        if (arg == "{out}") arg = name;
    }
    std::string bytes;
    const RunResult plain =
        plainRun(writer().readsTarget ? std::string(64, '\0') : oldContent(), bytes);
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    std::string expectedOut = plain.out;
    const auto at = expectedOut.find(target("out"));
    ASSERT_NE(at, std::string::npos) << expectedOut;
    expectedOut.replace(at, target("out").size(), name);

    const RunResult r = runTool(writer().program, args, dir_.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expectedOut);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(listFolder(dir_.path()), listingOf(inputNames()));
}

// The Windows programs see the same mount through wine, and the system's
// report of a full disk reaches them as the same error, unless the row's
// `underWine` column says otherwise.
TEST_P(WriterFaults, FullDiskKeepsTheOriginal) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    const SmallFilesystem small(dir_.path() / "out");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    prepare(dir_.path(), "out");
    leaveLessRoomThan(dir_.path() / "out" / "filler", original().size());

    const RunResult r = run(dir_.path(), "out");
    expectFailure(Fault::FullDisk, r,
                  "Cant write file '" + target("out") + "': No space left on device\n", "out",
                  {"filler", writer().targetName});
    EXPECT_EQ(readBytes(dir_.path() / target("out")), original());
}

// Even the superuser, who may write any file elsewhere, may not change a
// read-only filesystem.
TEST_P(WriterFaults, ReadOnlyFilesystemKeepsTheOriginal) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    const SmallFilesystem small(dir_.path() / "out");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    prepare(dir_.path(), "out");
    ASSERT_TRUE(small.makeReadOnly());

    const RunResult r = run(dir_.path(), "out");
    expectFailure(Fault::ReadOnlyFilesystem, r,
                  "Cant write file '" + target("out") + "': " + kReadOnlyMedium + "\n", "out",
                  {writer().targetName});
    EXPECT_EQ(readBytes(dir_.path() / target("out")), original());
}

// Ctrl-C or a kill while the new content is being written: the program ends
// as the signal ends it, the target keeps its old content, and the temporary
// file is gone.
TEST_P(WriterFaults, StopWhileWritingLeavesNoTemporaryFile) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "a preloaded library stops Linux programs only";
    for (const char* signal : {"INT", "TERM"}) {
        const ScratchDir dir;
        fs::create_directory(dir.path() / "out");
        prepare(dir.path(), "out");
        const RunResult r = run(dir.path(), "out", false,
                                stopping({{"ZO_STOP_AT_WRITE", "1"}, {"ZO_STOP_SIGNAL", signal}}));
        EXPECT_EQ(r.status, -1) << "SIG" << signal << " did not stop the program";
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(readBytes(dir.path() / target("out")), original()) << "SIG" << signal;
        std::set<std::string> top = inputNames();
        top.insert("out");
        EXPECT_EQ(listFolder(dir.path()), listingOf(top));
        for (const auto& [name, bytes] : writer().others)
            EXPECT_EQ(readBytes(dir.path() / name), bytes) << "SIG" << signal << ": " << name;
        EXPECT_EQ(listFolder(dir.path() / "out"), listingOf({writer().targetName}))
            << "SIG" << signal << " left a temporary file";
    }
}

// Under wine the Windows programs meet the link as Linux made it, and replace
// the file it points to as they do a link of their own system.
TEST_P(WriterFaults, SymbolicLinkIsKeptAndItsFileReplaced) {
    // The same run on a plain file tells what the linked file must become.
    ScratchDir plain;
    fs::create_directory(plain.path() / "out");
    prepare(plain.path(), "out");
    const RunResult expected = run(plain.path(), "out");
    ASSERT_EQ(expected.status, 0) << expected.out << expected.err;
    const std::string expectedBytes = readBytes(plain.path() / target("out"));
    ASSERT_NE(expectedBytes, original()) << "the run changes nothing to compare";

    fs::create_directories(dir_.path() / "out" / "data");
    prepare(dir_.path(), "out/data");
    fs::create_symlink("data/" + writer().targetName, dir_.path() / target("out"));
    const RunResult r = run(dir_.path(), "out");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(r.err, expected.err);
    ASSERT_TRUE(fs::is_symlink(dir_.path() / target("out"))) << "the link was replaced by a file";
    EXPECT_EQ(fs::read_symlink(dir_.path() / target("out")), "data/" + writer().targetName);
    EXPECT_EQ(readBytes(dir_.path() / target("out/data")), expectedBytes);
    std::set<std::string> names = writer().besideTarget;
    names.insert({"data", writer().targetName});
    EXPECT_EQ(listFolder(dir_.path() / "out"), listingOf(names));
    EXPECT_EQ(listFolder(dir_.path() / "out" / "data"), listingOf({writer().targetName}));
    for (const auto& [name, bytes] : writer().others)
        EXPECT_EQ(readBytes(dir_.path() / name), readBytes(plain.path() / name)) << name;
}

TEST_P(WriterFaults, ReadOnlyTargetIsKept) {
    // Under a prefix the Windows programs meet the file's read-only
    // attribute, which refuses a write to every user; they run as the
    // current user, to whom the prefix belongs. Elsewhere the program runs as
    // a user the permission bits bind.
    std::optional<UserIds> user;
    if (!toolsRunUnderPrefix()) {
        user = unprivilegedUser();
        if (!user) GTEST_SKIP() << "running as root with no user 'nobody' to run the program as";
    }
    fs::create_directory(dir_.path() / "out");
    prepare(dir_.path(), "out");
    fs::permissions(dir_.path() / target("out"), fs::perms(0444));
    if (user) handOver(dir_.path(), *user);

    const RunResult r = run(dir_.path(), "out", user.has_value());
    expectFailure(Fault::ReadOnlyTarget, r,
                  "Cant write file '" + target("out") + "': Permission denied\n", "out",
                  {writer().targetName});
    EXPECT_EQ(readBytes(dir_.path() / target("out")), original());
    EXPECT_EQ(fs::status(dir_.path() / target("out")).permissions(), fs::perms(0444));
}

TEST_P(WriterFaults, ReadOnlyFolderKeepsTheTarget) {
    if (toolsRunUnderPrefix()) {
        GTEST_SKIP() << "a folder's permission bits do not bind Windows programs; not under a "
                        "command prefix";
    }
    const auto user = unprivilegedUser();
    if (!user) GTEST_SKIP() << "running as root with no user 'nobody' to run the program as";
    fs::create_directory(dir_.path() / "out");
    prepare(dir_.path(), "out");
    fs::permissions(dir_.path() / "out", fs::perms(0555));
    handOver(dir_.path(), *user);

    const RunResult r = run(dir_.path(), "out", true);
    expectFailure(Fault::ReadOnlyFolder, r,
                  "Cant write file '" + target("out") + "': Permission denied\n", "out",
                  {writer().targetName});
    EXPECT_EQ(readBytes(dir_.path() / target("out")), original());
}

TEST_P(WriterFaults, DirectoryInTheTargetsPlaceIsKept) {
    fs::create_directories(dir_.path() / target("out"));
    writeBytes(dir_.path() / target("out") / "inside", "kept");
    writeInputs(dir_.path());

    const RunResult r = run(dir_.path(), "out");
    // A program that changes its file in place meets the directory when it
    // reads: Linux opens it and refuses the read, Windows refuses to open a
    // folder as a file.
    std::string err = "Cant write file '" + target("out") + "': Is a directory\n";
    if (writer().inPlace()) {
        err = toolsRunUnderPrefix() ? writer().readFailure(target("out"), "Permission denied")
                                    : "Error while read '" + target("out") + "': Is a directory\n";
    }
    expectFailure(Fault::DirectoryInTheTargetsPlace, r, err, "out", {writer().targetName});
    EXPECT_EQ(listFolder(dir_.path() / target("out")), "inside\n");
    EXPECT_EQ(readBytes(dir_.path() / target("out") / "inside"), "kept");
}

// A target whose link leads to a link back to it: the loop stays, and the
// save is refused with the system's reason, as one through a missing folder.
TEST_P(WriterFaults, SymbolicLinkLoopIsRefused) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "symbolic links are Linux's; not under a prefix";
    fs::create_directory(dir_.path() / "out");
    writeInputs(dir_.path());
    fs::create_symlink("other", dir_.path() / target("out"));
    fs::create_symlink(writer().targetName, dir_.path() / "out" / "other");

    const RunResult r = run(dir_.path(), "out");
    const std::string reason = "Too many levels of symbolic links";
    const std::string err = writer().inPlace() || writer().readsTarget
                                ? writer().readFailure(target("out"), reason)
                                : "Cant write file '" + target("out") + "': " + reason + "\n";
    expectFailure(r, err, "out", {writer().targetName, "other"});
    EXPECT_EQ(fs::read_symlink(dir_.path() / target("out")), "other");
    EXPECT_EQ(fs::read_symlink(dir_.path() / "out" / "other"), writer().targetName);
}

TEST_P(WriterFaults, MissingFolderIsReported) {
    writeInputs(dir_.path());
    const RunResult r = run(dir_.path(), "missing");
    const std::string err =
        writer().inPlace()
            ? writer().readFailure(target("missing"), "No such file or directory")
            : "Cant write file '" + target("missing") + "': No such file or directory\n";
    expectFailure(Fault::MissingFolder, r, err, "missing", {});
}

// Linux takes at most 4096 bytes in a path, Windows (without long paths) 260
// characters. On Linux nothing of such a path can be made, so a program that
// changes its file in place already fails to read it; under wine the file
// can be made and read, and its save must fail as a whole.
TEST_P(WriterFaults, PathBeyondTheSystemLimitLeavesNothingBehind) {
    const bool windows = toolsRunUnderPrefix();
    const std::string folder = nestedFolder(windows ? 400 : 5000);
    if (windows) {
        fs::create_directories(dir_.path() / folder);
        prepare(dir_.path(), folder);
    } else {
        writeInputs(dir_.path());
    }

    const RunResult r = run(dir_.path(), folder);
    const std::string err = writer().inPlace() && !windows
                                ? writer().readFailure(target(folder), "File name too long")
                                : "Cant write file '" + target(folder) + "': File name too long\n";
    if (windows) {
        expectFailure(Fault::PathBeyondTheSystemLimit, r, err, folder, {writer().targetName});
        EXPECT_EQ(readBytes(dir_.path() / target(folder)), original());
    } else {
        expectFailure(Fault::PathBeyondTheSystemLimit, r, err, folder, {});
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterFaults, ::testing::ValuesIn(kWriters),
                         [](const auto& row) { return std::string(row.param.name); });

// A 24-bit BMP of one pixel, of colour (blue, green, red).
std::string onePixelBmp(char blue, char green, char red) {
    std::string bmp =
        std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0", 14) +              // 58 bytes, pixels at 54
        std::string("\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 16) +  // 1 x 1, 24 bits
        std::string(24, '\0');
    bmp[34] = 4;  // the pixels' size
    return bmp + blue + green + red + '\0';
}

// Every file of `folder` with its bytes, but those named in `inputs`.
std::map<std::string, std::string> outputsIn(const fs::path& folder,
                                             const std::set<std::string>& inputs) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!inputs.count(name)) files[name] = readBytes(entry.path());
    }
    return files;
}

// A .gltf export over an older one (its .bin and a sheet's picture beside
// it), stopped with SIGINT right after each of its renames in turn, as Ctrl-C
// between them would: the folder holds the old export or the new one, whole,
// and no file aside.
TEST(InterruptedSave, TextExportIsTheOldOrTheNewOne) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "a preloaded library stops Linux programs only";
    const std::set<std::string> inputs = {"car.prm", "sheetD.bmp"};
    const std::string oldModel = exportableBytes();
    std::string newModel = oldModel;
    newModel.replace(4 + 2 * 60, 4, std::string("\0\0\x80\x3f", 4));  // a corner at x = 1
    const std::string oldPicture = onePixelBmp(0, 0, '\x7f'),
                      newPicture = onePixelBmp(0, '\x7f', 0);
    const std::vector<std::string> args = {"car.prm", "out.gltf", "sheet%C.bmp"};
    const auto exportIn = [&](const ScratchDir& dir, const std::string& model,
                              const std::string& picture) {
        writeBytes(dir.file("car.prm"), model);
        writeBytes(dir.file("sheetD.bmp"), picture);
        return runTool("zoexport", args, dir.path());
    };
    const ScratchDir oldDir, newDir;
    ASSERT_EQ(exportIn(oldDir, oldModel, oldPicture).status, 0);
    ASSERT_EQ(exportIn(newDir, newModel, newPicture).status, 0);
    const auto oldExport = outputsIn(oldDir.path(), inputs);
    const auto newExport = outputsIn(newDir.path(), inputs);
    ASSERT_EQ(oldExport.size(), 3u);  // out.gltf, out.bin and the picture
    for (const auto& [name, bytes] : oldExport) ASSERT_NE(bytes, newExport.at(name)) << name;

    int stopped = 0;
    for (int renames = 1; renames < 20; ++renames) {
        const ScratchDir dir;
        for (const auto& [name, bytes] : oldExport) writeBytes(dir.file(name), bytes);
        RunOptions options;
        options.cwd = dir.path();
        // A program stopped by a signal never frees what it holds, which
        // memcheck would count as lost; these runs are about the files left.
        options.memcheck = false;
        options.environment = stopping({{"ZO_STOP_AT_RENAME", std::to_string(renames)}});
        writeBytes(dir.file("car.prm"), newModel);
        writeBytes(dir.file("sheetD.bmp"), newPicture);
        const RunResult r = runTool("zoexport", args, options);
        const auto left = outputsIn(dir.path(), inputs);
        EXPECT_TRUE(left == oldExport || left == newExport)
            << "stopped after rename " << renames << ": a mix of the old and the new export, or "
            << "a file aside (" << left.size() << " files)";
        if (r.status == 0) break;  // fewer renames than that: no stop
        EXPECT_EQ(r.status, -1) << r.err;
        EXPECT_EQ(r.out, "");
        ++stopped;
    }
    EXPECT_EQ(stopped, 3) << "one stop after each of the three files' renames";
}

// A track's models are found in a folder, not named by the user: whatever
// else the folder holds under a model's name (a named pipe, a link to the
// zero device, a folder) is refused unread with what it is, and nothing is
// written. A pipe never makes the run wait for a writer: should the program
// wait nonetheless, the pipe is given one that writes nothing after a while,
// and the run fails on what it read instead of hanging the test.
// What a file that is no regular file can be, made at a path.
struct NoRegularFile {
    const char* kind;
    void (*make)(const fs::path& at);
};
const NoRegularFile kNoRegularFiles[] = {
    {"a named pipe",
     [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0) << std::strerror(errno); }},
    {"a device", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
    {"a folder", [](const fs::path& at) { fs::create_directory(at); }},
};

// Runs a program while `watched` may be a named pipe that it waits on: after
// 10 s a writer comes and goes, so that a program that waits fails the test
// rather than hanging it.
RunResult runBesideAPipe(const std::string& program, const std::vector<std::string>& args,
                         const ScratchDir& dir, const std::string& watched) {
    std::atomic<bool> ended = false;
    std::thread writer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ended && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended || !fs::is_fifo(dir.path() / watched)) return;
        const int fd = ::open(dir.file(watched).c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    RunResult r = runTool(program, args, dir.path());
    ended = true;
    writer.join();
    return r;
}

TEST(TrackModels, ThatAreNoRegularFilesAreRefusedUnread) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "named pipes and /dev/zero are Linux's";
    const std::string track = finBytes({{"box", {1, 2, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}});
    for (const NoRegularFile& thing : kNoRegularFiles) {
        const ScratchDir dir;
        writeBytes(dir.file("t.fin"), track);
        thing.make(dir.path() / "box.prm");
        const RunResult r = runBesideAPipe("zoscene", {"t.fin", "o.glb"}, dir, "box.prm");
        EXPECT_EQ(r.status, 1) << thing.kind;
        EXPECT_EQ(r.out, "Error: File 'box.prm' is " + std::string(thing.kind) +
                             ", not a regular file.\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(listFolder(dir.path()), "box.prm\nt.fin\n") << thing.kind;
    }
}

// zocheck reads what it checks as regular files only: a named pipe, a device
// or a folder given as a model is a finding, never waited for.
TEST(CheckedFiles, ThatAreNoRegularFilesAreFindingsUnread) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "named pipes and /dev/zero are Linux's";
    for (const NoRegularFile& thing : kNoRegularFiles) {
        const ScratchDir dir;
        thing.make(dir.path() / "m.prm");
        const RunResult r = runBesideAPipe("zocheck", {"m.prm"}, dir, "m.prm");
        EXPECT_EQ(r.status, 1) << thing.kind;
        EXPECT_NE(r.out.find("m.prm: error: is " + std::string(thing.kind) +
                             ", not a regular file [file-read]\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// A scene of 20,000 placements, over an older one, stopped part of the way
// through its write by Ctrl-C or a kill: the old scene stays as it was, and
// none of the temporary files (the .gltf's and its .bin's at once) is left.
TEST(InterruptedSave, LongSceneWriteLeavesTheOldSceneAndNoTemporaryFile) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "a preloaded library stops Linux programs only";
    std::vector<PlacementSpec> records(20000);
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i] = {"box", {static_cast<float>(i), 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const std::string track = finBytes(records);
    for (const char* scene : {"out.glb", "out.gltf"}) {
        for (const char* signal : {"INT", "TERM"}) {
            const ScratchDir dir;
            writeBytes(dir.file("t.fin"), track);
            writeBytes(dir.file("box.prm"), exportableBytes());
            std::map<std::string, std::string> old = {{scene, "the old scene"}};
            if (std::string(scene) == "out.gltf") old["out.bin"] = "its old data";
            for (const auto& [name, bytes] : old) writeBytes(dir.file(name), bytes);
            RunOptions options;
            options.cwd = dir.path();
            options.memcheck = false;
            options.environment =
                stopping({{"ZO_STOP_AT_WRITE", "20"}, {"ZO_STOP_SIGNAL", signal}});
            const RunResult r = runTool("zoscene", {"t.fin", scene}, options);
            EXPECT_EQ(r.status, -1) << scene << ": SIG" << signal << " did not stop it";
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(outputsIn(dir.path(), {"t.fin", "box.prm"}), old)
                << scene << ": SIG" << signal << " left a temporary file or a new scene";
        }
    }
}

// Editors of the largest model at once, round after round: each waits until
// the one before has saved and edits what it saved, so that the file holds
// every edit, and each reports the success it had. The edits touch different
// polygons (three sheets moved, the solid ones tinted), so that every order
// of them gives the same file, and a lost one shows. Four at once, so that
// the Windows programs, slow to start under wine, meet too.
TEST(TwoEditors, TakeTurnsAndKeepBothEdits) {
    const std::string model = largestMesh();
    const std::vector<std::pair<std::string, std::vector<std::string>>> edits = {
        {"zoskin", {"m.prm", "a:*:*=b:*:*"}},
        {"zoskin", {"m.prm", "c:*:*=d:*:*"}},
        {"zoskin", {"m.prm", "e:*:*=f:*:*"}},
        {"zotint", {"m.prm", "y", "200", "100", "50"}},
    };
    // What they give one after the other, in their order and backwards.
    std::set<std::string> allEdits;
    for (const bool forwards : {true, false}) {
        const ScratchDir dir;
        writeBytes(dir.file("m.prm"), model);
        for (std::size_t i = 0; i < edits.size(); ++i) {
            const auto& [program, args] = edits[forwards ? i : edits.size() - 1 - i];
            ASSERT_EQ(runTool(program, args, dir.path()).status, 0);
        }
        allEdits.insert(readBytes(dir.file("m.prm")));
    }
    ASSERT_EQ(allEdits.size(), 1u) << "the edits do not give the same file in every order";
    for (int round = 0; round < 8; ++round) {
        const ScratchDir dir;
        writeBytes(dir.file("m.prm"), model);
        std::vector<RunResult> runs(edits.size());
        std::vector<std::thread> editors;
        for (std::size_t i = 0; i < edits.size(); ++i) {
            editors.emplace_back(
                [&, i] { runs[i] = runTool(edits[i].first, edits[i].second, dir.path()); });
        }
        for (auto& editor : editors) editor.join();
        for (const RunResult& run : runs) EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(runs.back().out, "File 'm.prm' modified.\n");
        EXPECT_TRUE(readBytes(dir.file("m.prm")) == *allEdits.begin())
            << "round " << round << ": an edit was lost";
        EXPECT_EQ(listFolder(dir.path()), "m.prm\n");
    }
}

}  // namespace
