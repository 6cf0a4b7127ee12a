/*
 * Checks that the questionnaire's selection starts and resets to the same state, and that the
 * tables of groups and marks agree with the tables of rules. Both tables reach a TSelection
 * through member pointers, so a test can fill or compare fields without naming them.
 */
#include "model.h"
#include "rules.h"

#include <gtest/gtest.h>

#include <set>

namespace pocherkon {
namespace {

TEST(Model, DefaultSelectionIsTheQuestionnaireStartState) {
    TSelection expected;
    expected.RG1 = 1;
    expected.RG4 = 2;
    expected.RG5 = 7;
    expected.RG6 = 2;
    expected.RG11 = 1;
    expected.RG12 = 3;
    EXPECT_EQ(DefaultSelection(), expected);
}

TEST(Model, ResetRestoresDefaultsFromAnyState) {
    TSelection s;
    // The value -5 differs from the defaults listed above, so a group that Reset skipped would
    // show.
    for (const auto &g : Groups())
        s.*g.field = -5;
    for (const auto &m : Marks())
        s.*m.field = true;
    Reset(s);
    EXPECT_EQ(s, DefaultSelection());
    Reset(s); // idempotent
    EXPECT_EQ(s, DefaultSelection());
}

TEST(Model, EveryGroupHasARuleWithOneSentencePerOption) {
    ASSERT_EQ(Groups().size(), 13u);
    ASSERT_EQ(GroupRules().size(), 13u);
    std::set<std::string_view> seen;
    for (const auto &rule : GroupRules()) {
        const GroupModel *group = FindGroup(rule.name);
        ASSERT_NE(group, nullptr) << rule.name;
        EXPECT_EQ(group->field, rule.field) << rule.name;
        EXPECT_EQ(group->options.size(), rule.sentences.size()) << rule.name;
        // insert reports false for a name already seen, so two rules cannot share one group.
        EXPECT_TRUE(seen.insert(rule.name).second) << rule.name;
    }
    EXPECT_EQ(FindGroup("RG10"), nullptr);
    // Must hold before the loop, which pairs marks with rules by position.
    ASSERT_EQ(Marks().size(), MarkRules().size());
    for (std::size_t i = 0; i < Marks().size(); ++i) {
        EXPECT_EQ(Marks()[i].name, MarkRules()[i].name);
        EXPECT_EQ(Marks()[i].field, MarkRules()[i].field);
    }
}

} // namespace
} // namespace pocherkon
