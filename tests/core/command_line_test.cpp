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

constexpr std::array<ToolkitOption, 3> kToolkit{{
    {"platform", true},
    {"style", true},
    {"reverse", false},
}};

struct Case {
    Syntax syntax;
    std::vector<std::string> arguments;
    Action action;
    std::string invalid; // the argument named for Invalid
};

void PrintTo(const Case &c, std::ostream *out) {
    *out << (c.syntax == Syntax::Windows ? "windows:" : "posix:");
    for (const auto &a : c.arguments)
        *out << " [" << a << "]";
}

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
    {Syntax::Posix, {"-platform"}, Action::Invalid, "-platform"},
    {Syntax::Posix, {"-reverse=yes"}, Action::Invalid, "-reverse=yes"},
    {Syntax::Posix, {"-"}, Action::Invalid, "-"},
    {Syntax::Posix, {"--"}, Action::Invalid, "--"},
    {Syntax::Posix, {"-=x"}, Action::Invalid, "-=x"},
    // The first argument that decides wins.
    {Syntax::Posix, {"--bogus", "--help"}, Action::Invalid, "--bogus"},
    {Syntax::Posix, {"--help", "--bogus"}, Action::Help, ""},
    {Syntax::Posix, {"--version", "--help"}, Action::Version, ""},
    {Syntax::Posix, {"report.txt"}, Action::Invalid, "report.txt"},
    {Syntax::Posix, {""}, Action::Invalid, ""},
    {Syntax::Posix, {"--HELP"}, Action::Invalid, "--HELP"},
    {Syntax::Posix, {"/?"}, Action::Invalid, "/?"},
    {Syntax::Posix, {"--help=1"}, Action::Invalid, "--help=1"},
    {Syntax::Windows, {"/?"}, Action::Help, ""},
    {Syntax::Windows, {"-?"}, Action::Help, ""},
    {Syntax::Windows, {"--help"}, Action::Help, ""},
    {Syntax::Windows, {"-h"}, Action::Help, ""},
    {Syntax::Windows, {"--version"}, Action::Version, ""},
    {Syntax::Windows, {"/version"}, Action::Version, ""},
    {Syntax::Windows, {"/x"}, Action::Invalid, "/x"},
    {Syntax::Windows, {"-platform", "windows"}, Action::Invalid, "-platform"}, // no toolkit here
};

class ParseCommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParseCommandLineTest, Decides) {
    const Case &c = GetParam();
    const std::span<const ToolkitOption> toolkit = c.syntax == Syntax::Posix
                                                       ? std::span<const ToolkitOption>(kToolkit)
                                                       : std::span<const ToolkitOption>();
    const CommandLineRequest request = ParseCommandLine(c.arguments, c.syntax, toolkit);
    EXPECT_EQ(request.action, c.action);
    EXPECT_EQ(request.argument, c.invalid);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLineTest, ::testing::ValuesIn(kCases));

TEST(CommandLineTexts, VersionNamesTheProgramAndItsVersion) {
    EXPECT_EQ(VersionText(), "Почеркон 1.0.0.0");
    EXPECT_EQ(VersionText(), std::string(ApplicationTitle) + " " + std::string(Version));
}

TEST(CommandLineTexts, UsageNamesEveryOptionOfItsPlatformAndTheContact) {
    const struct {
        Syntax syntax;
        std::vector<std::string> mentioned;
        std::vector<std::string> absent;
    } cases[] = {
        {Syntax::Posix,
         {"Использование: pocherkon ", "-h, --help", "--version", "-platform"},
         {"/?", ".exe"}},
        {Syntax::Windows,
         {"Использование: pocherkon.exe ", "/?", "--help", "--version"},
         {"-platform", "Qt"}},
    };
    for (const auto &c : cases) {
        const std::string usage = UsageText(c.syntax);
        for (const auto &text : c.mentioned)
            EXPECT_NE(usage.find(text), std::string::npos) << text;
        for (const auto &text : c.absent)
            EXPECT_EQ(usage.find(text), std::string::npos) << text;
        EXPECT_NE(usage.find(std::string(ContactEmail)), std::string::npos);
        ASSERT_FALSE(usage.empty());
        EXPECT_EQ(usage.back(), '\n');
        EXPECT_EQ(usage.find("\n\n\n"), std::string::npos);
    }
}

TEST(CommandLineTexts, InvalidArgumentIsQuotedOnALineOfItsOwn) {
    EXPECT_EQ(InvalidArgumentText("--bogus"), "Неизвестный параметр: «--bogus»\n");
}

} // namespace
} // namespace pocherkon
