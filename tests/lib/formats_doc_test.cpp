// The byte layouts that the manual's chapter FILE FORMATS and the page
// zotools-formats(5) give, read back from their tables and held against the
// records the library reads and writes, so that a changed record or a changed
// table fails here.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "zo/instance_mesh.h"
#include "zo/node_file.h"
#include "zo/placement_file.h"

using namespace zo;

namespace {

// A size or an offset as a table writes it: a number of bytes plus multiples
// of the file's counts, as "4 + 60 x P". The key "" holds the plain bytes.
using Linear = std::map<std::string, std::size_t>;

std::optional<Linear> parseLinear(const std::string& text) {
    static const std::regex term(R"((\d+)(?: x ([A-Z]))?)");
    Linear value;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = text.find(" + ", at);
        const std::string part = text.substr(at, end == std::string::npos ? end : end - at);
        std::smatch m;
        if (!std::regex_match(part, m, term)) return std::nullopt;
        value[m[2].str()] += std::stoul(m[1].str());
        if (end == std::string::npos) break;
        at = end + 3;
    }
    std::erase_if(value, [](const auto& entry) { return entry.second == 0; });
    return value;
}

// A plain number of bytes; 0 is the empty form, as parseLinear gives it.
Linear constant(std::size_t bytes) { return bytes ? Linear{{"", bytes}} : Linear{}; }

Linear plus(Linear a, const Linear& b) {
    for (const auto& [name, bytes] : b) a[name] += bytes;
    return a;
}

std::string show(const Linear& value) {
    std::string text;
    for (const auto& [name, bytes] : value) {
        if (!text.empty()) text += " + ";
        text += std::to_string(bytes) + (name.empty() ? "" : " x " + name);
    }
    return text.empty() ? "0" : text;
}

struct Row {
    std::string offset, size, type, content;
};

struct Table {
    std::string name;                  // the title without its "(N bytes)"
    std::optional<std::size_t> bytes;  // the N of "(N bytes)", for a record
    std::vector<Row> rows;
};

// Columns are at least two blanks apart; a line that begins further in than
// the rows continues the content of the row above.
std::vector<Table> readTables(const std::vector<std::string>& lines) {
    static const std::regex title(R"(  (\S.*?)(?: \((\d+) bytes\))?)");
    static const std::regex heading(R"(    offset +size +type +content)");
    static const std::regex row(R"(    (\S.*?)  +(\S.*?)  +(\S.*?)  +(\S.*))");
    std::vector<Table> tables;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch t;
        if (!std::regex_match(lines[i], t, title) || !std::regex_match(lines[i + 1], heading))
            continue;
        Table table{t[1].str(), std::nullopt, {}};
        if (t[2].matched) table.bytes = std::stoul(t[2].str());
        for (i += 2; i < lines.size() && lines[i].starts_with("    "); ++i) {
            if (lines[i].starts_with("     ")) continue;
            std::smatch r;
            if (std::regex_match(lines[i], r, row))
                table.rows.push_back({r[1].str(), r[2].str(), r[3].str(), r[4].str()});
            else
                table.rows.push_back({lines[i], "", "", ""});  // reported as unreadable
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

// What the library holds: every table the documents must have, its size, and
// the offsets of the fields it names.
struct Layout {
    const char* name;
    Linear size;
};

const Layout kLayouts[] = {
    {"Polygon record", {{"", sizeof(MeshPolygon)}}},
    {".i-p polygon entry", {{"", kIntermediatePolygonSize}}},
    {"Vertex record", {{"", sizeof(MeshVertex)}}},
    {"Placement record", {{"", sizeof(PlacementRecord)}}},
    {"Pos node", {{"", sizeof(PosNode)}}},
    {"AI node", {{"", sizeof(AiNode)}}},
    {".prm file", {{"", kCountHeaderSize}, {"P", sizeof(MeshPolygon)}, {"V", sizeof(MeshVertex)}}},
    {".i-p file",
     {{"", kIntermediateHeaderSize + kCountHeaderSize},
      {"P", kIntermediatePolygonSize},
      {"V", sizeof(MeshVertex)}}},
    {".fin file", {{"", sizeof(PlacementFile::count)}, {"N", sizeof(PlacementRecord)}}},
    {".pan file", {{"", kNodeHeaderSize}, {"N", sizeof(PosNode)}}},
    {".fan file", {{"", kNodeHeaderSize}, {"N", sizeof(AiNode)}}},
};

struct Field {
    const char* table;
    const char* content;  // how the field's row begins
    std::size_t offset;
    std::size_t size;
};

// The element sizes of the mesh's two arrays of extra values.
constexpr std::size_t kExtraValueSize = sizeof(std::declval<InstanceMesh&>().extraValue[0]);
constexpr std::size_t kSurfaceTypeSize = sizeof(std::declval<InstanceMesh&>().surfaceType[0]);

const Field kFields[] = {
    {"Polygon record", "flags", offsetof(MeshPolygon, flags), sizeof(MeshPolygon::flags)},
    {"Polygon record", "texture:", offsetof(MeshPolygon, texture), sizeof(MeshPolygon::texture)},
    {"Polygon record", "vertex index", offsetof(MeshPolygon, vertexIndex),
     sizeof(MeshPolygon::vertexIndex)},
    {"Polygon record", "colour", offsetof(MeshPolygon, color), sizeof(MeshPolygon::color)},
    {"Polygon record", "texture coordinates", offsetof(MeshPolygon, uv), sizeof(MeshPolygon::uv)},
    {".i-p polygon entry", "the polygon", 0, sizeof(MeshPolygon)},
    {".i-p polygon entry", "extra value", sizeof(MeshPolygon), kExtraValueSize},
    {".i-p polygon entry", "surface type", sizeof(MeshPolygon) + kExtraValueSize, kSurfaceTypeSize},
    {".prm file", "P,", 0, sizeof(InstanceMesh::polygonCount)},
    {".prm file", "V,", sizeof(InstanceMesh::polygonCount), sizeof(InstanceMesh::vertexCount)},
    {".i-p file", "header", 0, kIntermediateHeaderSize},
    {"Placement record", "name", offsetof(PlacementRecord, name), sizeof(PlacementRecord::name)},
    {"Placement record", "position", offsetof(PlacementRecord, position), sizeof(Vec3)},
    {"Placement record", "rotation", offsetof(PlacementRecord, rotation),
     sizeof(PlacementRecord::rotation)},
    {"Pos node", "position", offsetof(PosNode, position), sizeof(Vec3)},
    {"AI node", "first point", offsetof(AiNode, firstPoint), sizeof(Vec3)},
    {"AI node", "second point", offsetof(AiNode, secondPoint), sizeof(Vec3)},
    {".pan file", "N,", 0, sizeof(PosNodeFile::nodeCount)},
    {".fan file", "N,", 0, sizeof(AiNodeFile::nodeCount)},
};

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The size a type column names: a number type, "char[24]", "N bytes",
// "k x TYPE", or a record of another table ("polygon record").
std::optional<std::size_t> typeSize(const std::string& type,
                                    const std::map<std::string, std::size_t>& records) {
    static const std::map<std::string, std::size_t> kNumbers = {
        {"u16", 2}, {"s16", 2}, {"u32", 4}, {"s32", 4}, {"f32", 4}, {"char[24]", 24}};
    static const std::regex bytes(R"((\d+) bytes)");
    static const std::regex times(R"((\d+) x (.+))");
    std::smatch m;
    if (const auto number = kNumbers.find(type); number != kNumbers.end()) return number->second;
    if (std::regex_match(type, m, bytes)) return std::stoul(m[1].str());
    if (std::regex_match(type, m, times)) {
        const std::string inner = m[2].str();
        const auto innerSize = typeSize(inner, records);
        if (!innerSize) return std::nullopt;
        return std::stoul(m[1].str()) * *innerSize;
    }
    if (const auto record = records.find(lower(type)); record != records.end())
        return record->second;
    return std::nullopt;
}

// Every way in which the tables of `lines` disagree with the library, one
// sentence each.
std::vector<std::string> layoutProblems(const std::vector<std::string>& lines) {
    std::vector<std::string> problems;
    const std::vector<Table> tables = readTables(lines);
    std::map<std::string, std::size_t> records;
    for (const Table& table : tables)
        if (table.bytes) records[lower(table.name)] = *table.bytes;

    std::map<std::string, const Table*> byName;
    for (const Table& table : tables) {
        if (!byName.emplace(table.name, &table).second)
            problems.push_back("the table \"" + table.name + "\" is given twice");
    }
    for (const Layout& layout : kLayouts) {
        if (!byName.contains(layout.name))
            problems.push_back(std::string("there is no table \"") + layout.name + "\"");
    }

    for (const Table& table : tables) {
        const std::string where = "table \"" + table.name + "\": ";
        const Layout* layout = nullptr;
        for (const Layout& known : kLayouts)
            if (table.name == known.name) layout = &known;
        if (!layout) {
            problems.push_back(where + "the library has no such layout");
            continue;
        }
        Linear next;  // where the next row must begin
        for (const Row& row : table.rows) {
            const auto offset = parseLinear(row.offset);
            const auto size = parseLinear(row.size);
            if (!offset || !size) {
                problems.push_back(where + "cannot read the row \"" + row.offset + "\"");
                continue;
            }
            if (*offset != next)
                problems.push_back(where + row.content + ": at " + show(*offset) + ", not at " +
                                   show(next));
            next = plus(*offset, *size);

            const auto bytesOfType = typeSize(row.type, records);
            if (!bytesOfType) {
                problems.push_back(where + "the type \"" + row.type + "\" is not known");
            } else if (size->size() == 1 && size->begin()->second != *bytesOfType) {
                // Either one item ("2" for u16) or one per count ("60 x P").
                problems.push_back(where + row.content + ": " + show(*size) + " bytes, but " +
                                   row.type + " has " + std::to_string(*bytesOfType));
            }
            for (const Field& field : kFields) {
                if (table.name != field.table || !row.content.starts_with(field.content)) continue;
                if (*offset != constant(field.offset) || *size != constant(field.size))
                    problems.push_back(where + row.content + ": " + show(*size) + " bytes at " +
                                       show(*offset) + "; the library has " +
                                       std::to_string(field.size) + " bytes at " +
                                       std::to_string(field.offset));
            }
        }
        std::erase_if(next, [](const auto& entry) { return entry.second == 0; });
        Linear size = layout->size;
        std::erase_if(size, [](const auto& entry) { return entry.second == 0; });
        if (next != size)
            problems.push_back(where + "the rows add up to " + show(next) +
                               " bytes; the library's layout has " + show(size));
        if (table.bytes && constant(*table.bytes) != size)
            problems.push_back(where + "the title says " + std::to_string(*table.bytes) +
                               " bytes; the library's record has " + show(size));
    }
    for (const Field& field : kFields) {
        int rows = 0;
        if (const auto table = byName.find(field.table); table != byName.end())
            for (const Row& row : table->second->rows)
                if (row.content.starts_with(field.content)) ++rows;
        if (byName.contains(field.table) && rows != 1)
            problems.push_back(std::string("table \"") + field.table +
                               "\": " + std::to_string(rows) + " rows begin with \"" +
                               field.content + "\", not one");
    }
    return problems;
}

std::vector<std::string> readLines(const char* path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The manual's chapter FILE FORMATS, up to the next chapter.
std::vector<std::string> formatsChapter() {
    static const std::regex chapter(R"([0-9A-Z]+\. [A-Z][A-Z .,-]*)");
    std::vector<std::string> chapterLines;
    bool inside = false;
    for (const std::string& line : readLines(ZO_MANUAL)) {
        if (std::regex_match(line, chapter)) inside = line == "A. FILE FORMATS";
        if (inside) chapterLines.push_back(line);
    }
    return chapterLines;
}

// A line of roff as it reads: the escapes the page uses in its tables undone.
std::string unescape(const std::string& line) {
    static const std::pair<std::string, std::string> kEscapes[] = {
        {"\\-", "-"}, {"\\(aq", "'"}, {"\\e", "\\"}, {"\\&", ""}};
    std::string text;
    for (std::size_t at = 0; at < line.size();) {
        bool escaped = false;
        for (const auto& [escape, meaning] : kEscapes)
            if (line.compare(at, escape.size(), escape) == 0) {
                text += meaning;
                at += escape.size();
                escaped = true;
                break;
            }
        if (!escaped) text += line[at++];
    }
    return text;
}

// The example blocks of the page, with the escapes of its roff undone, as the
// reader sees them.
std::vector<std::string> formatsPageExamples() {
    std::vector<std::string> examples;
    bool inside = false;
    for (std::string line : readLines(ZO_FORMATS_PAGE)) {
        if (line == ".EX" || line == ".EE") {
            inside = line == ".EX";
            examples.emplace_back();  // blocks stay apart
            continue;
        }
        if (!inside) continue;
        examples.push_back(unescape(line));
    }
    return examples;
}

TEST(FormatsDoc, ManualChapterGivesTheLibrarysLayouts) {
    EXPECT_EQ(layoutProblems(formatsChapter()), std::vector<std::string>{});
}

TEST(FormatsDoc, ManualPageGivesTheLibrarysLayouts) {
    EXPECT_EQ(layoutProblems(formatsPageExamples()), std::vector<std::string>{});
}

// A table that no longer tells the library's layout is caught, whichever
// column changed.
TEST(FormatsDoc, AChangedTableIsCaught) {
    const std::vector<std::string> chapter = formatsChapter();
    const std::pair<std::string, std::string> changes[] = {
        {"    4             60 x P  polygon record", "    4             64 x P  polygon record"},
        {"  Placement record (72 bytes)", "  Placement record (76 bytes)"},
        {"    24      12    3 x f32      position", "    24      12    4 x f32      position"},
        {"    52      4     4 bytes      between", "    52      8     8 bytes      between"},
        {"    60      4     u32             extra", "    60      4     u16             extra"},
        {"  Pos node (48 bytes)", "  Pos nodes (48 bytes)"},
    };
    for (const auto& [from, to] : changes) {
        SCOPED_TRACE(to);
        std::vector<std::string> changed = chapter;
        int replaced = 0;
        for (std::string& line : changed)
            if (line.starts_with(from)) {
                line.replace(0, from.size(), to);
                ++replaced;
            }
        ASSERT_EQ(replaced, 1);
        EXPECT_NE(layoutProblems(changed), std::vector<std::string>{});
    }
}

}  // namespace
