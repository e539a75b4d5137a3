// spqpack and spqunpack when a read, a write, the last close, the rename or
// an allocation fails at an exact point of a run, made to happen by the
// fault-injection library. Each run must report the failure with its own
// message and status 1 and leave the directory as it was: the output name
// absent or still holding the older file, and no temporary file beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "codec/packed_format.h"
#include "fault_run.h"
#include "file_bytes.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

constexpr int kBlocks = 100;  // more than one read-ahead and one write piece of 64 KiB
// With three coding threads the reader runs at most 8 batches of 32 blocks
// (and one read-ahead window) ahead of the writer: a fault at block 700 of
// 800 comes with workers busy ahead of it and with blocks written before it.
constexpr int kThreadedBlocks = 800;
constexpr int kThreadedFaultBlock = 700;
// With ".wav" 40 bytes: longer than a string keeps inside itself.
const std::string kBase = "a-recording-with-a-long-name-0123456";

struct Program {
  std::string what;
  std::string path;
  // Before the input on the command line; -f: an older output is replaced.
  std::vector<std::string> options = {"-f", "-j", "1"};
  std::string input;  // as named on the command line
  Bytes inputBytes;
  std::string output;
  std::int64_t midHeader = 0;  // offsets inside the input
  std::int64_t midBlock = 0;   // past the first read-ahead, so a temporary exists by then
};

std::vector<std::int16_t> ramp(std::size_t count) {
  std::vector<std::int16_t> values(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = static_cast<std::int16_t>(i % 3000 - 1500);
  return values;
}

// The programs on inputs of the given number of blocks.
Program packer(int blocks = kBlocks) {
  Program program;
  program.what = "spqpack";
  program.path = test::kSpqpack;
  program.input = kBase + ".wav";
  program.inputBytes = test::wavImage(ramp(static_cast<std::size_t>(blocks) * packed::kBlockSize));
  program.output = kBase + ".SPQ";
  program.midHeader = 20;
  program.midBlock = 44 + 80 * 1024 + 300;
  return program;
}

Program unpacker(int blocks = kBlocks) {
  Program program;
  program.what = "spqunpack";
  program.path = test::kSpqunpack;
  program.input = kBase + ".SPQ";
  program.inputBytes = test::packedImage(
      kBase + ".wav", 1.0 / 64, test::wavHeader(blocks * 1024),
      std::vector<std::int16_t>(static_cast<std::size_t>(blocks) * packed::kBlockValues, 1));
  program.output = kBase + ".wav";
  program.midHeader = 60;
  program.midBlock = packed::kHeaderSize + 80 * packed::kBlockBytes + 100;
  return program;
}

// The same program on a longer input, coding it on three threads.
Program threaded(Program program) {
  const bool packs = program.path == test::kSpqpack;
  program = packs ? packer(kThreadedBlocks) : unpacker(kThreadedBlocks);
  program.what += " -j 3";
  program.options = {"-f", "-j", "3"};
  program.midBlock = packs ? 44 + kThreadedFaultBlock * 1024 + 300
                           : packed::kHeaderSize + kThreadedFaultBlock * packed::kBlockBytes + 100;
  return program;
}

// The programs on one thread and on three.
std::vector<Program> everyProgram() {
  return {packer(), unpacker(), threaded(packer()), threaded(unpacker())};
}

// spqz coding a packed file in place (of values that the coder cannot
// shrink, so that its output too comes in several write pieces) and
// restoring it in place; -f lets it replace an older output.
std::vector<Program> spqzPrograms() {
  std::vector<std::int16_t> noise(static_cast<std::size_t>(kBlocks) * packed::kBlockValues);
  std::uint32_t state = 1;
  for (auto& value : noise) {
    state = state * 1664525u + 1013904223u;
    value = static_cast<std::int16_t>(state >> 16);
  }
  Program coder;
  coder.what = "spqz";
  coder.path = SPQZ_PATH;
  coder.options = {"-f"};
  coder.input = kBase + ".SPQ";
  coder.inputBytes =
      test::packedImage(kBase + ".wav", 1.0 / 64, test::wavHeader(kBlocks * 1024), noise);
  coder.output = kBase + ".SPQZ";
  const test::TempDir scratch;
  test::writeFile(scratch.file(coder.input), coder.inputBytes);
  const test::ProgramResult coded =
      test::runProgram(coder.path, {"-c", coder.input}, {scratch.path().string()});
  EXPECT_EQ(coded.status, 0) << coded.err;
  Program decoder = coder;
  decoder.what = "spqz -d";
  decoder.options = {"-d", "-f"};
  decoder.input = coder.output;
  decoder.inputBytes = Bytes(coded.out.begin(), coded.out.end());
  decoder.output = coder.input;
  return {coder, decoder};
}

std::vector<std::string> commandLine(const Program& program) {
  std::vector<std::string> arguments = program.options;
  arguments.push_back(program.input);
  return arguments;
}

const Bytes kOlder = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};

// A directory holding the program's input and, if asked, an older output.
class Work {
 public:
  Work(const Program& program, bool olderOutput) {
    test::writeFile(dir_.file(program.input), program.inputBytes);
    if (olderOutput) test::writeFile(dir_.file(program.output), kOlder);
  }

  // Every name in the directory, with the bytes of the regular files.
  std::map<std::string, Bytes> entries() const {
    std::map<std::string, Bytes> found;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      found[entry.path().filename().string()] =
          entry.is_regular_file() ? test::readFile(entry.path().string()) : Bytes{};
    }
    return found;
  }

  std::string path() const { return dir_.path().string(); }
  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  test::TempDir dir_;
};

// Runs program with the faults, once with no output before and once with an
// older one, and checks that it fails with err and leaves everything as it was.
void expectReportedAndNothingLeft(const Program& program, const std::vector<std::string>& faults,
                                  const std::string& err, bool failsDuringTheBlocks = false) {
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "older output present" : "no output before");
    const Work work(program, older);
    const auto before = work.entries();
    const test::ProgramResult result = test::runProgram(program.path, commandLine(program),
                                                        test::withFaults({work.path()}, faults));
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(work.entries(), before) << "a file was changed, left behind or removed";
    if (failsDuringTheBlocks) {
      EXPECT_NE(result.out.find('*'), std::string::npos) << "failed before the first block";
    }
  }
}

TEST(FaultInjection, ReadErrorsAreReportedAndLeaveNoOutput) {
  for (const Program& program : everyProgram()) {
    struct Case {
      const char* what;
      std::int64_t offset;
      bool duringTheBlocks;
    };
    const Case cases[] = {
        {"at offset 0", 0, false},
        {"inside the header", program.midHeader, false},
        {"inside a block", program.midBlock, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program.what) + ", EIO " + c.what);
      expectReportedAndNothingLeft(program,
                                   {"SPQ_FAULT_READ_FILE=" + program.input,
                                    "SPQ_FAULT_READ_FAIL_AT=" + std::to_string(c.offset)},
                                   "File read error: " + program.input + ": Input/output error\n",
                                   c.duringTheBlocks);
    }
  }
}

// spqz included: the input that it would replace stays as it was too.
TEST(FaultInjection, FailedWritesCloseAndRenameLeaveTheOutputNameAsItWas) {
  std::vector<Program> programs = everyProgram();
  for (const Program& program : spqzPrograms()) programs.push_back(program);
  for (const Program& program : programs) {
    struct Case {
      const char* what;
      std::string fault;
      const char* reason;  // the failing call's own
    };
    const Case cases[] = {
        {"first write", "SPQ_FAULT_WRITE_FAIL=1", "No space left on device"},
        {"second write", "SPQ_FAULT_WRITE_FAIL=2", "No space left on device"},
        {"close", "SPQ_FAULT_CLOSE_FAIL=1", "Input/output error"},
        {"rename", "SPQ_FAULT_RENAME_FAIL=1", "Input/output error"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program.what) + ", failing " + c.what);
      // spqz shows no progress.
      expectReportedAndNothingLeft(program, {c.fault},
                                   "File write error: " + program.output + ": " + c.reason + "\n",
                                   program.path != SPQZ_PATH);
    }
  }
}

// The output is whole and saved all the same: only its times are now's.
TEST(FaultInjection, SpqzWarnsWhenTheOutputCannotTakeTheInputsTimes) {
  for (const Program& program : spqzPrograms()) {
    for (const bool quiet : {false, true}) {
      SCOPED_TRACE(program.what + (quiet ? " -q" : ""));
      const Work work(program, false);
      std::vector<std::string> arguments = commandLine(program);
      if (quiet) arguments.insert(arguments.begin(), "-q");
      const test::ProgramResult result = test::runProgram(
          program.path, arguments, test::withFaults({work.path()}, {"SPQ_FAULT_TIMES_FAIL=1"}));
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, quiet ? ""
                                  : "warning: " + program.output +
                                        ": could not take the input's times: "
                                        "Operation not permitted\n");
      EXPECT_EQ(work.entries().size(), 1u);
      EXPECT_FALSE(test::fileExists(work.file(program.input)));
      EXPECT_TRUE(test::fileExists(work.file(program.output)));
    }
  }
}

TEST(FaultInjection, EveryAllocationFailureIsReportedAsOutOfMemory) {
  // Three blocks, so that any allocation made per block would show in each;
  // and a long input on three threads, whose workers must allocate nothing
  // either.
  for (const Program& program :
       {packer(3), unpacker(3), threaded(packer()), threaded(unpacker())}) {
    SCOPED_TRACE(program.what);
    const test::TempDir reportDir;
    const std::string report = reportDir.file("counts");
    const Work reference(program, false);
    const test::ProgramResult complete =
        test::runProgram(program.path, commandLine(program),
                         test::withFaults({reference.path()}, {"SPQ_FAULT_REPORT=" + report}));
    ASSERT_EQ(complete.status, 0) << complete.err;
    ASSERT_TRUE(test::fileExists(reference.file(program.output)));
    const long mallocs = test::readFaultCounts(report).mallocs;
    ASSERT_GT(mallocs, 0);

    for (long k = 1; k <= mallocs; ++k) {
      SCOPED_TRACE("failing malloc " + std::to_string(k) + " of " + std::to_string(mallocs));
      expectReportedAndNothingLeft(program, {"SPQ_FAULT_MALLOC_FAIL=" + std::to_string(k)},
                                   "out of memory\n");
    }
  }
}

// Threads that cannot be started: the run goes on with those that did, or
// on its own thread alone, and gives the same bytes and messages.
TEST(FaultInjection, ThreadsThatCannotStartAreDoneWithout) {
  for (const Program& program : {threaded(packer()), threaded(unpacker())}) {
    const Work work(program, false);
    const test::ProgramResult one =
        test::runProgram(program.path, {"-j", "1", "-o", "one", program.input}, {work.path()});
    ASSERT_EQ(one.status, 0);
    for (const int failing : {1, 2, 3}) {
      SCOPED_TRACE(program.what + ", from thread " + std::to_string(failing) + " on");
      const test::ProgramResult result = test::runProgram(
          program.path, {"-j", "3", "-o", "many", program.input},
          test::withFaults({work.path()}, {"SPQ_FAULT_THREAD_FAIL=" + std::to_string(failing)}));
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, one.err);
      EXPECT_EQ(result.out, one.out);
      EXPECT_TRUE(test::readFile(work.file("many")) == test::readFile(work.file("one")));
    }
  }
}

}  // namespace
}  // namespace spq

namespace spq {
namespace {

// Another process cuts the input short while it is read: both programs
// restore what it still holds, as for a file that was short from the start,
// except that spqunpack's "size = " shows the count known before it began.
TEST(FaultInjection, AnInputCutWhileItIsReadGivesWhatItStillHolds) {
  for (const Program& program : everyProgram()) {
    SCOPED_TRACE(program.what);
    const std::int64_t cutTo = program.midBlock;
    const Work work(program, true);
    const Bytes cut(program.inputBytes.begin(), program.inputBytes.begin() + cutTo);
    test::writeFile(work.file("short"), cut);
    std::vector<std::string> arguments = {"-j", "1", "-o", "expected", "short"};
    // The packed file stores the input's name.
    if (program.path == test::kSpqpack)
      arguments.insert(arguments.end(), {"--name", program.input});
    const test::ProgramResult shortFromTheStart =
        test::runProgram(program.path, arguments, {work.path()});
    ASSERT_EQ(shortFromTheStart.status, 0);

    const test::ProgramResult result = test::runProgram(
        program.path, commandLine(program),
        test::withFaults({work.path()},
                         {"SPQ_FAULT_READ_FILE=" + program.input, "SPQ_FAULT_TRUNCATE_AT_READ=2",
                          "SPQ_FAULT_TRUNCATE_TO=" + std::to_string(cutTo)}));
    EXPECT_EQ(result.status, 0);
    auto replaced = [&](std::string text, const std::string& from, const std::string& to) {
      for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
      }
      return text;
    };
    EXPECT_EQ(result.err, replaced(shortFromTheStart.err, "short", program.input));
    const auto marks = [](const std::string& out) { return out.substr(out.find('*')); };
    EXPECT_EQ(marks(result.out), marks(shortFromTheStart.out));
    EXPECT_TRUE(test::readFile(work.file(program.output)) == test::readFile(work.file("expected")));
    EXPECT_EQ(work.entries().size(), 4u) << "a temporary file is left";
  }
  const test::ProgramResult unpacked = [] {
    const Program program = unpacker();
    const Work work(program, false);
    return test::runProgram(
        program.path, {program.input},
        test::withFaults({work.path()},
                         {"SPQ_FAULT_READ_FILE=" + program.input, "SPQ_FAULT_TRUNCATE_AT_READ=2",
                          "SPQ_FAULT_TRUNCATE_TO=" + std::to_string(program.midBlock)}));
  }();
  EXPECT_TRUE(unpacked.out.starts_with("size = 51200\n")) << unpacked.out;
}

}  // namespace
}  // namespace spq
