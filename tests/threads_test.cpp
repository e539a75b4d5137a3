// Both programs give the same bytes, messages and status whatever the
// number of threads that code the blocks: on long inputs (where workers
// run), short and streamed ones, packed files cut short, and with the
// warnings that count limited parts and saturated samples.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/packed_format.h"
#include "file_bytes.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

using test::Bytes;

// Long enough for many batches of 32 blocks on every thread count tried.
constexpr int kBlocks = 700;

std::vector<std::int16_t> noise(std::size_t count) {
  std::vector<std::int16_t> samples(count);
  std::uint32_t state = 12345;
  for (auto& sample : samples) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<std::int16_t>(state >> 16);
  }
  return samples;
}

// The files every run reads, in its working directory.
void writeInputs(const test::TempDir& dir) {
  const std::vector<std::int16_t> samples = noise(kBlocks * packed::kBlockSize + 300);
  const Bytes wav = test::wavImage(samples);
  test::writeFile(dir.file("song.wav"), wav);
  // A header that declares more than the file holds.
  test::writeFile(dir.file("short.wav"), test::wavImage(samples, 2 * kBlocks * 1024));
  // Full-scale blocks stored with a large step: many samples saturate.
  const std::vector<std::int16_t> stored = noise(kBlocks * packed::kBlockValues);
  const Bytes packedFile =
      test::packedImage("restored.wav", 0.5, test::wavHeader(kBlocks * 1024), stored);
  test::writeFile(dir.file("loud.SPQ"), packedFile);
  // Cut inside a block, well past the first batches.
  test::writeFile(dir.file("cut.SPQ"),
                  Bytes(packedFile.begin(),
                        packedFile.begin() + packed::kHeaderSize + 500 * packed::kBlockBytes + 77));
}

struct Case {
  const char* what;
  std::string command;  // a shell command; THREADS stands for the -j option
  std::string output;   // the file it writes, or empty for standard output
};

const std::vector<Case> kCases = {
    {"a long file", "spqpack THREADS song.wav", "song.SPQ"},
    {"limited parts", "spqpack THREADS -o small.SPQ song.wav 1 0.001", "small.SPQ"},
    {"a file shorter than declared", "spqpack THREADS short.wav", "short.SPQ"},
    {"a stream to a file", "cat song.wav | spqpack THREADS -o s.SPQ -", "s.SPQ"},
    {"a stream to standard output", "cat short.wav | spqpack THREADS -", ""},
    {"saturated samples", "spqunpack THREADS -o loud.wav loud.SPQ", "loud.wav"},
    {"a packed file cut short", "spqunpack THREADS -o cut.wav cut.SPQ", "cut.wav"},
    {"a cut stream to standard output", "cat cut.SPQ | spqunpack THREADS -c -", ""},
    {"a stream to a file", "cat loud.SPQ | spqunpack THREADS -o s.wav -", "s.wav"},
    {"a step searched for", "spqpack THREADS --snr 30 -o snr.SPQ song.wav", "snr.SPQ"},
    {"the coded form", "spqpack THREADS -z -o song.SPQZ song.wav 1 0.001", "song.SPQZ"},
    {"from the coded form",
     "spqpack -j 1 -q -z -o song.SPQZ song.wav && spqunpack THREADS -o z.wav song.SPQZ", "z.wav"},
    {"the midpoint restore", "spqunpack THREADS --midpoint -o loud.wav loud.SPQ", "loud.wav"},
    {"the midpoint restore of the coded form",
     "spqpack -j 1 -q -z -o song.SPQZ song.wav 1 0.01 && "
     "spqunpack THREADS --midpoint -o z.wav song.SPQZ",
     "z.wav"},
    {"a step searched for the midpoint restore",
     "spqpack THREADS --snr 30 --midpoint -o snr.SPQ song.wav", "snr.SPQ"},
};

struct Outcome {
  test::ProgramResult result;
  Bytes output;
};

Outcome run(const Case& c, const std::string& threads) {
  const test::TempDir dir;
  writeInputs(dir);
  std::string command = c.command;
  command.replace(command.find("THREADS"), 7, threads);
  const auto directory = [](const std::string& program) {
    return program.substr(0, program.rfind('/'));
  };
  const std::string path =
      "PATH=" + directory(test::kSpqpack) + ":" + directory(test::kSpqunpack) + ":/usr/bin:/bin;";
  Outcome got;
  got.result = test::runProgram("/bin/sh", {"-c", path + " " + command}, {dir.path().string()});
  if (!c.output.empty()) got.output = test::readFile(dir.file(c.output));
  return got;
}

TEST(Threads, EveryThreadCountGivesTheSameBytesAndMessages) {
  for (const Case& c : kCases) {
    const Outcome one = run(c, "-j 1");
    ASSERT_EQ(one.result.status, 0) << c.what << ": " << one.result.err;
    for (const std::string threads : {"-j 2", "-j 3", "-j 7", "--threads 16", "-j 0", ""}) {
      SCOPED_TRACE(std::string(c.what) + ", \"" + threads + "\"");
      const Outcome many = run(c, threads);
      EXPECT_EQ(many.result.status, one.result.status);
      EXPECT_EQ(many.result.err, one.result.err);
      EXPECT_TRUE(many.result.out == one.result.out) << "standard output differs";
      EXPECT_TRUE(many.output == one.output) << "the output file differs";
    }
  }
}

}  // namespace
}  // namespace spq
