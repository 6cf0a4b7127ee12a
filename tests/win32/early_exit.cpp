// A test program that ends in the middle of its tests with status 0, as a
// Wine process torn down from outside does; the test harness must report it.

#include <gtest/gtest.h>

#include <cstdlib>

TEST(EarlyExit, EndsTheProgram) { std::exit(0); }

TEST(EarlyExit, NeverRuns) { SUCCEED(); }
