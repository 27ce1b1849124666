// The texts zomotto prints, written out here rather than taken from the
// program's own table, so that a slip in a slogan shows as a failure.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>

namespace testsupport {

inline const char* const kListedSlogans[] = {
    "Why use windows, when there is a door?\n",
    "How to get where you want to go today.\n",
    "Whose ass do you want the penguin to kick today?\n",
    "Go anywhere you want today, and never reboot.\n",
    "What GNU ideas will you have today? \n",
    "Where do you want to go tomorrow?\n",
    "the OS for people with an IQ higher than 95 \n",
    "because reboots are for kernel upgrades...\n",
    "Microsoft is not the answer; Microsoft is the question. The answer is NO. \n",
    "Innovate your world\n",
    "I never crash tomorrow.\n",
    "the system behind the window\n",
    "Take Linux and forget Blue Screens\n",
    "Why pay for a beta, when we can solve the problem?\n",
    "If it crashes, it's not Linux.\n",
    "because booting is for adding hardware\n",
    "Power for nothing and bits for free\n",
    "may the Source be with you!\n",
    "To Serve And To Protect! Linux.\n",
    "Today, tomorrow ... then what?\n",
    "... it makes coffee!\n",
    "Even Mothers Say: Linux Rules!\n",
    "Innovative Solution for a limitless tomorrow...\n",
    "Quality made from enthusiasm\n",
    "Remove all disks an reboot the system - one last time!\n",
    "Fear the Penguin!\n",
    "...to boldly go where no operating system has gone before\n",
    "Come to where the future is...\n",
    "for a crashless life.\n",
    "Because life is too short for a buggy OS\n",
    "because freedom matters. \n",
    "Who went where when yesterday was today?\n",
    "Honest people show their sources!\n",
    "Cause penguins can't fly, they never crash\n",
    "Simplicity is prerequisite for reliability. (Edsger W. Dijkstra)\n",
    "Which OS is not crashing today?\n",
    ">> Why make such a fuss about what the system is called? The code\n"
    ">> is the same whichever name you put on the box.\n"
    ">\n"
    "> Because the name is how people find each other. Use the name its\n"
    "> builders gave it, and a newcomer who searches for it lands among\n"
    "> the people who wrote it and can ask them anything. Use somebody's\n"
    "> brand instead, and the same newcomer lands in a sales brochure.\n"
    "> The code stays free either way; the name decides whether the\n"
    "> people behind it stay in sight. That is worth a few more letters\n"
    "> in every post.\n"
    "(overheard in a newsgroup thread on naming)\n",
};
inline constexpr std::size_t kListedSloganCount = std::size(kListedSlogans);

// What follows every slogan: an empty line and the closing text.
inline const std::string kListedClosing = "\nUse Linux, the free alternative.\n";

// The index of the listed slogan that `out` holds, followed by the closing
// text; kListedSloganCount when it is none of them.
inline std::size_t listedSloganOf(const std::string& out) {
    for (std::size_t i = 0; i < kListedSloganCount; ++i) {
        if (out == kListedSlogans[i] + kListedClosing) return i;
    }
    return kListedSloganCount;
}

}  // namespace testsupport
