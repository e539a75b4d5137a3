#include "edge_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace spq {
namespace {

// 600 Samples: a block of 512 and one of 88. Errors of 3 at the four edges
// (Samples 0, 511, 512 and 599, the last block's last) and, mid-block,
// alternately 0 and 2: RMS 3 against RMS sqrt(2), a figure of 3 / sqrt(2).
TEST(EdgeErrorTest, EdgesOfEveryBlockAgainstTheRest) {
  constexpr int kTotal = 600;
  std::vector<std::int16_t> original(kTotal, 100);
  std::vector<std::int16_t> restored(kTotal);
  int mid = 0;
  for (int i = 0; i < kTotal; ++i) {
    const bool edge = i == 0 || i == 511 || i == 512 || i == kTotal - 1;
    restored[i] = static_cast<std::int16_t>(100 + (edge ? 3 : (mid++ % 2) * -2));
  }
  EdgeError edges;
  // Fed in two pieces, the second starting mid-block.
  edges.add(original.data(), restored.data(), 300, 0, kTotal);
  edges.add(original.data() + 300, restored.data() + 300, kTotal - 300, 300, kTotal);
  EXPECT_EQ(edges.edgeSamples(), 4);
  EXPECT_EQ(edges.midSamples(), 596);
  EXPECT_EQ(edges.edgeEnergy(), 36u);
  EXPECT_EQ(edges.midEnergy(), 298u * 4u);
  EXPECT_DOUBLE_EQ(edges.ratio(), 3.0 / std::sqrt(2.0));

  // Merged with a copy of itself the figure stays.
  EdgeError twice = edges;
  twice.merge(edges);
  EXPECT_DOUBLE_EQ(twice.ratio(), 3.0 / std::sqrt(2.0));
}

TEST(EdgeErrorTest, NoFigureWithoutMidBlockErrorOrSamples) {
  const std::vector<std::int16_t> original = {0, 0, 0};
  EdgeError onlyEdges;
  const std::vector<std::int16_t> edgeNoise = {1, 0, 1};
  onlyEdges.add(original.data(), edgeNoise.data(), 3, 0, 3);
  EXPECT_EQ(onlyEdges.ratio(), INFINITY);

  EdgeError exact;
  exact.add(original.data(), original.data(), 3, 0, 3);
  EXPECT_TRUE(std::isnan(exact.ratio()));
  EXPECT_TRUE(std::isnan(EdgeError{}.ratio()));
}

}  // namespace
}  // namespace spq
