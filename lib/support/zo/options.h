// The named options of a program's command line, read one way for every
// program that has them: an option with a value takes the word after it, a
// flag takes none, and every other word is one of the program's file names.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zo {

// An option that takes a value ("--models <folder>"): set once, or refused.
struct ValueOption {
    const char* name;
    std::optional<std::string>* value;
};

// An option that takes none ("--json"); given more than once it is still set.
struct FlagOption {
    const char* name;
    bool* set;
};

enum class OptionsRead {
    Read,          // every word taken
    MissingValue,  // an option with a value was the last word: the usage is due
    GivenTwice,    // an option's value given twice, which was said
};

// Reads argv[1] to argv[argc - 1] in order: each option's value, each flag,
// and the other words into `names`. Stops at the first word that is wrong:
// an option without its value, or one given twice ("Error: <option> is given
// more than once", through zo/report.h). How many names a program takes is
// its own to check.
OptionsRead readOptions(int argc, char** argv, std::span<const ValueOption> values,
                        std::span<const FlagOption> flags, std::vector<std::string>& names);

// The whole command line of a program of `count` file names, read as
// readOptions reads it: nothing when it is one; else the status to end
// with: 1 after the usage text (`usage`, printed line after line through
// zo/report.h) for an option without its value or another number of names,
// and 1 after the line of an option given twice.
std::optional<int> readCommandLine(int argc, char** argv, std::span<const ValueOption> values,
                                   std::span<const FlagOption> flags, std::size_t count,
                                   std::span<const char* const> usage,
                                   std::vector<std::string>& names);

}  // namespace zo
