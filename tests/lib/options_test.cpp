#include "zo/options.h"

#include <gtest/gtest.h>

#include "zo/report.h"

using namespace zo;

namespace {

// The words after the program's name, read with two options of a value and
// one flag, as zoscene and zoplace read theirs: what each got, the names,
// the outcome and what was said.
TEST(ReadOptions, TakesEachWordInTurn) {
    struct Case {
        std::vector<std::string> words;
        OptionsRead read;
        std::optional<std::string> models, posNodes;
        bool json;
        std::vector<std::string> names;
        std::string said;
    };
    const Case cases[] = {
        {{"a", "--models", "m", "b", "--json"}, OptionsRead::Read, "m", {}, true, {"a", "b"}, ""},
        // A value is the next word, whatever it looks like.
        {{"--models", "--pos-nodes", "x"}, OptionsRead::Read, "--pos-nodes", {}, false, {"x"}, ""},
        {{"--json", "a", "--json"}, OptionsRead::Read, {}, {}, true, {"a"}, ""},
        {{"a", "--pos-nodes"}, OptionsRead::MissingValue, {}, {}, false, {"a"}, ""},
        // The first wrong word decides: a value given twice before a
        // missing one, and the other way round.
        {{"--models", "m", "--models", "n", "--pos-nodes"},
         OptionsRead::GivenTwice,
         "m",
         {},
         false,
         {},
         "Error: --models is given more than once\n"},
        {{"--models", "m", "--pos-nodes"}, OptionsRead::MissingValue, "m", {}, false, {}, ""},
        {{}, OptionsRead::Read, {}, {}, false, {}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"program"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        std::optional<std::string> models, posNodes;
        bool json = false;
        const ValueOption values[] = {{"--models", &models}, {"--pos-nodes", &posNodes}};
        const FlagOption flags[] = {{"--json", &json}};
        std::vector<std::string> names;
        ReportCapture capture;
        const OptionsRead read =
            readOptions(static_cast<int>(argv.size()), argv.data(), values, flags, names);
        const std::string context = testing::PrintToString(c.words);
        EXPECT_EQ(read, c.read) << context;
        EXPECT_EQ(models, c.models) << context;
        EXPECT_EQ(posNodes, c.posNodes) << context;
        EXPECT_EQ(json, c.json) << context;
        EXPECT_EQ(names, c.names) << context;
        std::string said;
        for (const ReportLine& line : capture.lines()) said += line.text;
        EXPECT_EQ(said, c.said) << context;
    }
}

}  // namespace
