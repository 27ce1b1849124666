/*
 * Sorts the command line's words into flags, options with a value and plain names, then checks how
 * many names there are. Results go straight through the option tables' pointers and into `names`,
 * so a failed read leaves behind what it had stored by then.
 */
#include "zo/options.h"

#include "zo/report.h"

namespace zo {

OptionsRead readOptions(int argc, char** argv, std::span<const ValueOption> values,
                        std::span<const FlagOption> flags, std::vector<std::string>& names) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const FlagOption* flag = nullptr;
        for (const FlagOption& named : flags)
            if (word == named.name) flag = &named;
        if (flag) {
            *flag->set = true;
            continue;
        }
        const ValueOption* option = nullptr;
        for (const ValueOption& named : values)
            if (word == named.name) option = &named;
        // A word in neither table counts as a name, even with a leading dash; only the count check
        // below can turn it down.
        if (!option) {
            names.push_back(word);
            continue;
        }
        if (i + 1 == argc) return OptionsRead::MissingValue;
        // A non-null value marks the option as given, so it must start out null.
        if (*option->value) {
            reportMessage("Error: %s is given more than once\n", option->name);
            return OptionsRead::GivenTwice;
        }
        *option->value = argv[++i];
    }
    return OptionsRead::Read;
}

std::optional<int> readCommandLine(int argc, char** argv, std::span<const ValueOption> values,
                                   std::span<const FlagOption> flags, std::size_t count,
                                   std::span<const char* const> usage,
                                   std::vector<std::string>& names) {
    const OptionsRead read = readOptions(argc, argv, values, flags, names);
    // GivenTwice has already printed its own message, so it gets no usage. `names` must come in
    // empty, as its whole size is compared.
    if (read == OptionsRead::MissingValue || (read == OptionsRead::Read && names.size() != count)) {
        for (const char* line : usage) reportMessage("%s", line);
    }
    if (read == OptionsRead::Read && names.size() == count) return std::nullopt;
    return 1;
}

}  // namespace zo
