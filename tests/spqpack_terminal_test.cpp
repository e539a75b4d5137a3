// How spqpack's progress marks reach standard output: one by one, as each
// block is done, when it is a terminal; all at once, with the end of the
// line, through a pipe. And how either program's failure halfway through
// its marks shows on the terminal.
//
// The input is a FIFO that the test feeds one block at a time, so the program
// cannot finish, nor even start the next block, before the test lets it:
// what the test sees between two feeds was written while the work went on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "run_on_terminal.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

using test::Bytes;

constexpr int kBlocks = 3;
constexpr int kBlockDataBytes = 1024;  // 512 samples
// Only a bound for a program that never shows what it should; a run that
// behaves takes milliseconds.
constexpr int kPatienceMs = 30'000;
// How long the test looks for output that must not come.
constexpr int kQuietLookMs = 200;

enum class Console { Terminal, Pipe };

// spqpack in.wav, started in a fresh directory where in.wav is a FIFO held
// open by the test. Whatever happens, the run is ended when this is destroyed.
class FedRun {
 public:
  explicit FedRun(Console console) {
    const std::string fifo = dir_.file("in.wav");
    if (mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    // Read and write: the open does not wait for the program, and the program
    // never meets the end of its input before the test closes it.
    feedFd_ = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    if (feedFd_ < 0) throw std::runtime_error("cannot open the FIFO");

    int pipeFds[2] = {-1, -1};
    if (console == Console::Terminal) {
      pid_ = forkpty(&outFd_, nullptr, nullptr, nullptr);
    } else {
      if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
      pid_ = fork();
    }
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      if (console == Console::Pipe) dup2(pipeFds[1], STDOUT_FILENO);
      if (chdir(dir_.path().c_str()) != 0) _exit(127);
      signal(SIGPIPE, SIG_DFL);
      execl(test::kSpqpack.c_str(), "spqpack", "in.wav", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (console == Console::Pipe) {
      close(pipeFds[1]);
      outFd_ = pipeFds[0];
    }
  }

  FedRun(const FedRun&) = delete;
  FedRun& operator=(const FedRun&) = delete;

  ~FedRun() {
    if (feedFd_ >= 0) close(feedFd_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) close(outFd_);
  }

  void feed(const Bytes& bytes) {
    ASSERT_EQ(write(feedFd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  void endInput() {
    close(feedFd_);
    feedFd_ = -1;
  }

  // What arrives within timeoutMs, as one read: "" when nothing does or the
  // output has ended.
  std::string readWithin(int timeoutMs) {
    pollfd fd{outFd_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return "";
    char chunk[4096];
    const ssize_t n = read(outFd_, chunk, sizeof chunk);
    if (n <= 0) {
      ended_ = true;  // a pipe's end, or EIO on a terminal whose program has gone
      return "";
    }
    return std::string(chunk, static_cast<std::size_t>(n));
  }

  bool outputEnded() const noexcept { return ended_; }

  bool stillRunning() { return waitpid(pid_, nullptr, WNOHANG) == 0; }

  // Waits for the program to end; its exit status, or -1.
  int status() {
    int wstatus = 0;
    waitpid(pid_, &wstatus, 0);
    pid_ = -1;
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  }

 private:
  test::TempDir dir_;
  int feedFd_ = -1;
  int outFd_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
};

Bytes header() { return test::wavHeader(kBlocks * kBlockDataBytes); }

// The data of one block: a ramp, so that no block is all zeros.
Bytes blockData(int block) {
  Bytes data;
  for (int i = 0; i < kBlockDataBytes / 2; ++i) {
    test::appendLE16(data, static_cast<std::int16_t>(100 * block + i));
  }
  return data;
}

TEST(SpqpackConsole, OnATerminalEachMarkShowsAsItsBlockIsDone) {
  FedRun run(Console::Terminal);
  Bytes first = header();
  const Bytes data = blockData(0);
  first.insert(first.end(), data.begin(), data.end());
  run.feed(first);

  std::string shown;
  for (int block = 0; block < kBlocks; ++block) {
    SCOPED_TRACE(testing::Message() << "block " << block);
    const std::string marks(block + 1, '*');
    // Every mark shows while the input still lacks the blocks after it.
    while (shown.size() < marks.size() && !run.outputEnded()) {
      const std::string got = run.readWithin(kPatienceMs);
      if (got.empty() && !run.outputEnded()) break;
      shown += got;
    }
    if (block + 1 < kBlocks) {
      ASSERT_EQ(shown, marks);
      EXPECT_TRUE(run.stillRunning());
      run.feed(blockData(block + 1));
    } else {
      // The last mark may come in one read with the end of the line.
      ASSERT_EQ(shown.substr(0, marks.size()), marks);
    }
  }
  for (std::string got = run.readWithin(kPatienceMs); !got.empty();
       got = run.readWithin(kPatienceMs)) {
    shown += got;
  }
  // Then at most the end of the line (as the terminal writes it), which a
  // terminal whose program has gone may already have dropped.
  const std::string allMarks(kBlocks, '*');
  EXPECT_TRUE(shown == allMarks || shown == allMarks + "\r\n") << shown;
  run.endInput();
  EXPECT_EQ(run.status(), 0);
}

TEST(SpqpackConsole, ThroughAPipeTheMarksComeWithTheEndOfTheLine) {
  FedRun run(Console::Pipe);
  Bytes first = header();
  const Bytes data = blockData(0);
  first.insert(first.end(), data.begin(), data.end());
  run.feed(first);

  for (int block = 1; block < kBlocks; ++block) {
    SCOPED_TRACE(testing::Message() << "before block " << block);
    // The program has all it needs for the blocks so far and is waiting for
    // more; its marks stay in its buffer.
    EXPECT_EQ(run.readWithin(kQuietLookMs), "");
    run.feed(blockData(block));
  }
  // One write, with the newline: one read takes it whole.
  EXPECT_EQ(run.readWithin(kPatienceMs), std::string(kBlocks, '*') + "\n");
  run.endInput();
  EXPECT_EQ(run.status(), 0);
}

// A write that fails halfway through the run (here beyond a file-size limit)
// is reported on a line of its own, not after the marks on the terminal
// that standard output and standard error share.
TEST(SpqpackConsole, AFailureHalfwayEndsTheMarksLineBeforeItsMessage) {
  test::TempDir dir;
  test::writeFile(dir.file("in.wav"), test::wavImage(std::vector<std::int16_t>(200 * 512, 1000)));
  ASSERT_EQ(
      test::runProgram(test::kSpqpack, {"-q", "in.wav"}, {.workingDirectory = dir.path()}).status,
      0);
  struct Case {
    const std::string& program;
    const char* arguments;
    const char* message;
  };
  for (const Case& c :
       {Case{test::kSpqpack, "-j 1 in.wav", "File write error: in.SPQ: File too large"},
        Case{test::kSpqunpack, "-j 1 -o out.wav in.SPQ",
             "File write error: out.wav: File too large"}}) {
    SCOPED_TRACE(c.arguments);
    // 100 KiB: the limit falls well after the first marks.
    const test::TerminalResult result = test::runOnTerminal(
        "/bin/sh", {"-c", "ulimit -f 200 && exec \"$0\" " + std::string(c.arguments), c.program},
        dir.path().string());
    EXPECT_EQ(result.status, 1) << result.screen;
    EXPECT_NE(result.screen.find(std::string("*\r\n") + c.message + "\r\n"), std::string::npos)
        << result.screen;
  }
}

}  // namespace
}  // namespace spq
