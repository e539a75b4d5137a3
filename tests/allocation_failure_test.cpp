// Both programs when memory runs out: this test program replaces the global
// operator new with one that can be told to fail at its k-th call, and runs
// runPack and runUnpack in-process with k at every allocation of a run in
// turn, from the first to the last. Each time the run
// must say "out of memory", end with status 1, and leave the output name as
// it was, absent or holding an older file, with no temporary file beside it.
// The input's name is longer than any string keeps inside itself, so that
// copying it allocates too. Under the sanitize preset LeakSanitizer checks
// at exit that nothing was leaked on the way out.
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
#include <set>
#include <string>
#include <vector>

#include "codec/packed_format.h"
#include "file_bytes.h"
#include "pack_driver.h"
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
// 40 bytes: no short-string storage holds it.
const std::string kLongBase = "a-song-with-a-rather-long-file-name";
const std::string kInput = kLongBase + ".wav";
const std::string kPacked = kLongBase + ".SPQ";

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
    test::writeFile(runFile(kInput), test::wavImage(tone()));
  }

  std::string runFile(const std::string& name) const {
    return (dir_.path() / "run" / name).string();
  }

  std::set<std::string> runNames() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "run")) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Checks one program under a failure at each of its allocations in turn,
  // once with no file under the output name and once with an older one.
  void checkFailures(const std::function<int(int, char**)>& program,
                     const std::vector<std::string>& arguments, const std::string& output) {
    // Once for whatever the library sets up on first use, then the reference.
    runInProcess(program, arguments, dir_, 0);
    std::filesystem::remove(runFile(output));
    const InProcessRun complete = runInProcess(program, arguments, dir_, 0);
    ASSERT_EQ(complete.status, 0) << complete.err;
    ASSERT_EQ(std::count(complete.out.begin(), complete.out.end(), '*'), kBlocks);
    ASSERT_TRUE(test::fileExists(runFile(output)));

    const Bytes older = {'o', 'l', 'd'};
    for (long k = 1; k <= complete.allocations; ++k) {
      for (const bool existing : {false, true}) {
        SCOPED_TRACE("failing at allocation " + std::to_string(k) + " of " +
                     std::to_string(complete.allocations) +
                     (existing ? ", older output present" : ", no output before"));
        std::filesystem::remove(runFile(output));
        if (existing) test::writeFile(runFile(output), older);
        const std::set<std::string> before = runNames();
        const InProcessRun run = runInProcess(program, arguments, dir_, k);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "out of memory\n");
        EXPECT_EQ(runNames(), before) << "a file was left or removed";
        if (existing) {
          EXPECT_EQ(test::readFile(runFile(output)), older);
        }
        // Everything a run needs is allocated before its first block.
        const long marks = std::count(run.out.begin(), run.out.end(), '*');
        EXPECT_TRUE(marks == 0 || marks == kBlocks) << marks << " blocks before the failure";
      }
    }
  }

  test::TempDir dir_;
};

TEST_F(AllocationFailureTest, SpqpackReportsItAndLeavesTheOutputNameAsItWas) {
  // -f: the older output is replaced, as the run would replace it.
  checkFailures(runPack, {"spqpack", "-f", kInput, "0", "0.015625"}, kPacked);
}

TEST_F(AllocationFailureTest, SpqunpackReportsItAndLeavesTheOutputNameAsItWas) {
  std::vector<std::string> pack{"spqpack", kInput, "0", "0.015625"};
  ASSERT_EQ(runInProcess(runPack, pack, dir_, 0).status, 0);
  std::filesystem::rename(runFile(kPacked), runFile("packed.SPQ"));
  std::filesystem::remove(runFile(kInput));
  checkFailures(runUnpack, {"spqunpack", "-f", "packed.SPQ"}, kInput);
}

// The coded form: its segments coded on the pool that the blocks borrow,
// and restored as batches of the block pipeline.
TEST_F(AllocationFailureTest, TheCodedFormReportsItAndLeavesTheOutputNameAsItWas) {
  const std::vector<std::string> pack{"spqpack", "-f", "-z", kInput, "0", "0.015625"};
  checkFailures(runPack, pack, kLongBase + ".SPQZ");
  ASSERT_EQ(runInProcess(runPack, pack, dir_, 0).status, 0);
  std::filesystem::rename(runFile(kLongBase + ".SPQZ"), runFile("packed.SPQZ"));
  std::filesystem::remove(runFile(kInput));
  checkFailures(runUnpack, {"spqunpack", "-f", "packed.SPQZ"}, kInput);
}

}  // namespace
}  // namespace spq
