// The texture sheets a polygon names by number (MeshPolygon::texture), and
// how the suite writes them.
#pragma once

#include <string>

namespace zo {

// The game's texture sheets, A to J (numbers 0 to 9): the ones with an image
// file, the ones a remap specification names by letter, and the ones zopatch
// numbers its polygons through.
inline constexpr int kSheetLetters = 10;

// Sheets 0 to 25 are written with a letter, A to Z, wherever the suite names
// a sheet (zocount's table, glTF material and picture names, layout notes);
// a sheet beyond them, or below 0, by its number.
inline constexpr int kLabelLetters = 26;

inline bool hasLabelLetter(int sheet) { return sheet >= 0 && sheet < kLabelLetters; }

// The letter of a sheet from 0 to 25, in upper case.
inline char sheetLetter(int sheet) { return static_cast<char>('A' + sheet); }

// A sheet as it is written after the word "sheet": "A" to "Z", or the number.
inline std::string sheetMark(int sheet) {
    return hasLabelLetter(sheet) ? std::string(1, sheetLetter(sheet)) : std::to_string(sheet);
}

// A sheet named in text: "sheet A", "sheet 26".
inline std::string sheetLabel(int sheet) { return "sheet " + sheetMark(sheet); }

}  // namespace zo
