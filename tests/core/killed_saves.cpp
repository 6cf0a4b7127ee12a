/*
 * Judges the files left behind when a saving process is killed repeatedly. The constructor times
 * real saves to choose the range of waiting times, Check inspects the directory after each kill
 * and gathers what was seen, and Finish uses that record after a last complete save. The seed is
 * put into failure messages so that the waiting times can be drawn again.
 */
#include "killed_saves.h"

#include "report_file_save.h"
#include "test_support.h"

#include <algorithm>

namespace pocherkon::test {

namespace fs = std::filesystem;

KilledSaves::KilledSaves(fs::path file, std::string before, std::string first, std::string second,
                         const std::function<void(int)> &save)
    : file_(std::move(file)), before_(std::move(before)), first_(std::move(first)),
      second_(std::move(second)), seed_(std::random_device{}()), random_(seed_) {
    constexpr int kTimed = 5;
    const auto start = std::chrono::steady_clock::now();
    // Five saves are averaged, alternating first and second report; the file is reset to its
    // earlier contents afterwards.
    for (int i = 0; i < kTimed; ++i)
        save(i);
    // The floor of 50 microseconds keeps the range of waits from shrinking to nothing on a fast
    // disk.
    perSave_ = std::max(std::chrono::microseconds(50),
                        std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - start) /
                            kTimed);
    moment_ = std::uniform_int_distribution<std::int64_t>(0, 2 * perSave_.count());
    WriteBytes(file_, before_);
}

std::chrono::microseconds KilledSaves::Moment() {
    return std::chrono::microseconds(moment_(random_));
}

::testing::AssertionResult KilledSaves::Check(int round, unsigned long killed) {
    // Recorded before the listing is examined, since this process's own temporary file may be in
    // it.
    killed_.insert(killed);
    ++rounds_;
    const auto failure = [&] {
        return ::testing::AssertionFailure() << "round " << round << ", seed " << seed_ << ": ";
    };
    const std::string now = ReadAll(file_);
    if (now != first_ && now != second_ && now != before_)
        return failure() << "the file holds " << now.size() << " other bytes";
    seen_.insert(now == first_ ? "first" : now == second_ ? "second" : "before");
    const std::string name = Utf8Of(file_.filename());
    for (const std::string &other : Listing(file_.parent_path())) {
        if (other == name)
            continue;
        // The owner may be a saver killed in any round so far, because leftovers can outlast a
        // round.
        const auto owner = detail::TemporaryOwnerOf(other);
        if (!owner || !killed_.count(owner->process))
            return failure() << other << " is not a killed saver's temporary file";
        const std::string left = ReadAll(file_.parent_path() / PathOf(other));
        // The earlier contents are not accepted here: a temporary file holds one of the two new
        // reports.
        if (left != first_ && left != second_)
            return failure() << other << " holds " << left.size() << " other bytes";
        // A leftover still present in later rounds is counted once.
        if (counted_.insert(other).second)
            ++leftovers_;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult KilledSaves::Finish() const {
    const std::set<std::string> listing = Listing(file_.parent_path());
    if (listing != std::set<std::string>{Utf8Of(file_.filename())})
        return ::testing::AssertionFailure() << listing.size() << " files left after a save";
    if (!seen_.count("first") || !seen_.count("second"))
        return ::testing::AssertionFailure() << "not both reports seen whole, seed " << seed_;
    return ::testing::AssertionSuccess();
}

std::string KilledSaves::Summary() const {
    return "kill loop: " + std::to_string(rounds_) + " rounds, " + std::to_string(leftovers_) +
           " left a complete temporary file, " + std::to_string(perSave_.count()) + " us per save";
}

} // namespace pocherkon::test
