// Runs a fuzz target once on each file named on the command line, and on
// every file in each directory named there, the way libFuzzer replays a
// corpus. Built without libFuzzer, so that the test suite (plain, under the
// sanitizers or under valgrind) replays the seed corpus and the saved
// findings with the same checks as the fuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsNamedBy(const fs::path& argument) {
  std::vector<fs::path> inputs;
  if (fs::is_directory(argument)) {
    for (const auto& entry : fs::directory_iterator(argument)) {
      if (entry.is_regular_file() && entry.path().filename().string().front() != '.') {
        inputs.push_back(entry.path());
      }
    }
    std::sort(inputs.begin(), inputs.end());
  } else if (fs::exists(argument)) {
    inputs.push_back(argument);
  } else {
    std::fprintf(stderr, "replay: %s does not exist, nothing to replay there\n", argument.c_str());
  }
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    for (const fs::path& input : inputsNamedBy(fs::absolute(argv[i]))) {
      std::fprintf(stderr, "replay: %s\n", input.c_str());
      const spq::fuzz::Bytes bytes = spq::fuzz::readWholeFile(input);
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++replayed;
    }
  }
  std::fprintf(stderr, "replay: %d inputs ran, every check held\n", replayed);
  return replayed > 0 ? 0 : 1;
}
