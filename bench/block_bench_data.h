// Blocks for the micro-benchmarks of the block operations: samples of tones
// and a little noise like those of make_sample_wav, the stored blocks that
// encodeBlock makes of them, and an output stream that discards everything,
// standing in for the file and for standard output.
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <vector>

namespace spq::bench {

// The command line's defaults: redparam 1, factor 1.
inline constexpr double kRedparam = 1.0;
inline constexpr double kFactor = 1.0;

// count blocks of 512 Samples.
std::vector<std::vector<std::int16_t>> sampleBlocks(int count);

// The 1024 stored values that encodeBlock writes for each of blocks.
std::vector<std::vector<std::int16_t>> storedBlocks(
    const std::vector<std::vector<std::int16_t>>& blocks);

class DiscardBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// While it lives, std::cout (where the progress marks go) discards.
class QuietStdout {
 public:
  QuietStdout();
  ~QuietStdout();
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  DiscardBuffer discard_;
  std::streambuf* saved_;
};

}  // namespace spq::bench
