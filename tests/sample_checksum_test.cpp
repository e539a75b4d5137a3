#include "sample_checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

namespace spq {
namespace {

SampleChecksum checksumOf(const std::vector<std::int16_t>& samples, std::size_t piece) {
  SampleChecksum checksum;
  for (std::size_t at = 0; at < samples.size(); at += piece) {
    checksum.add(std::span(samples).subspan(at, std::min(piece, samples.size() - at)));
  }
  return checksum;
}

// --snr compares the checksum of its search passes with that of the
// packing: the same Samples must give the same checksum however the reads
// split them, and any one Sample changed must change it.
TEST(SampleChecksum, DependsOnEverySampleAndNotOnHowTheyAreSplit) {
  std::vector<std::int16_t> samples(1031);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(i * 7919 % 65536 - 32768);
  }
  const SampleChecksum whole = checksumOf(samples, samples.size());
  EXPECT_EQ(whole.count(), 1031);
  for (const std::size_t piece : {1, 2, 3, 5, 512, 513}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(checksumOf(samples, piece), whole);
  }
  for (const std::size_t changed :
       {std::size_t{0}, std::size_t{3}, std::size_t{517}, std::size_t{1030}}) {
    SCOPED_TRACE(changed);
    std::vector<std::int16_t> other = samples;
    other[changed] = static_cast<std::int16_t>(other[changed] ^ 1);
    EXPECT_NE(checksumOf(other, 512), whole);
  }
  std::vector<std::int16_t> shorter(samples.begin(), samples.end() - 1);
  EXPECT_NE(checksumOf(shorter, 512), whole);
}

}  // namespace
}  // namespace spq
