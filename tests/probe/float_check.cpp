// zofloatcheck: reads a table of texts with readLeadingFloat and with the C
// library's sscanf("%f") and prints every text on which the two disagree.
// The table holds the texts where readers are known to part ways and a few
// thousand texts built from number-like pieces with a fixed seed, the same
// on every system. Status 0 and one line with the count when all agree.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zo/numbers.h"

using namespace zo;

namespace {

// Where readers part ways: hex prefixes with and without digits, dangling
// exponents, cut-short words, NaN payloads, white space, signs, limits of
// range and of precision.
const char* const kKnownTexts[] = {
    "0x",
    "0X",
    "-0x",
    " 0x",
    "0xg",
    "0x1p3",
    "0x.8",
    "0x1p",
    "00x",
    "1e",
    "1e+",
    "1e-",
    "infinit",
    "inf",
    "INF",
    "-Inf",
    "infx",
    "infi",
    "infinity",
    "INFINITYx",
    "infinityy",
    "nan",
    "-nan",
    "NaN",
    "nan(",
    "nan()",
    "nan(12)",
    "nanq",
    "n",
    "na",
    "i",
    "in",
    "0x.",
    "0x.p1",
    "0xp1",
    "0Xp",
    ".",
    "-.",
    "+.",
    ".e3",
    "1.",
    "+.5",
    "-.5e-1",
    "1.e3",
    "0e",
    "0e+",
    "0x0",
    "0x1e",
    "0x1E+2",
    "0x1p-2",
    "0X1P+3",
    "0x1.8p1q",
    "0xAbC",
    "0x.p",
    "0x1p+",
    "0x1p-+1",
    "1e+-3",
    "1e5e3",
    "1..2",
    "1.2.3",
    "+-1",
    "-+1",
    "--1",
    "+",
    "-",
    "",
    " ",
    "\t\n\v\f\r 12",
    " +7",
    "\v-3",
    "1_000",
    "0,5",
    "12abc",
    "1.5abc",
    "007",
    "0.1",
    "3.4028235e38",
    "3.40282357e38",
    "1e39",
    "-1e39",
    "1e400",
    "1e-38",
    "1.17549435e-38",
    "1e-45",
    "1.5e-45",
    "7e-46",
    "1e-46",
    "-1e-50",
    "0x1p-149",
    "0x1p-150",
    "0x1.000001p-149",
    "0x1.fffffep127",
    "0x1.ffffffp127",
    "16777217",
    "16777219",
    "0.000000059604644775390625",
    "1.00000005960464477539062500001",
    "123456789012345678901234567890",
    "0.0000000000000000000000000000000000000000000001",
    "0x123456789abcdef",
    "1e2147483648",
    "1e-2147483649",
    "99999999999999999999e-999999999",
};

// splitmix64: the same sequence on every system, unlike rand().
std::uint64_t nextRandom(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Texts of one to seven pieces each, pieces that make up numbers and the
// characters that end them.
std::vector<std::string> generatedTexts(std::size_t count) {
    static const char* const kPieces[] = {
        "0",  "1",   "5",   "7",   "9",   "00",  "123456789", ".",   "e",   "E",
        "p",  "P",   "x",   "X",   "+",   "-",   " ",         "\t",  "\n",  "a",
        "f",  "F",   "g",   "i",   "I",   "n",   "N",         "inf", "nan", "infinity",
        "0x", "0X",  "(",   ")",   "_",   "e+",  "e-",        "p-",  "p+",  "38",
        "39", "-45", "e38", "e-4", "3.4", "1.1", "ffffff",    "1p",  "9e9", "\xC2\xA0"};
    constexpr std::size_t kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);
    std::uint64_t state = 20261223;
    std::vector<std::string> texts;
    for (std::size_t t = 0; t < count; ++t) {
        std::string text;
        const std::uint64_t pieces = 1 + nextRandom(state) % 7;
        for (std::uint64_t p = 0; p < pieces; ++p) text += kPieces[nextRandom(state) % kPieceCount];
        texts.push_back(text);
    }
    return texts;
}

std::optional<float> systemReading(const std::string& text) {
    float value = 0;
    if (std::sscanf(text.c_str(), "%f", &value) != 1) return std::nullopt;
    return value;
}

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool same(const std::optional<float>& a, const std::optional<float>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || bitsOf(*a) == bitsOf(*b);
}

// A hex prefix followed at once by the exponent letter, as in "0xp1" or
// " -0XP". The GNU C library converts nothing here; MinGW-w64's reads 0.
// The programs keep the first reading on every system, so that the same
// command line does the same everywhere; the other library's 0 is accepted
// as its known answer, and only that.
bool isBareHexExponent(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string_view::npos) return false;
    if (text[i] == '+' || text[i] == '-') ++i;
    return text.size() >= i + 3 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
           (text[i + 2] == 'p' || text[i + 2] == 'P');
}

bool knownOtherReading(const std::string& text, const std::optional<float>& ours,
                       const std::optional<float>& system) {
    if (!isBareHexExponent(text) || ours || !system) return false;
    const bool negative = text[text.find_first_not_of(" \t\n\v\f\r")] == '-';
    return bitsOf(*system) == (negative ? 0x80000000u : 0u);
}

std::string shown(const std::optional<float>& value) {
    if (!value) return "nothing";
    char text[64];
    std::snprintf(text, sizeof text, "%a (bits %08lx)", static_cast<double>(*value),
                  static_cast<unsigned long>(bitsOf(*value)));
    return text;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char letter : text) {
        const auto c = static_cast<unsigned char>(letter);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += letter;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned int>(c));
            out += escape;
        }
    }
    return out + "\"";
}

}  // namespace

int main() {
    std::vector<std::string> texts(std::begin(kKnownTexts), std::end(kKnownTexts));
    for (auto& text : generatedTexts(5000)) texts.push_back(std::move(text));

    std::size_t disagreements = 0;
    for (const auto& text : texts) {
        const std::optional<float> ours = readLeadingFloat(text);
        const std::optional<float> system = systemReading(text);
        if (same(ours, system) || knownOtherReading(text, ours, system)) continue;
        ++disagreements;
        std::printf("%s: read as %s, sscanf reads %s\n", quoted(text).c_str(), shown(ours).c_str(),
                    shown(system).c_str());
    }
    if (disagreements != 0) {
        std::printf("%zu of %zu texts read otherwise than sscanf reads them\n", disagreements,
                    texts.size());
        return 1;
    }
    std::printf("%zu texts read as sscanf reads them\n", texts.size());
    return 0;
}
