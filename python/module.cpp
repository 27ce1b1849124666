// zotools._zotools: the game file library for Python scripts. The file objects
// are the library's own; their arrays are handed to NumPy as views of the
// library's memory, each holding its file object alive.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zo/file_access.h"
#include "zo/file_kind.h"
#include "zo/instance_mesh.h"
#include "zo/node_file.h"
#include "zo/placement_file.h"
#include "zo/remap.h"
#include "zo/report.h"
#include "zo/vec3.h"

using namespace zo;

namespace py = pybind11;

namespace {

// The reports of one library call, collected while it ran.
struct Outcome {
    // What the call returned; it decides whether raiseReported reads the last report as one more
    // warning or as the refusal.
    bool succeeded;
    std::vector<ReportLine> reports;
};

// Takes off one newline at most, so "a\n" becomes "a" and "a\n\n" keeps one. The test for empty
// comes first because back() of an empty string is undefined.
std::string withoutLineEnd(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// On failure the last report is the refusal, which the programs would have
// printed as their last line: it becomes the exception, OSError for a
// failure of the system, ValueError for a problem of the data or of an
// argument. Every other report is a warning and becomes a UserWarning.
// `filename`, when given, is the file of a refusal whose message does not
// name it: the OSError then reads as Python's own open() makes it (errno,
// strerror, filename).
void raiseReported(const Outcome& outcome, const std::string* filename = nullptr) {
    // Three reports of a failed call give two warnings and a refusal, three of a successful call
    // give three warnings. With no reports nothing is subtracted, since 0 - 1 would wrap round in
    // an unsigned count.
    const std::size_t warnings =
        outcome.reports.size() - (outcome.succeeded || outcome.reports.empty() ? 0 : 1);
    for (std::size_t i = 0; i < warnings; ++i) {
        // A named copy, so that the pointer handed to PyErr_WarnEx stays valid during the call.
        // The library call is over by now: a warning that the script turns into an error does not
        // undo its work, and on a failed call that exception comes in place of the refusal.
        const std::string text = withoutLineEnd(outcome.reports[i].text);
        // Raises when the script has made warnings errors.
        if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
    }
    if (outcome.succeeded) return;
    // A call that fails without a word still has to raise something, and back() below needs a
    // vector that is not empty.
    if (outcome.reports.empty()) throw py::value_error("the operation failed");
    const ReportLine& refusal = outcome.reports.back();
    const std::string text = withoutLineEnd(refusal.text);
    // Message is the one kind that stands for bad data or a bad argument. Whatever gets past this
    // line is taken as a system failure, with its errno in refusal.error.
    if (refusal.kind == ReportKind::Message) throw py::value_error(text);
    // OSError picks the subclass for the error number (FileNotFoundError,
    // PermissionError, ...); its text is then the message alone, without the
    // "[Errno n]" that Python would put before it.
    py::object error;
    // Three arguments fill errno, strerror and filename. With error 2 (ENOENT) on "a.prm" the
    // script gets a FileNotFoundError that reads "[Errno 2] No such file or directory: 'a.prm'".
    if (filename != nullptr) {
        error = py::reinterpret_borrow<py::object>(PyExc_OSError)(
            refusal.error, std::strerror(refusal.error), *filename);
    } else {
        // The number has to go to the constructor, as that is where the subclass is picked.
        // Afterwards args shrinks to the message and strerror is removed, because OSError prints
        // the "[Errno n]" form as long as it has both a number and a strerror. The errno attribute
        // stays readable for the script.
        error = py::reinterpret_borrow<py::object>(PyExc_OSError)(refusal.error, text);
        error.attr("args") = py::make_tuple(text);
        py::delattr(error, "strerror");
    }
    // The type is asked of the object itself, since the constructor may have returned a subclass
    // of OSError. error_already_set then takes over the error pending here, so the two statements
    // belong together.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

// Runs one library call with its reports collected, then raises what it
// reported. The interpreter's lock is released meanwhile, so that a large
// file does not hold up the script's other threads: the call touches no
// Python object, and the reports are collected on this thread alone.
template <class Call>
void runReported(Call&& call, const std::string* filename = nullptr) {
    // Declared outside the block because it is filled without the interpreter's lock and read
    // again with it.
    Outcome outcome{};
    {
        // The lock is given up first and so taken back last, after the capture is gone; the block
        // has to end before raiseReported, which makes Python objects. If the call throws a C++
        // exception, both destructors still run and the lock is held again when the exception
        // reaches pybind11.
        py::gil_scoped_release unlocked;
        ReportCapture capture;
        // The call must work on C++ values alone. That is why the callers below turn paths,
        // records and offsets into strings, vectors and a Vec3 before they get here or, for an
        // offset, from an array already converted.
        outcome.succeeded = call();
        outcome.reports = capture.take();
    }
    raiseReported(outcome, filename);
}

// A name is handed to the system as a C string, which ends at its first NUL:
// "real.prm\0.other.prm" would open "real.prm", and a save would get past the
// extension check with a name the system then cuts short. Refused as open() does.
std::string pathText(const py::object& path) {
    // os.fspath takes str, bytes and path objects such as pathlib.Path, and raises TypeError for
    // anything else. A str arrives here as UTF-8, bytes arrive unchanged.
    std::string text = py::module_::import("os").attr("fspath")(path).cast<std::string>();
    if (text.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
    return text;
}

// `whenNone` is the caller's answer for a form left out: load passes Unspecified and lets the
// library decide, save passes the form that the target's name gives.
MeshForm formOf(const py::object& form, MeshForm whenNone) {
    if (form.is_none()) return whenNone;
    // str() accepts any object, so form=3 is not a type error here: it matches no form and ends in
    // the ValueError below, which quotes '3'.
    const std::string name = py::str(form);
    // A form is named by its files' extension, spelt as the register spells it.
    for (const MeshForm known : {MeshForm::Prm, MeshForm::Intermediate}) {
        if (name == extensionOf(fileKindOfForm(known))) return known;
    }
    throw py::value_error("form must be \"prm\", \"i-p\" or None, not '" + name + "'");
}

// A NumPy structured type from (name, format, offset) fields of one record.
struct Field {
    // The field's name as scripts see it, which need not be the C++ member's: vertexIndex is
    // "vertex_index".
    const char* name;
    // A NumPy format string: "(4,)<u2" is four unsigned 16-bit little-endian numbers in a row. It
    // has to match the member's width and count, as nothing here compares the two.
    const char* format;
    // In bytes from the start of the record, taken with offsetof so that it follows the struct
    // when members move.
    std::size_t offset;
};
// Builds NumPy's dictionary form of a structured type, three parallel lists and a size. Since the
// offsets are given outright, NumPy does not lay the fields out itself, and any gap between two
// members stays a gap.
py::dtype recordType(std::initializer_list<Field> fields, std::size_t size) {
    py::list names, formats, offsets;
    for (const Field& field : fields) {
        names.append(field.name);
        formats.append(field.format);
        offsets.append(field.offset);
    }
    py::dict spec;
    spec["names"] = names;
    spec["formats"] = formats;
    spec["offsets"] = offsets;
    // The distance from one record to the next in a view. Without it NumPy would end the record
    // behind its last field, and any padding at the end of the struct would shift the second
    // record and those after it.
    spec["itemsize"] = size;
    return py::dtype::from_args(spec);
}

// The views handed out of each file object that are alive, by the object's
// address. A change of size replaces the arrays, so it is refused while one
// lives, as Python refuses to resize a bytearray whose buffer is exported.
// Touched only with the interpreter's lock held.
std::unordered_map<const void*, std::size_t>& liveViews() {
    // One map for the whole module, made at first use. A key is present exactly while its count is
    // above zero, so refuseWhileViewed need not look at the number.
    static std::unordered_map<const void*, std::size_t> views;
    return views;
}

// The base of one view: holds the file object alive, and counts the view
// among the file's live ones until it goes.
struct ViewHold {
    // A counted reference to the Python object. It also keeps the address in `file` from being
    // given to another object while views are still counted under it.
    py::object owner;
    // The key into liveViews: the address of the Python object, not of the C++ file inside it.
    // refuseWhileViewed has to be given the same address, self.ptr().
    const void* file;
};
// The capsule becomes the base of a NumPy array, so it goes when the last array resting on it
// goes. Reading mesh.vertices twice counts two views; a slice of one adds no count but keeps its
// view, and so the refusal, alive.
py::capsule viewBase(const py::object& owner, const void* file) {
    // operator[] starts a missing entry at 0, so the first view makes it 1.
    ++liveViews()[file];
    return py::capsule(new ViewHold{owner, file}, [](void* pointer) {
        // Runs when Python frees the capsule, hence with the interpreter's lock held, as liveViews
        // requires.
        auto* hold = static_cast<ViewHold*>(pointer);
        const auto it = liveViews().find(hold->file);
        // The entry is erased at zero, not left there, because refuseWhileViewed tests for
        // presence.
        if (it != liveViews().end() && --it->second == 0) liveViews().erase(it);
        // Last, because the lines above still read hold->file, and because dropping `owner` may
        // destroy the file object itself.
        delete hold;
    });
}

// Refuses a change of size of `file` while views of its arrays live.
void refuseWhileViewed(const void* file) {
    // The count is kept for the whole object, not for one array: a live view of a mesh's vertices
    // also stops a change to its polygons.
    if (liveViews().count(file) > 0)
        throw py::buffer_error(
            "Existing exports of data: object cannot be re-sized (drop the arrays taken from it "
            "first)");
}

// A one-dimensional view of `count` records at `data` of the file object
// `owner`, which lives at least as long as the view.
py::array recordView(const py::dtype& type, void* data, std::size_t count,
                     const py::object& owner) {
    // No strides are given, so pybind11 steps by the type's item size, which recordType sets to
    // the size of the struct. Passing a base makes the array a writable view; without one pybind11
    // would copy the data, and changes by a script would not reach the file.
    return py::array(type, {static_cast<py::ssize_t>(count)}, {}, data,
                     viewBase(owner, owner.ptr()));
}

// Records of type `Record` from anything NumPy makes an array of `type` of
// (an array of the module's record type, a list of tuples), copied.
template <class Record>
std::vector<Record> recordsFrom(const py::object& given, const py::dtype& type) {
    // None stands for no records, which is how the constructors treat an argument left out.
    if (given.is_none()) return {};
    const py::module_ numpy = py::module_::import("numpy");
    // NumPy converts to the wanted type and lays the items out without gaps, which the single
    // memcpy below depends on. reshape(-1) makes one row of any shape, so a 2 x 3 array of records
    // counts as six.
    const py::array array =
        numpy.attr("ascontiguousarray")(given, py::arg("dtype") = type).attr("reshape")(-1);
    // The memcpy takes out.size() * sizeof(Record) bytes from the array, so the item size has to
    // be equal. This catches a `type` that belongs to another record, but it compares whole sizes
    // only, not the fields.
    if (static_cast<std::size_t>(array.itemsize()) != sizeof(Record))
        throw py::value_error("records of " + std::to_string(sizeof(Record)) + " bytes expected");
    // The result shares nothing with the script's array, so the library can read it while the
    // interpreter's lock is released and other threads run.
    std::vector<Record> out(static_cast<std::size_t>(array.size()));
    if (!out.empty()) std::memcpy(out.data(), array.data(), out.size() * sizeof(Record));
    return out;
}

// Each field where the library's record has it.
py::dtype polygonType() {
    // The fields take 2 + 2 + 8 + 16 + 32 = 60 bytes. "<" means little-endian, and as the views
    // lie directly on the structs, the numbers agree where the machine stores them that way too.
    return recordType({{"flags", "<u2", offsetof(MeshPolygon, flags)},
                       {"texture", "<i2", offsetof(MeshPolygon, texture)},
                       {"vertex_index", "(4,)<u2", offsetof(MeshPolygon, vertexIndex)},
                       {"color", "(4,)<u4", offsetof(MeshPolygon, color)},
                       {"uv", "(4,2)<f4", offsetof(MeshPolygon, uv)}},
                      sizeof(MeshPolygon));
}

py::dtype vertexType() {
    return recordType({{"position", "(3,)<f4", offsetof(MeshVertex, position)},
                       {"normal", "(3,)<f4", offsetof(MeshVertex, normal)}},
                      sizeof(MeshVertex));
}

py::dtype placementType() {
    // NumPy drops zero bytes at the end of an "S" item when it is read, so a short name comes out
    // without its padding. Bytes behind an inner zero stay part of the item; names() is what cuts
    // there.
    return recordType({{"name", "S24", offsetof(PlacementRecord, name)},
                       {"position", "(3,)<f4", offsetof(PlacementRecord, position)},
                       {"rotation", "(3,3)<f4", offsetof(PlacementRecord, rotation)}},
                      sizeof(PlacementRecord));
}

py::dtype posNodeType() {
    // `rest` is given as plain bytes, so that scripts can carry or copy it without NumPy reading
    // numbers into it.
    return recordType({{"position", "(3,)<f4", offsetof(PosNode, position)},
                       {"rest", "(36,)u1", offsetof(PosNode, rest)}},
                      sizeof(PosNode));
}

py::dtype aiNodeType() {
    // The fields take 40 + 12 + 4 + 12 + 8 = 76 bytes. The two points are apart in the record,
    // with `between` separating them, so they are two fields and not one of shape (2,3).
    return recordType({{"lead", "(40,)u1", offsetof(AiNode, lead)},
                       {"first_point", "(3,)<f4", offsetof(AiNode, firstPoint)},
                       {"between", "(4,)u1", offsetof(AiNode, between)},
                       {"second_point", "(3,)<f4", offsetof(AiNode, secondPoint)},
                       {"tail", "(8,)u1", offsetof(AiNode, tail)}},
                      sizeof(AiNode));
}

// pybind11 has already refused a sequence that is not three long when it made the std::array, so
// the three indices are in range.
Vec3 offsetOf(const std::array<float, 3>& offset) { return Vec3{offset[0], offset[1], offset[2]}; }

// The Python face of one track file kind: load, save, translate and the
// records as an array.
template <class File, class Records>
py::class_<File, std::unique_ptr<File>> defineTrackFile(py::module_& module, const char* name,
                                                        const char* kindDoc, const char* extension,
                                                        const char* arrayName, const char* arrayDoc,
                                                        py::dtype (*type)(), Records records,
                                                        std::size_t (*count)(const File&)) {
    // `File` has to offer load, save, translate, append, insert, remove and resize, all returning
    // success as a bool, and a nested Record type that `type` describes. The class is returned so
    // that the caller can add what differs between kinds, above all the constructor.
    return py::class_<File, std::unique_ptr<File>>(module, name, kindDoc)
        .def_static(
            "load",
            [](const py::object& path) {
                // Owned here until it is returned: when runReported raises, the object is freed
                // and the script gets no half-read file.
                auto file = std::make_unique<File>();
                const std::string text = pathText(path);
                runReported([&] { return file->load(text); });
                return file;
            },
            py::arg("path"),
            (std::string("Reads the file at `path`, whose name must end in \".") + extension +
             "\". Raises ValueError (a wrong name, a file too short for its count) or OSError (a "
             "file "
             "that cannot be read) with the message the programs print.")
                .c_str())
        .def(
            "save",
            [](const File& file, const py::object& path) {
                const std::string text = pathText(path);
                runReported([&] { return file.save(text); });
            },
            py::arg("path"),
            "Writes the file to `path` through a transaction: the file at `path` is replaced only "
            "once the whole new content is written. Raises OSError with the library's message on "
            "failure, leaving the old file as it was.")
        .def(
            "translate",
            [](File& file, const std::array<float, 3>& offset) {
                // There is no check for live views, as the number of records stays the same.
                runReported([&] { return file.translate(offsetOf(offset)); });
            },
            py::arg("offset"),
            "Moves every point of the file by `offset`, three numbers (x, y, z) in the track's own "
            "axes (y is the vertical, counted downwards), each rounded to a 32-bit float; every "
            "sum "
            "is rounded to a 32-bit float.")
        .def(
            "append",
            [type](py::object self, const py::object& given) {
                // Comes before the conversion, so a refused call costs nothing. It also means that
                // f.append(f.nodes) is refused, since the argument is itself a live view;
                // f.append(f.nodes.copy()) passes. `self` is taken as a Python object because its
                // address is the key of the count.
                refuseWhileViewed(self.ptr());
                // The conversion calls into NumPy and so has to happen before runReported releases
                // the lock.
                const auto added = recordsFrom<typename File::Record>(given, type());
                File& file = self.cast<File&>();
                runReported([&] { return file.append(added); });
            },
            py::arg("records"),
            "Adds `records` (an array of the file's record type, or anything NumPy makes one of) "
            "behind the last record. Raises ValueError with the library's message past the most "
            "records the file's count holds, and BufferError while arrays taken from the file "
            "live (a change of size replaces them).")
        .def(
            "insert",
            [type](py::object self, std::size_t at, const py::object& given) {
                // `at` is unsigned: a negative number from a script fails pybind11's conversion
                // with a TypeError and does not count from the end as a list index would.
                refuseWhileViewed(self.ptr());
                const auto added = recordsFrom<typename File::Record>(given, type());
                File& file = self.cast<File&>();
                runReported([&] { return file.insert(at, added); });
            },
            py::arg("at"), py::arg("records"),
            "Puts `records` before record `at` (from 0; the count appends). Raises as append, "
            "and ValueError for a place that is not in the file.")
        .def(
            "remove",
            [](py::object self, std::size_t first, std::size_t removed) {
                refuseWhileViewed(self.ptr());
                File& file = self.cast<File&>();
                runReported([&] { return file.remove(first, removed); });
            },
            py::arg("first"), py::arg("count") = 1,
            "Removes `count` records from record `first` on. Raises ValueError for records that "
            "are not in the file, BufferError as append.")
        .def(
            "resize",
            [](py::object self, std::size_t wanted) {
                // Checked whatever `wanted` is, so even a resize to the present count is refused
                // while a view lives.
                refuseWhileViewed(self.ptr());
                File& file = self.cast<File&>();
                runReported([&] { return file.resize(wanted); });
            },
            py::arg("count"),
            "Keeps the first `count` records, or adds records of zero bytes up to `count`. "
            "Raises as append.")
        .def_property_readonly(
            "count", [count](const File& file) { return count(file); }, "The number of records.")
        .def_property_readonly(
            arrayName,
            [records, type, count](py::object self) {
                // Address and count are read afresh at each access, so after a change of size the
                // next read shows the new arrays. Two reads give two array objects over the same
                // memory.
                File& file = self.cast<File&>();
                return recordView(type(), records(file), count(file), self);
            },
            arrayDoc);
}

// The rest of a node file's face: made from nodes or a count and its ten
// header bytes, which it shows.
template <class File>
void definedNodeFile(py::class_<File, std::unique_ptr<File>> cls, py::dtype (*type)()) {
    // `cls` is a handle to the Python type, so what is defined on this copy is defined on the type
    // that defineTrackFile registered.
    cls.def(py::init([type](const py::object& nodes, const py::object& count,
                            const py::bytes& headerRest) {
                auto file = std::make_unique<File>();
                const std::string rest = headerRest;
                // Guards the memcpy below, which writes rest.size() bytes into the header's ten.
                // Shorter input is accepted: with 3 bytes the first 3 are set and the other 7 keep
                // what NodeHeader starts with.
                if (rest.size() > kNodeHeaderRestSize)
                    throw py::value_error("header_rest holds at most 10 bytes, not " +
                                          std::to_string(rest.size()));
                NodeHeader header;
                std::memcpy(header.headerRest, rest.data(), rest.size());
                const auto made = recordsFrom<typename File::Record>(nodes, type());
                // With count=5 and no nodes, `made` is empty and `wanted` is 5. With nodes alone,
                // `wanted` is simply their number.
                const std::size_t wanted =
                    count.is_none() ? made.size() : count.cast<std::size_t>();
                // Giving both is allowed when they agree. An empty list is not the same as None
                // here: nodes=[] with count=5 is refused, while nodes=None with count=5 makes five
                // nodes.
                if (!nodes.is_none() && wanted != made.size())
                    throw py::value_error("count " + std::to_string(wanted) + " given with " +
                                          std::to_string(made.size()) + " nodes");
                // No check for live views is needed, because no script holds this object yet.
                runReported([&] {
                    if (!file->make(made, header)) return false;
                    // Reached once make has set the header. For count=5 without nodes the file is
                    // made with 0 nodes and then grown to 5; when the numbers agree the resize is
                    // skipped.
                    return wanted == made.size() || file->resize(wanted);
                });
                return file;
            }),
            py::arg("nodes") = py::none(), py::arg("count") = py::none(),
            py::arg("header_rest") = py::bytes(),
            "A new node file: of `nodes` (an array of the file's node type, or anything NumPy "
            "makes one of), or of `count` nodes of zero bytes, behind the header bytes "
            "`header_rest` (at most 10, the rest zero). Raises ValueError with the library's "
            "message past 65535 nodes.")
        .def_property_readonly(
            "header_rest",
            [](const File& file) {
                // A copy with an explicit length, since the bytes may contain zeros. Unlike the
                // node array it is no view: it does not follow later changes and does not hinder a
                // change of size.
                return py::bytes(reinterpret_cast<const char*>(file.headerRest),
                                 kNodeHeaderRestSize);
            },
            "The ten bytes of the header behind the count, as loaded or made.");
}

// remap(mesh, specs): zoskin's specifications parsed and applied as zoskin
// does, counting for each the polygons it moved. The list is this call's own.
std::vector<std::size_t> remapMesh(InstanceMesh& mesh, const std::vector<std::string>& specs) {
    const auto list = std::make_unique<RemapList>();
    // One counter for each specification, in the order given. The callback's `pair` is used as the
    // index, so this relies on the list numbering its pairs from 0 in the order addSpec received
    // them.
    std::vector<std::size_t> moved(specs.size(), 0);
    runReported([&] {
        for (const std::string& spec : specs) {
            // All specifications are parsed before the first polygon is touched. If the second of
            // three is refused, the first has not been applied to anything yet, and the mesh stays
            // as it was.
            if (!addSpec(*list, spec)) return false;
        }
        // The polygons are changed in place and their number stays, so arrays a script already
        // holds show the new coordinates and need not be dropped first.
        for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
            list->apply(mesh.polygons[i],
                        [&](int pair) { ++moved[static_cast<std::size_t>(pair)]; });
        }
        return true;
    });
    return moved;
}

}  // namespace

// The name has to be that of the built extension module, since Python looks up an initialisation
// function made from it when it imports the module.
PYBIND11_MODULE(_zotools, module) {
    module.doc() =
        "The game file library of zotools: the racing game's mesh models (.prm, .i-p) and track "
        "files (.fin, .pan, .fan), read and written exactly as the zotools programs do.";

    module.attr("QUAD") = MeshPolygon::kQuad;
    module.attr("DOUBLE_SIDED") = MeshPolygon::kDoubleSided;
    module.attr("TRANSPARENT") = MeshPolygon::kTransparent;
    module.attr("ENV_MAPPING_OFF") = MeshPolygon::kEnvMappingOff;
    module.attr("TEXTURE_SOLID") = MeshPolygon::kTextureSolid;
    module.attr("TEXTURE_INVISIBLE") = MeshPolygon::kTextureInvisible;
    // The same layout that the views and recordsFrom use, so an array a script makes with this
    // type is taken over field for field.
    module.attr("POLYGON_DTYPE") = polygonType();
    module.attr("VERTEX_DTYPE") = vertexType();
    // The register of file kinds: each extension the suite knows, and its family.
    py::dict fileKinds;
    // The rows are copied into a Python dictionary, so a script that changes it does not change
    // the library's register.
    for (const FileKindRow& row : kFileKinds) fileKinds[row.extension] = familyName(row.family);
    module.attr("FILE_KINDS") = fileKinds;
    module.attr("PLACEMENT_DTYPE") = placementType();
    module.attr("POS_NODE_DTYPE") = posNodeType();
    module.attr("AI_NODE_DTYPE") = aiNodeType();

    // Bound by hand and not through defineTrackFile, because a mesh has two forms on disk and two
    // counts, and its polygons are spread over three parallel arrays: the records, the extra
    // values and the surface types.
    py::class_<InstanceMesh, std::unique_ptr<InstanceMesh>>(
        module, "Mesh",
        "A mesh model in memory. Made by Mesh.load, or from arrays by Mesh(polygons, vertices); "
        "its arrays are views of the mesh's own memory, so a change through them is a change of "
        "the mesh, and each keeps the mesh alive.")
        .def(py::init([](const py::object& polygons, const py::object& vertices) {
                 auto mesh = std::make_unique<InstanceMesh>();
                 // Both conversions come before make, so an argument NumPy cannot convert raises
                 // while the mesh is still empty, and the mesh is then freed.
                 const auto madePolygons = recordsFrom<MeshPolygon>(polygons, polygonType());
                 const auto madeVertices = recordsFrom<MeshVertex>(vertices, vertexType());
                 runReported([&] { return mesh->make(madePolygons, madeVertices); });
                 return mesh;
             }),
             py::arg("polygons") = py::none(), py::arg("vertices") = py::none(),
             "A new mesh of `polygons` and `vertices` (arrays of POLYGON_DTYPE and VERTEX_DTYPE, "
             "or anything NumPy makes one of; None: none), every extra value and surface type 0. "
             "Vertex indices are taken as they are (zocheck finds those past the last vertex). "
             "Raises ValueError with the library's message past 65535 polygons or vertices.")
        .def(
            "append_polygons",
            [](py::object self, const py::object& polygons) {
                // A live view of the vertices or of the extra values blocks this too, as the count
                // belongs to the mesh as a whole.
                refuseWhileViewed(self.ptr());
                const auto added = recordsFrom<MeshPolygon>(polygons, polygonType());
                InstanceMesh& mesh = self.cast<InstanceMesh&>();
                runReported([&] { return mesh.appendPolygons(added); });
            },
            py::arg("polygons"),
            "Adds `polygons` behind the last one, with extra value and surface type 0. Raises "
            "ValueError past 65535 polygons, and BufferError while arrays taken from the mesh "
            "live (a change of size replaces them).")
        .def(
            "append_vertices",
            [](py::object self, const py::object& vertices) {
                refuseWhileViewed(self.ptr());
                const auto added = recordsFrom<MeshVertex>(vertices, vertexType());
                InstanceMesh& mesh = self.cast<InstanceMesh&>();
                runReported([&] { return mesh.appendVertices(added); });
            },
            py::arg("vertices"), "Adds `vertices` behind the last one. Raises as append_polygons.")
        .def(
            "remove_polygons",
            [](py::object self, std::size_t first, std::size_t removed) {
                refuseWhileViewed(self.ptr());
                InstanceMesh& mesh = self.cast<InstanceMesh&>();
                // The three polygon arrays have to shrink together, since entry i of each belongs
                // to polygon i.
                runReported([&] { return mesh.removePolygons(first, removed); });
            },
            py::arg("first"), py::arg("count") = 1,
            "Removes `count` polygons from polygon `first` on, with their extra values and "
            "surface types. Raises ValueError for polygons that are not in the mesh.")
        .def(
            "remove_vertices",
            [](py::object self, std::size_t first, std::size_t removed) {
                refuseWhileViewed(self.ptr());
                InstanceMesh& mesh = self.cast<InstanceMesh&>();
                // With first=3 and count=2 a vertex index of 7 becomes 5 and one of 2 stays, while
                // a polygon that uses vertex 3 or 4 makes the call fail.
                runReported([&] { return mesh.removeVertices(first, removed); });
            },
            py::arg("first"), py::arg("count") = 1,
            "Removes `count` vertices from vertex `first` on, and renumbers the vertex indices "
            "past them so that every polygon keeps its vertices. Refused (ValueError) when a "
            "polygon uses one of them: remove or change those polygons first.")
        .def_static(
            "load",
            [](const py::object& path, const py::object& form) {
                auto mesh = std::make_unique<InstanceMesh>();
                const std::string text = pathText(path);
                // Unspecified leaves the choice to the library's load, which also words the
                // refusal when the name tells no form.
                const MeshForm chosen = formOf(form, MeshForm::Unspecified);
                // The mesh reader's report of the system does not name the file.
                runReported([&] { return mesh->load(text, chosen); }, &text);
                return mesh;
            },
            py::arg("path"), py::arg("form") = py::none(),
            "Reads a mesh. `form` is \"prm\" or \"i-p\"; None takes it from the name's extension. "
            "A file with an improper .i-p header loads with a UserWarning. Raises ValueError (no "
            "mesh name, a file too short for its counts) or OSError (a file that cannot be read) "
            "with the message the programs print.")
        .def(
            "save",
            [](const InstanceMesh& mesh, const py::object& path, const py::object& form) {
                const std::string text = pathText(path);
                // A form that is given wins over the name: save("x.dat", form="prm") writes a .prm
                // mesh under that name.
                const MeshForm chosen = formOf(form, meshFormOf(text));
                // Reached when no form was given and the name tells none. It is refused before the
                // library's save is called, so a file already at that path is not touched.
                if (chosen == MeshForm::Unspecified) {
                    throw py::value_error("Error: File '" + text +
                                          "' is no instance. (Neither *.prm nor *.i-p)");
                }
                runReported([&] { return mesh.save(text, chosen); });
            },
            py::arg("path"), py::arg("form") = py::none(),
            "Writes the mesh to `path` in `form` (\"prm\" or \"i-p\"; None: by the name's "
            "extension) through a transaction: the file at `path` is replaced only once the whole "
            "new content is written. Raises OSError with the library's message on failure, leaving "
            "the old file as it was.")
        .def_property_readonly(
            "polygon_count", [](const InstanceMesh& mesh) { return mesh.polygonCount; },
            "The number of polygons.")
        .def_property_readonly(
            "vertex_count", [](const InstanceMesh& mesh) { return mesh.vertexCount; },
            "The number of vertices.")
        .def_property_readonly(
            "_records",
            [](py::object self) {
                InstanceMesh& mesh = self.cast<InstanceMesh&>();
                // The pointer is that of the mesh's own array, so a write through the view changes
                // what save writes next.
                return recordView(polygonType(), mesh.polygons.get(), mesh.polygonCount, self);
            },
            "The polygon records as stored (see Mesh.polygons).")
        .def_property_readonly(
            "_extra_value",
            [](py::object self) {
                InstanceMesh& mesh = self.cast<InstanceMesh&>();
                // Plain numbers, so array_t's element type does in place of a record type. The
                // length is polygonCount, as entry i belongs to polygon i. The base counts this
                // view like the structured ones.
                return py::array_t<std::uint32_t>({static_cast<py::ssize_t>(mesh.polygonCount)},
                                                  mesh.extraValue.get(),
                                                  viewBase(self, self.ptr()));
            },
            "Each polygon's extra value (see Mesh.polygons).")
        .def_property_readonly(
            "_surface_type",
            [](py::object self) {
                InstanceMesh& mesh = self.cast<InstanceMesh&>();
                // Signed here, unlike the extra values; otherwise built and counted in the same
                // way.
                return py::array_t<std::int32_t>({static_cast<py::ssize_t>(mesh.polygonCount)},
                                                 mesh.surfaceType.get(),
                                                 viewBase(self, self.ptr()));
            },
            "Each polygon's surface type (see Mesh.polygons).")
        .def_property_readonly(
            "vertices",
            [](py::object self) {
                InstanceMesh& mesh = self.cast<InstanceMesh&>();
                return recordView(vertexType(), mesh.vertices.get(), mesh.vertexCount, self);
            },
            "The vertices, a structured array (fields position and normal, three float32 each) "
            "that is a view of the mesh's memory.");

    // Kept in a variable because the constructor and names() are added to it below. The lambdas
    // capture nothing, which lets the one for the count turn into the plain function pointer that
    // defineTrackFile asks for.
    auto placementFile = defineTrackFile<PlacementFile>(
        module, "PlacementFile", "A track's placement file (.fin): the models placed on the track.",
        "fin", "records",
        "The placements, a structured array that is a view of the file's memory: name (the 24 "
        "bytes as stored: the model's name up to its first zero byte, then bytes kept as read; "
        "names() gives the names as text), position (x, y, z) and rotation (3 x 3, row after "
        "row; the third row is the direction the model points in).",
        placementType, [](PlacementFile& file) -> void* { return file.records.get(); },
        [](const PlacementFile& file) -> std::size_t { return file.count; });
    placementFile.def(py::init([](const py::object& records) {
                          auto file = std::make_unique<PlacementFile>();
                          const auto made = recordsFrom<PlacementRecord>(records, placementType());
                          // As with the node files, a new object cannot have views yet, so there
                          // is nothing to refuse.
                          runReported([&] { return file->make(made); });
                          return file;
                      }),
                      py::arg("records") = py::none(),
                      "A new placement file of `records` (an array of PLACEMENT_DTYPE, or "
                      "anything NumPy makes one of; None: no records). Raises ValueError with the "
                      "library's message past 4294967295 records.");
    placementFile.def(
        "names",
        [](const PlacementFile& file) {
            // A new list of copies: editing it does not rename anything, and holding it does not
            // hinder a change of size.
            py::list names;
            for (std::size_t i = 0; i < file.count; ++i) {
                const char* name = file.records[i].name;
                // Bounded by the field's size, because a name that fills all 24 bytes has no zero
                // byte behind it.
                const std::size_t length = strnlen(name, sizeof file.records[i].name);
                // Latin-1 gives each byte value from 0 to 255 a character of its own (0xE9 is
                // "é"), so no stored name can fail to decode. The call returns a new reference,
                // which reinterpret_steal takes over; borrowing it would leave one reference too
                // many.
                names.append(py::reinterpret_steal<py::str>(
                    PyUnicode_DecodeLatin1(name, static_cast<py::ssize_t>(length), nullptr)));
            }
            return names;
        },
        "The models' names as text, each up to its first zero byte (bytes read as Latin-1), in "
        "record order.");
    // posNodeType is passed twice: the inner call uses it for the views and the added records, the
    // outer one for the constructor's nodes. Both have to describe PosNodeFile's Record.
    definedNodeFile(defineTrackFile<PosNodeFile>(
                        module, "PosNodeFile", "A track's pos-node file (.pan).", "pan", "nodes",
                        "The nodes, a structured array that is a view of the file's memory: "
                        "position (x, y, z) and "
                        "rest (36 bytes carried unchanged).",
                        posNodeType, [](PosNodeFile& file) -> void* { return file.nodes.get(); },
                        [](const PosNodeFile& file) -> std::size_t { return file.nodeCount; }),
                    posNodeType);
    // Built as the class above, with aiNodeType in both places.
    definedNodeFile(
        defineTrackFile<AiNodeFile>(
            module, "AiNodeFile", "A track's AI-node file (.fan).", "fan", "nodes",
            "The nodes, a structured array that is a view of the file's memory: first_point and "
            "second_point (x, y, z each) and the bytes around them carried unchanged (lead, 40; "
            "between, 4; tail, 8).",
            aiNodeType, [](AiNodeFile& file) -> void* { return file.nodes.get(); },
            [](const AiNodeFile& file) -> std::size_t { return file.nodeCount; }),
        aiNodeType);

    // A str is a sequence of str too: taken as specifications, "a:*:*=b:*:*"
    // would be eleven of one character each. It is refused by name.
    module.def(
        "remap",
        [](InstanceMesh& mesh, const py::object& specs) {
            // Tested before the cast to a vector, so that the script is told which type it passed
            // and sees the proper form of the call.
            if (py::isinstance<py::str>(specs) || py::isinstance<py::bytes>(specs)) {
                throw py::type_error(
                    "remap() takes its specifications as a list or tuple of str, not one " +
                    std::string(py::isinstance<py::str>(specs) ? "str" : "bytes") +
                    ": remap(mesh, [\"a:*:*=b:*:*\"])");
            }
            // The cast copies the specifications into C++ strings while the lock is held;
            // remapMesh then parses them with the lock released.
            return remapMesh(mesh, specs.cast<std::vector<std::string>>());
        },
        py::arg("mesh"), py::arg("specs"),
        "Moves the mesh's texture coordinates as zoskin does with the same specifications "
        "(\"a:*:*=b:*:*\", \"d:*:*=e:*:*rot\"; see the zoskin chapter of ReadMe.txt), "
        "every specification offered every polygon in order. Returns, for each "
        "specification, the number of polygons it moved. The parser's warnings are "
        "UserWarnings; a refused specification raises ValueError with zoskin's message "
        "and leaves the mesh unchanged.");
}
