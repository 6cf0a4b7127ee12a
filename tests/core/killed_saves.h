#pragma once

// The checks of a save killed at a random moment, round after round, shared
// by both systems' tests: each starts its saver (a process that saves two
// reports in turn for ever and tells when it starts and when each save has
// ended) and kills it its own way.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>

namespace pocherkon::test {

class KilledSaves {
public:
    // `save(i)` saves the first report when i is even, the second when it
    // is odd; it is timed here, then `file` is made to hold `before`.
    KilledSaves(std::filesystem::path file, std::string before, std::string first,
                std::string second, const std::function<void(int)> &save);

    // How many saves the saver is to have ended before the wait for the
    // kill begins: the kills fall in its first, second and third save
    // alike, so that both reports turn up however long a save takes there.
    static int SavesFirst(int round) { return round % 3; }

    // A moment to wait before the kill, spread over about two saves as
    // timed.
    std::chrono::microseconds Moment();

    // After the kill of the saver with this process id: the file is one of
    // the reports (or the file before the first save) whole; any other
    // file is the complete report under the temporary name of a killed
    // saver, which the next save removes.
    ::testing::AssertionResult Check(int round, unsigned long killed);

    // After one more save once the rounds are over: the file alone is left,
    // and both reports have been seen whole (most kills fall mid-save).
    ::testing::AssertionResult Finish() const;

    // For the log: rounds, leftovers, the measured time per save.
    std::string Summary() const;

    int leftovers() const { return leftovers_; }

private:
    std::filesystem::path file_;
    std::string before_, first_, second_;
    std::chrono::microseconds perSave_{};
    unsigned seed_;
    std::mt19937 random_;
    std::uniform_int_distribution<std::int64_t> moment_;
    int rounds_ = 0;
    int leftovers_ = 0;
    std::set<std::string> seen_, counted_;
    std::set<unsigned long> killed_;
};

} // namespace pocherkon::test
