// Both programs when memory runs out: this test program replaces the global
// operator new with one that can be told to fail at its k-th call, and runs
// runPack and runUnpack in-process with k at every allocation of a run in
// turn: the first, those in the middle of its blocks and the last. Each time the run
// must say "out of memory", end with status 1, and leave an output file that
// holds the header and exactly the blocks completed before the failure (those
// whose progress mark was printed). Under the sanitize preset LeakSanitizer
// checks at exit that nothing was leaked on the way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "pack_driver.h"
#include "packed_format.h"
#include "temp_dir.h"
#include "unpack_driver.h"
#include "wav_image.h"

namespace {

// Calls of operator new since the counter was armed; the call numbered
// failAt (counting from 1) throws std::bad_alloc. 0: never armed.
long allocationCalls = 0;
long failAt = 0;
bool armed = false;

void* allocate(std::size_t size) {
  if (armed && ++allocationCalls == failAt) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace spq {
namespace {

using test::Bytes;

constexpr int kSamples = 3 * packed::kBlockSize - 100;  // three blocks, the last one short
constexpr int kBlocks = 3;
constexpr std::size_t kWavHeaderSize = 44;

struct InProcessRun {
  int status = -1;
  std::string out;
  std::string err;
  long allocations = 0;  // calls of operator new during the run
};

// Runs program with argv in directory, standard output and standard error
// captured in files; the k-th allocation fails (never when k is 0).
InProcessRun runInProcess(const std::function<int(int, char**)>& program,
                          std::vector<std::string> arguments, const test::TempDir& directory,
                          long k) {
  const std::string outPath = directory.file("stdout.txt");
  const std::string errPath = directory.file("stderr.txt");
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(directory.path() / "run");

  std::cout.flush();
  std::fflush(stdout);
  const int savedOut = dup(STDOUT_FILENO);
  const int savedErr = dup(STDERR_FILENO);
  const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(outFd, STDOUT_FILENO);
  dup2(errFd, STDERR_FILENO);

  InProcessRun run;
  allocationCalls = 0;
  failAt = k;
  armed = true;
  run.status = program(static_cast<int>(arguments.size()), argv.data());
  armed = false;
  run.allocations = allocationCalls;

  std::cout.flush();
  std::fflush(stdout);
  dup2(savedOut, STDOUT_FILENO);
  dup2(savedErr, STDERR_FILENO);
  for (int fd : {savedOut, savedErr, outFd, errFd}) close(fd);
  std::filesystem::current_path(previous);

  const Bytes out = test::readFile(outPath);
  const Bytes err = test::readFile(errPath);
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  return run;
}

std::vector<std::int16_t> tone() {
  std::vector<std::int16_t> samples(kSamples);
  for (int i = 0; i < kSamples; ++i)
    samples[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
  return samples;
}

class AllocationFailureTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_.path() / "run");
    test::writeFile(runFile("song.wav"), test::wavImage(tone()));
  }

  std::string runFile(const std::string& name) const {
    return (dir_.path() / "run" / name).string();
  }

  // Checks one program under a failure at each of its allocations in turn,
  // against a run that does not fail. sizeAfter(n): the output's size once n
  // blocks are written.
  void checkFailures(const std::function<int(int, char**)>& program,
                     const std::vector<std::string>& arguments, const std::string& output,
                     const std::function<std::size_t(long)>& sizeAfter) {
    // Once for whatever the library sets up on first use, then the reference.
    runInProcess(program, arguments, dir_, 0);
    const InProcessRun complete = runInProcess(program, arguments, dir_, 0);
    ASSERT_EQ(complete.status, 0) << complete.err;
    ASSERT_EQ(std::count(complete.out.begin(), complete.out.end(), '*'), kBlocks);
    const Bytes full = test::readFile(runFile(output));
    ASSERT_EQ(full.size(), sizeAfter(kBlocks));

    bool failedInsideTheBlocks = false;
    for (long k = 1; k <= complete.allocations; ++k) {
      SCOPED_TRACE("failing at allocation " + std::to_string(k) + " of " +
                   std::to_string(complete.allocations));
      std::filesystem::remove(runFile(output));
      const InProcessRun run = runInProcess(program, arguments, dir_, k);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "out of memory\n");
      const long marks = std::count(run.out.begin(), run.out.end(), '*');
      if (k == 1) {
        EXPECT_FALSE(test::fileExists(runFile(output))) << "created before the first allocation";
        continue;
      }
      if (k == complete.allocations) {
        EXPECT_EQ(marks, kBlocks - 1) << "the last allocation is the last block's";
      }
      failedInsideTheBlocks = failedInsideTheBlocks || (marks > 0 && marks < kBlocks - 1);
      if (!test::fileExists(runFile(output))) {
        EXPECT_EQ(marks, 0) << "marks printed but no output file";
        continue;
      }
      const Bytes written = test::readFile(runFile(output));
      EXPECT_EQ(written.size(), sizeAfter(marks)) << "the header and the blocks completed";
      EXPECT_TRUE(std::equal(written.begin(), written.end(), full.begin()))
          << "what was written differs from the run that did not fail";
    }
    EXPECT_TRUE(failedInsideTheBlocks) << "no allocation fell between two blocks";
  }

  test::TempDir dir_;
};

TEST_F(AllocationFailureTest, SpqpackReportsItAndKeepsTheBlocksCompleted) {
  checkFailures(runPack, {"spqpack", "song.wav", "0", "0.015625"}, "song.SPQ", [](long blocks) {
    return packed::kHeaderSize + static_cast<std::size_t>(blocks) * packed::kBlockBytes;
  });
}

TEST_F(AllocationFailureTest, SpqunpackReportsItAndKeepsTheBlocksCompleted) {
  std::vector<std::string> pack{"spqpack", "song.wav", "0", "0.015625"};
  ASSERT_EQ(runInProcess(runPack, pack, dir_, 0).status, 0);
  std::filesystem::rename(runFile("song.SPQ"), runFile("packed.SPQ"));
  std::filesystem::remove(runFile("song.wav"));
  checkFailures(runUnpack, {"spqunpack", "packed.SPQ"}, "song.wav", [](long blocks) {
    const long samples = std::min<long>(blocks * packed::kBlockSize, kSamples);
    return kWavHeaderSize + 2 * static_cast<std::size_t>(samples);
  });
}

}  // namespace
}  // namespace spq
