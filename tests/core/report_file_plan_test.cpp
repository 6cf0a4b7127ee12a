/*
 * Checks, without saving a file, which methods a save may try on a target and which temporary
 * names count as the saver's own. DecideSave is run first on a table of known plans, then on
 * combinations of facts where rules are checked instead of exact plans. The name tests send owners
 * through TemporaryName and back through TemporaryOwnerOf, then show that near misses yield no
 * owner. The last test covers the digest that forms the machine part of those names.
 */
#include "report_file_plan.h"
#include "report_file_save.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pocherkon::detail {

// Printed by the tables' failure messages.
void PrintTo(Method method, std::ostream *out) {
    // Indexed by the enumerator's value, so the entries must stay in the order of Method's
    // declaration, and a new method needs an entry here.
    static constexpr const char *kNames[] = {"replace",  "create", "create directly",
                                             "in place", "device", "refuse"};
    *out << kNames[static_cast<int>(method)];
}

// GoogleTest finds PrintTo by argument-dependent lookup, which does not look into an unnamed
// namespace, so these printers stand before it.
void PrintTo(const TemporaryOwner &owner, std::ostream *out) {
    *out << owner.machine << " " << owner.process;
}

namespace {

TEST(SavePlan, MethodFollowsFromWhatIsKnownAboutTheTarget) {
    using K = TargetKind;
    using M = Method;
    // The facts read: kind, number of links, writable, keepable. The steps are in the order they
    // are tried. A regular file with two links gets InPlace alone, because a rename over one name
    // would leave the other name with the old text.
    const struct {
        const char *name;
        TargetFacts facts;
        std::vector<Method> steps;
    } cases[] = {
        {"new file", {K::Missing, 1, true, true}, {M::Create, M::CreateDirect}},
        {"plain file of the saver", {K::Regular, 1, true, true}, {M::Replace, M::InPlace}},
        {"second hard link", {K::Regular, 2, true, true}, {M::InPlace}},
        {"many hard links", {K::Regular, 7, true, true}, {M::InPlace}},
        {"another user's file", {K::Regular, 1, true, false}, {M::InPlace}},
        {"read-only file", {K::Regular, 1, false, true}, {M::Refuse}},
        {"read-only, linked, foreign", {K::Regular, 3, false, false}, {M::Refuse}},
        {"folder", {K::Directory, 1, true, true}, {M::Refuse}},
        {"read-only folder", {K::Directory, 1, false, false}, {M::Refuse}},
        {"pipe or device", {K::Device, 1, true, true}, {M::Device}},
        {"device of another user", {K::Device, 1, false, false}, {M::Device}},
        {"link loop", {K::LinkLoop, 1, true, true}, {M::Refuse}},
    };
    // Whole plans are compared, so a missing fallback or a swapped order fails as well as a wrong
    // method.
    for (const auto &c : cases)
        EXPECT_EQ(DecideSave(c.facts), c.steps) << c.name;
}

// Whatever the facts, a plan never goes on to a method that could lose the
// old file.
TEST(SavePlan, EveryCombinationHasASafePlan) {
    // Five kinds, two link counts and two flags give 5 * 2 * 2 * 2 = 40 plans. The kinds are
    // listed by hand, so a new one is covered only once it is added here.
    const TargetKind kinds[] = {TargetKind::Missing, TargetKind::Regular, TargetKind::Directory,
                                TargetKind::Device, TargetKind::LinkLoop};
    for (const TargetKind kind : kinds)
        for (const unsigned links : {1u, 2u})
            for (const bool writable : {true, false})
                for (const bool keepable : {true, false}) {
                    const std::vector<Method> steps = DecideSave({kind, links, writable, keepable});
                    // Must end the test on an empty plan, since front() on the next line needs an
                    // element.
                    ASSERT_FALSE(steps.empty());
                    SCOPED_TRACE(::testing::PrintToString(steps.front()));
                    // Only a replacement and a new file have a step to give
                    // way to, and nothing gives way to them.
                    for (std::size_t i = 1; i < steps.size(); ++i) {
                        const Method from = steps[i - 1];
                        const Method to = steps[i];
                        EXPECT_TRUE((from == Method::Replace && to == Method::InPlace) ||
                                    (from == Method::Create && to == Method::CreateDirect));
                    }
                    // The allowed pairs imply this too: neither InPlace nor CreateDirect may be
                    // followed by another step.
                    EXPECT_LE(steps.size(), 2u);
                    // An existing file is never made anew under its name.
                    for (const Method method : steps)
                        if (kind != TargetKind::Missing) {
                            EXPECT_TRUE(method != Method::Create && method != Method::CreateDirect);
                        }
                    // A read-only file is refused whatever its links and owner; no second step may
                    // follow the refusal.
                    if (kind == TargetKind::Regular && !writable) {
                        EXPECT_EQ(steps, std::vector<Method>{Method::Refuse});
                    }
                }
}

// ---- Temporary names ----------------------------------------------------------

TEST(TemporaryNames, CarryTheirMakerThere) {
    const TemporaryOwner owner{"0123456789abcdef", 4242};
    // The name is spelled out because a round trip alone would not notice a changed format, and a
    // changed format would leave files of earlier saves unrecognised.
    EXPECT_EQ(TemporaryName(owner, 0x0badf00d), ".~pocherkon-0123456789abcdef-4242-0badf00d.tmp");
    // Process ids 1 and 4294967295 are the ends of the accepted range; the next test has 0 and
    // 4294967296 refused.
    const TemporaryOwner owners[] = {
        owner,
        {MachineDigest("linux boot pid:[4026531836]"), 1},
        {MachineDigest("windows host guid"), 4294967295u},
    };
    // Small random values test the padding: 1 has to be written as 00000001, since a name with
    // only seven digits there is refused.
    for (const TemporaryOwner &o : owners)
        for (const std::uint32_t random : {0u, 1u, 0xFFFFFFFFu, RandomBits()}) {
            const std::string name = TemporaryName(o, random);
            EXPECT_EQ(TemporaryOwnerOf(name), o) << name;
        }
}

// Only names the writer itself makes are ever taken for its leftovers: not
// the forms of earlier versions, which carried no machine, nor near misses.
TEST(TemporaryNames, AnyOtherNameHasNoMaker) {
    // Names must match the written form character for character. Upper-case digits or 04242 for
    // 4242 would give the same numbers, yet they are refused. A name wrongly accepted could belong
    // to a user's file, which a later save might then remove as a leftover.
    const char *names[] = {
        "Диагноз.txt",
        "",
        ".~pocherkon-.tmp",
        ".r.txt.~pocherkon-3999999-Zq7Lp2",
        ".Диагноз.txt.~pocherkon-4242-a1B2c3",
        "~pocherkon-4242-0badf00d.tmp",
        "~pocherkon-0123456789abcdef-4242-0badf00d.tmp",   // not hidden
        "x.~pocherkon-0123456789abcdef-4242-0badf00d.tmp", // not at the start
        ".~pocherkon-0123456789abcdef-4242-0badf00d.txt",
        ".~pocherkon-0123456789abcdef-4242-0badf00d",
        ".~pocherkon-0123456789ABCDEF-4242-0badf00d.tmp",
        ".~pocherkon-0123456789abcde-4242-0badf00d.tmp",   // fifteen digits
        ".~pocherkon-0123456789abcdef0-4242-0badf00d.tmp", // seventeen
        ".~pocherkon-0123456789abcdeg-4242-0badf00d.tmp",
        ".~pocherkon-0123456789abcdef--0badf00d.tmp", // no process
        ".~pocherkon-0123456789abcdef-0-0badf00d.tmp",
        ".~pocherkon-0123456789abcdef-04242-0badf00d.tmp",
        ".~pocherkon-0123456789abcdef-42x2-0badf00d.tmp",
        ".~pocherkon-0123456789abcdef-4294967296-0badf00d.tmp", // past 32 bits
        ".~pocherkon-0123456789abcdef-12345678901-0badf00d.tmp",
        ".~pocherkon-0123456789abcdef-4242-0badf00.tmp",
        ".~pocherkon-0123456789abcdef-4242-0badf00d0.tmp",
        ".~pocherkon-0123456789abcdef-4242-0BADF00D.tmp",
        ".~pocherkon-0123456789abcdef-4242_0badf00d.tmp",
    };
    for (const char *name : names)
        EXPECT_FALSE(TemporaryOwnerOf(name).has_value()) << name;
}

// A set of process ids has one digest wherever it is computed; where none
// is known, this process's files match no other process's.
TEST(TemporaryNames, MachineDigestIsStableAndTellsSetsApart) {
    EXPECT_EQ(MachineDigest("linux a pid:[1]"), MachineDigest("linux a pid:[1]"));
    EXPECT_NE(MachineDigest("linux a pid:[1]"), MachineDigest("linux a pid:[2]"));
    EXPECT_NE(MachineDigest("linux a pid:[1]"), MachineDigest("linux b pid:[1]"));
    // Both calls run in this process, so this shows only that the digest stays the same within one
    // process.
    EXPECT_EQ(MachineDigest(""), MachineDigest(""));
    // A digest of any text must fit the machine part of a name, sixteen lower-case hexadecimal
    // digits, or the saver could not recognise its own files.
    for (const std::string &digest : {MachineDigest("x"), MachineDigest("")})
        EXPECT_TRUE(TemporaryOwnerOf(TemporaryName({digest, 1}, 0))) << digest;
}

} // namespace
} // namespace pocherkon::detail
