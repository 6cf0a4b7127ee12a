#include "model.h"
#include "texts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pocherkon::measure {
namespace {

TEST(SampleTexts, EachNamedOnceAndFound) {
    std::set<std::string_view> names;
    for (const auto &t : SampleTexts()) {
        EXPECT_TRUE(names.insert(t.name).second) << t.name;
        EXPECT_FALSE(t.text.empty()) << t.name;
        EXPECT_EQ(SampleTextOf(t.name), t.text);
    }
    EXPECT_TRUE(SampleTextOf("NoSuchText").empty());
}

// Each template's figures are the ones the page puts in: the evidence of a
// group has as many as the page gives it.
TEST(SampleTexts, TemplatesHoldTheirFigures) {
    const struct {
        std::string_view name;
        int figures;
    } cases[] = {
        {"ScaledDown", 2},  {"Summary", 6},     {"EvidenceRG1", 3}, {"EvidenceRG2", 2},
        {"EvidenceRG3", 2}, {"EvidenceRG4", 1}, {"EvidenceRG9", 1}, {"EvidenceRG13", 1},
        {"Suggests", 3},    {"ApplyTo", 2},     {"CannotShow", 1},  {"ScaleFromUser", 1},
    };
    // Appended rather than "%" + std::to_string(i), on which GCC 12 at -O3
    // warns of an overlapping copy that cannot happen.
    const auto placeholder = [](int i) {
        std::string mark = "%";
        mark += std::to_string(i);
        return mark;
    };
    for (const auto &c : cases) {
        const std::string text(SampleTextOf(c.name));
        for (int i = 1; i <= c.figures; ++i)
            EXPECT_NE(text.find(placeholder(i)), std::string::npos) << c.name << " %" << i;
        EXPECT_EQ(text.find(placeholder(c.figures + 1)), std::string::npos) << c.name;
    }
}

TEST(SampleTexts, GroupsAPictureShowsAreTheQuestionnaires) {
    std::set<std::string_view> groups;
    for (const auto &g : Groups())
        groups.insert(g.name);
    for (const auto name : GroupsAPictureShows())
        EXPECT_TRUE(groups.count(name)) << name;
    EXPECT_LT(GroupsAPictureShows().size(), groups.size());
}

} // namespace
} // namespace pocherkon::measure
