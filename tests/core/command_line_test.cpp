/*
 * Checks how argument lists are read and what the program answers to them. One table pairs a
 * syntax and its arguments with the expected action, named argument, files and problem; a single
 * parameterised test runs ParseCommandLine on each row and compares all four. The remaining tests
 * fix the Russian texts for version, usage and errors, the last of them passing a parsed request
 * straight to ProblemText.
 */
#include "command_line.h"
#include "config.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace pocherkon {
namespace {

using Action = CommandLineAction;
using Syntax = CommandLineSyntax;
using Problem = CommandLineProblem;
constexpr Problem kUnknown = Problem::UnknownArgument;

// Names stand without dashes, and the flag tells whether the option takes a value: "-platform"
// alone is refused for lack of one, "-reverse=yes" for having one.
constexpr std::array<ToolkitOption, 3> kToolkit{{
    {"platform", true},
    {"style", true},
    {"reverse", false},
}};

// The last two members have initialisers, so a row that expects neither files nor a problem can
// stop after `invalid`.
struct Case {
    Syntax syntax;
    std::vector<std::string> arguments;
    Action action;
    std::string invalid;              // the argument named for Invalid
    std::vector<std::string> files{}; // for Measure
    Problem problem = Problem::None;
};

// GoogleTest finds this by argument-dependent lookup to show a failing row, so it has to stay in
// the namespace of Case. The brackets keep empty arguments visible: {"--measure", ""} is printed
// as "posix: [--measure] []".
void PrintTo(const Case &c, std::ostream *out) {
    *out << (c.syntax == Syntax::Windows ? "windows:" : "posix:");
    for (const auto &a : c.arguments)
        *out << " [" << a << "]";
}

// A value is consumed before it can be read as an option: in {"-platform", "offscreen", "--help"}
// the second argument belongs to the first and "--help" decides, while in {"-style", "--version"}
// nothing is left to decide and the program runs. An empty string is unknown on its own but a file
// name after "--measure".
const Case kCases[] = {
    {Syntax::Posix, {}, Action::Run, ""},
    {Syntax::Posix, {"--help"}, Action::Help, ""},
    {Syntax::Posix, {"-h"}, Action::Help, ""},
    {Syntax::Posix, {"--version"}, Action::Version, ""},
    // The toolkit's own options, with one dash or two, value apart or joined.
    {Syntax::Posix, {"-platform", "offscreen"}, Action::Run, ""},
    {Syntax::Posix, {"--platform", "xcb", "-style=fusion", "-reverse"}, Action::Run, ""},
    {Syntax::Posix, {"-platform", "offscreen", "--help"}, Action::Help, ""},
    {Syntax::Posix, {"-style", "--version"}, Action::Run, ""}, // "--version" is the style's name
    {Syntax::Posix, {"-platform"}, Action::Invalid, "-platform", {}, kUnknown},
    {Syntax::Posix, {"-reverse=yes"}, Action::Invalid, "-reverse=yes", {}, kUnknown},
    {Syntax::Posix, {"-"}, Action::Invalid, "-", {}, kUnknown},
    {Syntax::Posix, {"--"}, Action::Invalid, "--", {}, kUnknown},
    {Syntax::Posix, {"-=x"}, Action::Invalid, "-=x", {}, kUnknown},
    // The first argument that decides wins.
    {Syntax::Posix, {"--bogus", "--help"}, Action::Invalid, "--bogus", {}, kUnknown},
    {Syntax::Posix, {"--help", "--bogus"}, Action::Help, ""},
    {Syntax::Posix, {"--version", "--help"}, Action::Version, ""},
    {Syntax::Posix, {"report.txt"}, Action::Invalid, "report.txt", {}, kUnknown},
    {Syntax::Posix, {""}, Action::Invalid, "", {}, kUnknown},
    {Syntax::Posix, {"--HELP"}, Action::Invalid, "--HELP", {}, kUnknown},
    {Syntax::Posix, {"/?"}, Action::Invalid, "/?", {}, kUnknown},
    {Syntax::Posix, {"--help=1"}, Action::Invalid, "--help=1", {}, kUnknown},
    {Syntax::Windows, {"/?"}, Action::Help, ""},
    {Syntax::Windows, {"-?"}, Action::Help, ""},
    {Syntax::Windows, {"--help"}, Action::Help, ""},
    {Syntax::Windows, {"-h"}, Action::Help, ""},
    {Syntax::Windows, {"--version"}, Action::Version, ""},
    {Syntax::Windows, {"/version"}, Action::Version, ""},
    {Syntax::Windows, {"/x"}, Action::Invalid, "/x", {}, kUnknown},
    {Syntax::Windows,
     {"-platform", "windows"},
     Action::Invalid,
     "-platform",
     {},
     kUnknown}, // no toolkit here
    // Measuring: the files after "--measure", in their order; options
    // still decide until "--".
    {Syntax::Posix, {"--measure", "a.png"}, Action::Measure, "", {"a.png"}},
    {Syntax::Posix,
     {"--measure", "b.jpg", "a.png", "b.jpg"},
     Action::Measure,
     "",
     {"b.jpg", "a.png", "b.jpg"}},
    {Syntax::Posix,
     {"-platform", "offscreen", "--measure", "a.png"},
     Action::Measure,
     "",
     {"a.png"}},
    {Syntax::Posix,
     {"--measure", "a.png", "--measure", "b.png"},
     Action::Measure,
     "",
     {"a.png", "b.png"}},
    {Syntax::Posix,
     {"--measure", "--", "-x.png", "--help", "--"},
     Action::Measure,
     "",
     {"-x.png", "--help", "--"}},
    {Syntax::Posix, {"--measure", "", "Образец 1.jpg"}, Action::Measure, "", {"", "Образец 1.jpg"}},
    {Syntax::Posix, {"--measure", "a.png", "--help"}, Action::Help, ""},
    {Syntax::Posix, {"--measure", "--version", "a.png"}, Action::Version, ""},
    {Syntax::Posix, {"--measure"}, Action::Invalid, "--measure", {}, Problem::NoFiles},
    {Syntax::Posix, {"--measure", "--"}, Action::Invalid, "--measure", {}, Problem::NoFiles},
    {Syntax::Posix,
     {"-platform", "offscreen", "--measure"},
     Action::Invalid,
     "--measure",
     {},
     Problem::NoFiles},
    {Syntax::Posix, {"--measure", "-x.png"}, Action::Invalid, "-x.png", {}, kUnknown},
    {Syntax::Posix, {"--measure", "a.png", "-"}, Action::Invalid, "-", {}, kUnknown},
    {Syntax::Posix, {"a.png", "--measure"}, Action::Invalid, "a.png", {}, kUnknown},
    {Syntax::Posix, {"--", "a.png"}, Action::Invalid, "--", {}, kUnknown},
    {Syntax::Posix, {"--measure=a.png"}, Action::Invalid, "--measure=a.png", {}, kUnknown},
    {Syntax::Windows, {"--measure", "a.png"}, Action::Invalid, "--measure", {}, kUnknown},
};

class ParseCommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParseCommandLineTest, Decides) {
    const Case &c = GetParam();
    // Windows rows get an empty option list, which is why "-platform" is expected to be unknown
    // there.
    const std::span<const ToolkitOption> toolkit = c.syntax == Syntax::Posix
                                                       ? std::span<const ToolkitOption>(kToolkit)
                                                       : std::span<const ToolkitOption>();
    const CommandLineRequest request = ParseCommandLine(c.arguments, c.syntax, toolkit);
    EXPECT_EQ(request.action, c.action);
    // Compared for accepted rows too: there the argument has to be empty and the problem None, so
    // leftovers of an earlier step fail the row.
    EXPECT_EQ(request.argument, c.invalid);
    EXPECT_EQ(request.files, c.files);
    EXPECT_EQ(request.problem, c.problem);
}

// Makes a separate test of each row, named by its index, such as
// Cases/ParseCommandLineTest.Decides/0 for the empty Posix list. A row put in the middle shifts
// the numbers after it.
INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLineTest, ::testing::ValuesIn(kCases));

TEST(CommandLineTexts, VersionNamesTheProgramAndItsVersion) {
    EXPECT_EQ(VersionText(), "Почеркон 1.0.0.0");
    // The literal above pins the exact output, this line its origin in the two constants; a new
    // version number means changing the literal.
    EXPECT_EQ(VersionText(), std::string(ApplicationTitle) + " " + std::string(Version));
}

TEST(CommandLineTexts, UsageNamesEveryOptionOfItsPlatformAndTheContact) {
    const struct {
        Syntax syntax;
        std::vector<std::string> mentioned;
        // The Windows usage must not offer toolkit options or measuring, which the parser refuses
        // under that syntax.
        std::vector<std::string> absent;
    } cases[] = {
        {Syntax::Posix,
         {"Использование: pocherkon ", "-h, --help", "--version", "-platform",
          "pocherkon --measure ФАЙЛ...", "JSON", "код выхода 2"},
         {"/?", ".exe"}},
        {Syntax::Windows,
         {"Использование: pocherkon.exe ", "/?", "--help", "--version"},
         {"-platform", "Qt", "--measure", "JSON"}},
    };
    for (const auto &c : cases) {
        const std::string usage = UsageText(c.syntax);
        for (const auto &text : c.mentioned)
            EXPECT_NE(usage.find(text), std::string::npos) << text;
        for (const auto &text : c.absent)
            EXPECT_EQ(usage.find(text), std::string::npos) << text;
        EXPECT_NE(usage.find(std::string(ContactEmail)), std::string::npos);
        // Stops the test before back(), which is undefined on an empty string.
        ASSERT_FALSE(usage.empty());
        EXPECT_EQ(usage.back(), '\n');
        EXPECT_EQ(usage.find("\n\n\n"), std::string::npos);
    }
}

TEST(CommandLineTexts, InvalidArgumentIsQuotedOnALineOfItsOwn) {
    EXPECT_EQ(InvalidArgumentText("--bogus"), "Неизвестный параметр: «--bogus»\n");
}

TEST(CommandLineTexts, ProblemSaysWhatIsWrong) {
    const std::vector<std::string> noFiles{"--measure"};
    // This list has no file either, yet the unknown option is what gets reported: "-x" decides
    // before the lack of files does.
    const std::vector<std::string> unknown{"--measure", "-x"};
    EXPECT_EQ(ProblemText(ParseCommandLine(noFiles, Syntax::Posix)),
              "Не указаны файлы для «--measure»\n");
    EXPECT_EQ(ProblemText(ParseCommandLine(unknown, Syntax::Posix)),
              "Неизвестный параметр: «-x»\n");
}

} // namespace
} // namespace pocherkon
