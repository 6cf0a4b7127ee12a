#include "report_file_plan.h"
#include "report_file_save.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pocherkon::detail {

// Printed by the tables' failure messages.
void PrintTo(Method method, std::ostream *out) { *out << MethodName(method); }

namespace {

TEST(SavePlan, MethodFollowsFromWhatIsKnownAboutTheTarget) {
    using K = TargetKind;
    using M = Method;
    using R = Refusal;
    const struct {
        const char *name;
        TargetFacts facts;
        SavePlan plan;
    } cases[] = {
        {"new file", {K::Missing, 1, true, true}, {{M::Create, M::CreateDirect}, R::None}},
        {"plain file of the saver",
         {K::Regular, 1, true, true},
         {{M::Replace, M::InPlace}, R::None}},
        {"second hard link", {K::Regular, 2, true, true}, {{M::InPlace}, R::None}},
        {"many hard links", {K::Regular, 7, true, true}, {{M::InPlace}, R::None}},
        {"another user's file", {K::Regular, 1, true, false}, {{M::InPlace}, R::None}},
        {"read-only file", {K::Regular, 1, false, true}, {{M::Refuse}, R::ReadOnly}},
        {"read-only, linked, foreign", {K::Regular, 3, false, false}, {{M::Refuse}, R::ReadOnly}},
        {"folder", {K::Directory, 1, true, true}, {{M::Refuse}, R::IsDirectory}},
        {"read-only folder", {K::Directory, 1, false, false}, {{M::Refuse}, R::IsDirectory}},
        {"pipe or device", {K::Device, 1, true, true}, {{M::Device}, R::None}},
        {"device of another user", {K::Device, 1, false, false}, {{M::Device}, R::None}},
        {"link loop", {K::LinkLoop, 1, true, true}, {{M::Refuse}, R::LinkLoop}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SavePlan plan = DecideSave(c.facts);
        EXPECT_EQ(plan.steps, c.plan.steps);
        EXPECT_EQ(plan.refusal, c.plan.refusal);
    }
}

// Whatever the facts, a plan never goes on to a method that could lose the
// old file, and it refuses exactly when it names a reason.
TEST(SavePlan, EveryCombinationHasASafePlan) {
    const TargetKind kinds[] = {TargetKind::Missing, TargetKind::Regular, TargetKind::Directory,
                                TargetKind::Device, TargetKind::LinkLoop};
    for (const TargetKind kind : kinds)
        for (const unsigned links : {1u, 2u})
            for (const bool writable : {true, false})
                for (const bool keepable : {true, false}) {
                    const SavePlan plan = DecideSave({kind, links, writable, keepable});
                    ASSERT_FALSE(plan.steps.empty());
                    SCOPED_TRACE(std::string(MethodName(plan.steps.front())));
                    const bool refused = plan.steps == std::vector<Method>{Method::Refuse};
                    EXPECT_EQ(refused, plan.refusal != Refusal::None);
                    // Only a replacement and a new file have a step to give
                    // way to, and nothing gives way to them.
                    for (std::size_t i = 1; i < plan.steps.size(); ++i) {
                        const Method from = plan.steps[i - 1];
                        const Method to = plan.steps[i];
                        EXPECT_TRUE((from == Method::Replace && to == Method::InPlace) ||
                                    (from == Method::Create && to == Method::CreateDirect));
                    }
                    EXPECT_LE(plan.steps.size(), 2u);
                    // An existing file is never made anew under its name.
                    for (const Method method : plan.steps)
                        if (kind != TargetKind::Missing) {
                            EXPECT_TRUE(method != Method::Create && method != Method::CreateDirect);
                        }
                    if (kind == TargetKind::Regular && !writable) {
                        EXPECT_TRUE(refused);
                    }
                }
}

// Only names the writer itself makes are ever taken for its leftovers.
TEST(SavePlan, TemporaryNamesAreRecognisedWithTheirProcess) {
    const struct {
        std::string name;
        unsigned long owner;
    } cases[] = {
        {".Диагноз.txt.~pocherkon-4242-a1B2c3", 4242},
        {"..~pocherkon-7-zzzzzz", 7},
        {".a.b.~pocherkon-1-000000", 1},
        {"~pocherkon-4242-0badf00d.tmp", 4242},
        {"Диагноз.txt", 0},
        {".Диагноз.txt.~pocherkon-4242-a1B2c", 0},   // five characters
        {".Диагноз.txt.~pocherkon-4242-a1B2c3d", 0}, // seven
        {".Диагноз.txt.~pocherkon--a1B2c3", 0},      // no process
        {".Диагноз.txt.~pocherkon-42x2-a1B2c3", 0},
        {"Диагноз.txt.~pocherkon-4242-a1B2c3", 0}, // not hidden
        {".Диагноз.txt~pocherkon-4242-a1B2c3", 0}, // no dot before the mark
        {"x~pocherkon-4242-0badf00d.tmp", 0},      // not at the start
        {"~pocherkon-4242-0badf00d.txt", 0},
        {"~pocherkon-4242-0bad-00d.tmp", 0},
        {"~pocherkon-4242-a1B2c3", 0},           // the other platform's form, unhidden
        {".x.~pocherkon-12345678901-a1B2c3", 0}, // eleven digits
    };
    for (const auto &c : cases)
        EXPECT_EQ(TemporaryOwner(c.name), c.owner) << c.name;
}

} // namespace
} // namespace pocherkon::detail
