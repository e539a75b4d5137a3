// Helpers that every fuzz target shares.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace spq::fuzz {

using Bytes = std::vector<std::uint8_t>;

// Most blocks that an input may call for. A header can demand millions of
// blocks from a tiny file; the targets skip such inputs so that every run
// stays short (the large-data tests cover long files).
inline constexpr std::int64_t kMaxBlocks = 48;

// cos and sin of 2 pi k / Points in long double, for k from 0 to Points - 1:
// the kernels of the direct sums that the transform is checked against.
template <int Points>
struct UnitCircle {
  long double cos[Points];
  long double sin[Points];
  UnitCircle() {
    for (int k = 0; k < Points; ++k) {
      const long double angle = 2 * std::numbers::pi_v<long double> * k / Points;
      cos[k] = std::cos(angle);
      sin[k] = std::sin(angle);
    }
  }
};

// Aborts with a message naming the broken property when condition is false;
// libFuzzer then keeps the input as a crash. The message, followed by what
// the last program run wrote to standard error (runCapturingErrors), goes
// to standard error and, when the environment names one in
// SPQ_FUZZ_REPORT, to that file: fuzzers run with -close_fd_mask discard
// standard error, so without the file a finding would not say which check
// failed nor what the program said.
void require(bool condition, std::string_view property);

// Runs a program's run (its status returned) with standard error written
// to a scratch file, kept until the next run for require's report.
int runCapturingErrors(const std::function<int()>& run);

// Points standard output at /dev/null for the rest of the process, so that
// the programs' progress marks do not flood the fuzzer's console. Standard
// error stays as it is: the sanitizers report there.
void silenceStandardOutput();

Bytes readWholeFile(const std::filesystem::path& path);
void writeWholeFile(const std::filesystem::path& path, const Bytes& bytes);

// The first count bytes of bytes from offset on, zero-filled beyond its end.
Bytes zeroFilledSlice(const Bytes& bytes, std::size_t offset, std::size_t count);

}  // namespace spq::fuzz
