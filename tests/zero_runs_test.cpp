/*
 * Checks the counting of zeros and of their runs over values that arrive in pieces, the ratios
 * drawn from the counts, and the merging of two counts. A helper feeds the pieces in order to one
 * counter, so a run may cross from a piece into the next, whereas a merge must not join the runs
 * of its two sides.
 */
#include "zero_runs.h"

#include <gtest/gtest.h>

#include <vector>

namespace spq {
namespace {

ZeroRuns countOf(const std::vector<std::vector<std::int16_t>>& pieces) {
  ZeroRuns z;
  for (const auto& piece : pieces) z.add(piece.data(), static_cast<int>(piece.size()));
  return z;
}

TEST(ZeroRunsTest, CountsZerosAndTheirRunsInOrder) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::int16_t>> pieces;  // handed to add() one by one
    std::int64_t values, zeros, runs, longest;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, 0, 0, 0, 0},
      {"no zero", {{1, -1, 32767, -32768}}, 4, 0, 0, 0},
      {"all zeros", {std::vector<std::int16_t>(1024, 0)}, 1024, 1024, 1, 1024},
      {"runs of 2, 1 and 3", {{0, 0, 1, 0, 5, 0, 0, 0}}, 8, 6, 3, 3},
      {"a run that goes on into the next piece", {{1, 0, 0}, {0, 2}, {0}}, 6, 4, 2, 3},
      {"a piece of zeros between zeros", {{0}, {0, 0}, {0}}, 4, 4, 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ZeroRuns z = countOf(c.pieces);
    EXPECT_EQ(z.values(), c.values);
    EXPECT_EQ(z.zeros(), c.zeros);
    EXPECT_EQ(z.runs(), c.runs);
    EXPECT_EQ(z.longestRun(), c.longest);
  }
}

TEST(ZeroRunsTest, ShareAndMeanRunAreRatiosAndZeroWhenUndefined) {
  // Six of the eight values are zero, in three runs, so the share is 0.75 and the mean run 6 / 3 =
  // 2.
  const ZeroRuns z = countOf({{0, 0, 1, 0, 5, 0, 0, 0}});
  EXPECT_DOUBLE_EQ(z.zeroShare(), 6.0 / 8.0);
  EXPECT_DOUBLE_EQ(z.meanRun(), 2.0);

  const ZeroRuns none = countOf({{7, 7}});
  EXPECT_EQ(none.zeroShare(), 0.0);
  EXPECT_EQ(none.meanRun(), 0.0);
  EXPECT_EQ(ZeroRuns{}.zeroShare(), 0.0);
}

TEST(ZeroRunsTest, MergedSequencesKeepTheirRunsApart) {
  ZeroRuns total = countOf({{1, 0, 0}});
  // Two zeros end the first sequence and three begin the second; joined they would make one run of
  // 5 instead of two with a longest of 3.
  total.merge(countOf({{0, 0, 0, 3}}));
  EXPECT_EQ(total.values(), 7);
  EXPECT_EQ(total.zeros(), 5);
  EXPECT_EQ(total.runs(), 2);
  EXPECT_EQ(total.longestRun(), 3);

  // Nor does a zero added after the merge continue the other's last run.
  const std::int16_t zero = 0;
  ZeroRuns first = countOf({{0, 0}});
  first.merge(countOf({{0}}));
  first.add(&zero, 1);
  EXPECT_EQ(first.runs(), 3);
  EXPECT_EQ(first.longestRun(), 2);
}

}  // namespace
}  // namespace spq
