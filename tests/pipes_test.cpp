// The programs in pipelines and with their options: standard input and
// output, pipes and FIFOs, real zstd and xz processes, and the options'
// faults. Every route must give the bytes of the plain file route.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "codec/le_bytes.h"
#include "fifo_holding.h"
#include "file_bytes.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Tones over a little noise: blocks with many stored values of every size.
std::vector<std::int16_t> signal(int count) {
  std::vector<std::int16_t> samples;
  std::uint32_t seed = 12345;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1664525 + 1013904223;
    const double noise = static_cast<double>(seed >> 20) - 2048.0;
    samples.push_back(static_cast<std::int16_t>(8000 * std::sin(i * 0.05) + noise));
  }
  return samples;
}

// A WAV header as a stream writer leaves it: both sizes at 0xFFFFFFFF.
Bytes streamedWav(const std::vector<std::int16_t>& samples) {
  Bytes wav = test::wavImage(samples);
  for (const int offset : {4, 40}) {
    for (int i = 0; i < 4; ++i) wav[static_cast<std::size_t>(offset + i)] = 0xFF;
  }
  return wav;
}

std::string quotedForShell(const std::string& text) { return "'" + text + "'"; }

class Pipes : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir_.file(name); }
  void write(const std::string& name, const Bytes& bytes) const {
    test::writeFile(file(name), bytes);
  }
  Bytes read(const std::string& name) const { return test::readFile(file(name)); }
  bool exists(const std::string& name) const { return fs::exists(fs::symlink_status(file(name))); }

  test::ProgramResult pack(const std::vector<std::string>& arguments,
                           test::RunOptions options = {}) const {
    options.workingDirectory = dir_.path().string();
    return test::runProgram(test::kSpqpack, arguments, options);
  }
  test::ProgramResult unpack(const std::vector<std::string>& arguments,
                             test::RunOptions options = {}) const {
    options.workingDirectory = dir_.path().string();
    return test::runProgram(test::kSpqunpack, arguments, options);
  }
  // Runs command with bash in the directory; the programs are $PACK,
  // $UNPACK, $SPQZ and $MEASURE.
  test::ProgramResult shell(const std::string& command) const {
    const std::string prefix =
        "PACK=" + quotedForShell(test::kSpqpack) + " UNPACK=" + quotedForShell(test::kSpqunpack) +
        " SPQZ=" + quotedForShell(SPQZ_PATH) + " MEASURE=" + quotedForShell(SPQMEASURE_PATH) + "; ";
    return test::runProgram("/bin/bash", {"-c", prefix + command},
                            {.workingDirectory = dir_.path().string()});
  }

  // x.wav and what each program makes of it by name (x.SPQ,
  // x.restored.wav, x.SPQZ): the bytes a stream of it must give.
  void writeFileRoutes() const {
    // Two segments of the coded form (256 blocks each).
    write("x.wav", test::wavImage(signal(300 * 512)));
    ASSERT_EQ(pack({"-q", "x.wav"}).status, 0);
    ASSERT_EQ(unpack({"-q", "-o", "x.restored.wav", "x.SPQ"}).status, 0);
    ASSERT_EQ(shell("$SPQZ -k x.SPQ").status, 0);
  }
  // A program that reads input as a stream and the file route whose bytes
  // it must write.
  struct StreamRoute {
    std::string program;
    std::string input;
    std::string fileRoute;
  };

 private:
  test::TempDir dir_;
};

TEST_F(Pipes, StandardInputAndOutputGiveTheFileRoutesBytes) {
  write("song.wav", test::wavImage(signal(5 * 512 + 100)));
  ASSERT_EQ(pack({"song.wav", "0.5", "0.25"}).status, 0);
  const Bytes packed = read("song.SPQ");
  ASSERT_EQ(unpack({"-o", "file.wav", "song.SPQ"}).status, 0);
  const Bytes restored = read("file.wav");

  struct Case {
    const char* what;
    std::string command;
    std::string result;  // the file that must hold the bytes
    const Bytes* expected;
  };
  const std::vector<Case> cases = {
      {"-c", "$PACK -c song.wav 0.5 0.25 > c.SPQ", "c.SPQ", &packed},
      {"-o", "$PACK -o o.SPQ song.wav 0.5 0.25", "o.SPQ", &packed},
      {"- from a pipe to standard output",
       "cat song.wav | $PACK --name song.wav - 0.5 0.25 > p.SPQ", "p.SPQ", &packed},
      {"- from a redirected file", "$PACK --name song.wav - 0.5 0.25 < song.wav > r.SPQ", "r.SPQ",
       &packed},
      {"- from a pipe to -o", "cat song.wav | $PACK --name song.wav -o po.SPQ - 0.5 0.25", "po.SPQ",
       &packed},
      {"spqunpack -c", "$UNPACK -c song.SPQ > c.wav", "c.wav", &restored},
      {"spqunpack - from a pipe, under the stored name, elsewhere",
       "mkdir d && cd d && cat ../song.SPQ | $UNPACK -", "d/song.wav", &restored},
      {"spqunpack /dev/stdin", "cat song.SPQ | $UNPACK -o s.wav /dev/stdin", "s.wav", &restored},
      {"pack to unpack", "$PACK -c song.wav 0.5 0.25 | $UNPACK -c - > both.wav", "both.wav",
       &restored},
      {"through zstd",
       "$PACK -c song.wav 0.5 0.25 | zstd -q -19 -o song.SPQ.zst && "
       "zstd -q -dc song.SPQ.zst | $UNPACK -o zstd.wav -",
       "zstd.wav", &restored},
      {"through xz",
       "$PACK -c song.wav 0.5 0.25 | xz -9 > song.SPQ.xz && "
       "xz -dc song.SPQ.xz | $UNPACK -q -c - > xz.wav",
       "xz.wav", &restored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::ProgramResult result = shell(c.command);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(read(c.result) == *c.expected);
  }
}

// Standard input redirected from a file is read from where it stands, as
// cat and gzip read it: the part a program before this one took is not
// read again.
TEST_F(Pipes, StandardInputFromAFileIsReadFromWhereItStands) {
  writeFileRoutes();
  for (const std::string name : {"x.wav", "x.SPQ", "x.SPQZ"}) {
    ASSERT_EQ(shell("{ head -c 1000 /dev/zero; cat " + name + "; } > j" + name).status, 0);
  }
  struct Case {
    std::string command;  // given standard input after its first 1000 bytes
    std::string input;
    std::string fileRoute;  // the bytes it must write; none: nothing
  };
  const std::vector<Case> cases = {
      {"$PACK -q -c --name x.wav -", "jx.wav", "x.SPQ"},
      {"$UNPACK -q -c -", "jx.SPQ", "x.restored.wav"},
      {"$UNPACK -q -c -", "jx.SPQZ", "x.restored.wav"},
      {"$SPQZ -c", "jx.SPQ", "x.SPQZ"},
      {"$SPQZ -d -c", "jx.SPQZ", "x.SPQ"},
      {"$UNPACK -t -", "jx.SPQ", ""},
      {"$SPQZ -t", "jx.SPQZ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " < " + c.input);
    const test::ProgramResult result = shell("{ dd bs=1000 count=1 of=/dev/null status=none; " +
                                             c.command + "; } < " + c.input + " > out");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(read("out") == (c.fileRoute.empty() ? Bytes{} : read(c.fileRoute)));
  }
  const test::ProgramResult listed =
      shell("{ dd bs=1000 count=1 of=/dev/null status=none; $UNPACK -l -; } < jx.SPQ");
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find(" " + std::to_string(read("x.SPQ").size()) +
                            "             -       -  complete   standard input  x.wav\n"),
            std::string::npos)
      << listed.out;
}

// The golden corpus's inputs through zstd and back give the file route's bytes.
TEST_F(Pipes, GoldenInputsThroughZstdGiveTheFileRoutesBytes) {
  ASSERT_EQ(
      test::runProgram(GOLDEN_INPUTS_GENERATOR, {"."}, {.workingDirectory = file(".")}).status, 0);
  std::vector<std::string> inputs;
  for (const auto& entry : fs::directory_iterator(file("."))) {
    if (entry.path().extension() == ".wav") inputs.push_back(entry.path().stem().string());
  }
  ASSERT_GE(inputs.size(), 4u);
  for (const std::string& stem : inputs) {
    SCOPED_TRACE(stem);
    const std::string wav = stem + ".wav";
    ASSERT_EQ(pack({"-q", wav, "0", "0.25"}).status, 0);
    ASSERT_EQ(unpack({"-q", "-o", stem + ".file", stem + ".SPQ"}).status, 0);
    const test::ProgramResult piped =
        shell("$PACK -q -c " + wav + " 0 0.25 | zstd -q | zstd -q -dc | $UNPACK -q -c - > " + stem +
              ".piped");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(read(stem + ".piped") == read(stem + ".file"));
  }
}

TEST_F(Pipes, ProgressGoesToStandardErrorWhenTheFileGoesToStandardOutput) {
  write("x.wav", test::wavImage(signal(2 * 512)));
  ASSERT_EQ(pack({"x.wav"}).status, 0);

  const test::ProgramResult packed = pack({"-c", "x.wav"});
  EXPECT_EQ(packed.status, 0);
  EXPECT_EQ(packed.err, "**\n");
  EXPECT_TRUE(Bytes(packed.out.begin(), packed.out.end()) == read("x.SPQ"));

  const test::ProgramResult restored = unpack({"x.SPQ", "-c"});
  EXPECT_EQ(restored.status, 0);
  EXPECT_EQ(restored.err, "size = 1024\n**\n");
  EXPECT_EQ(restored.out.size(), 44u + 2 * 1024);

  for (const auto& quiet :
       {pack({"-q", "x.wav"}), unpack({"--quiet", "-f", "x.SPQ"}), unpack({"-q", "-c", "x.SPQ"})}) {
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
  }
  EXPECT_EQ(pack({"-q", "x.wav"}).out, "");
}

// A packed file read front to back once: complete, cut at a block boundary
// and inside a block, through a pipe and through a FIFO.
TEST_F(Pipes, PackedFileFromAPipeOrAFifoRestoresWhatItHolds) {
  write("x.wav", test::wavImage(signal(3 * 512)));
  ASSERT_EQ(pack({"x.wav"}).status, 0);
  const Bytes packed = read("x.SPQ");
  ASSERT_EQ(unpack({"-o", "whole.wav", "x.SPQ"}).status, 0);

  struct Case {
    const char* what;
    std::size_t keep;
    std::string err;  // after the progress line
    std::size_t samples;
  };
  const std::vector<Case> cases = {
      {"complete", packed.size(), "", 3 * 512},
      {"cut after two blocks", 136 + 2 * 2048,
       "warning: standard input ends early; 1024 of its 1536 samples restored, values missing "
       "from a block as zeros, and the WAV header says so\n",
       2 * 512},
      {"cut inside the third block", 136 + 2 * 2048 + 100,
       "warning: standard input ends early; 1536 of its 1536 samples restored, values missing "
       "from a block as zeros, and the WAV header says so\n",
       3 * 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("cut.SPQ", Bytes(packed.begin(), packed.begin() + static_cast<long>(c.keep)));
    ASSERT_EQ(unpack({"-f", "-o", "file.wav", "cut.SPQ"}).status, 0);
    const Bytes expected = read("file.wav");
    EXPECT_EQ(expected.size(), 44 + 2 * c.samples);

    const test::ProgramResult piped = shell("cat cut.SPQ | $UNPACK -f -o piped.wav -");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, "size = 1536\n" + std::string(c.samples / 512, '*') + "\n");
    EXPECT_EQ(piped.err, c.err);
    EXPECT_TRUE(read("piped.wav") == expected);

    fs::remove(file("fifo"));
    const test::ProgramResult fifo = [&] {
      const test::FifoHolding holding(file("fifo"), read("cut.SPQ"));
      return unpack({"-q", "-f", "-o", "fifo.wav", "fifo"});
    }();
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_TRUE(read("fifo.wav") == expected);
  }
}

// A streamed WAV (sizes left at 0xFFFFFFFF) in, and the packed stream out:
// nothing is rewritten on standard output, so the header keeps the declared
// size and the warnings say what was written.
TEST_F(Pipes, AStreamOnStandardOutputKeepsTheDeclaredSize) {
  write("stream.wav", streamedWav(signal(512 + 10)));
  const test::ProgramResult packed = shell("cat stream.wav | $PACK --name s.wav - > s.SPQ");
  EXPECT_EQ(packed.status, 0);
  EXPECT_EQ(packed.err,
            "**\nwarning: standard input declares 4294967295 bytes of audio but holds 1044; 1044 "
            "were packed, but the header written to standard output declares 4294967295\n");
  const Bytes stream = read("s.SPQ");
  ASSERT_EQ(stream.size(), 136u + 2 * 2048);

  // To a file the sizes are restated; to standard output the last block
  // comes whole, its padding as zero samples.
  const test::ProgramResult toFile = unpack({"s.SPQ"});
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(read("s.wav").size(), 44u + 2 * 1024);
  const test::ProgramResult toStdout = shell("cat s.SPQ | $UNPACK -c - > out.wav");
  EXPECT_EQ(toStdout.status, 0);
  EXPECT_EQ(toStdout.err,
            "size = 2147483647\n**\nwarning: standard input ends early; 1024 of its 2147483647 "
            "samples restored in whole blocks, the last padded with zeros; the WAV header written "
            "to standard output states 2147483647 samples\n");
  const Bytes out = read("out.wav");
  ASSERT_EQ(out.size(), 44u + 2 * 1024);
  const Bytes restored = read("s.wav");
  EXPECT_TRUE(Bytes(out.begin() + 44, out.end()) == Bytes(restored.begin() + 44, restored.end()));
  EXPECT_EQ(out[40], 0xFF);  // as the stream declared
}

// A stream that stalls with a block and a half still to come: every whole
// block that came is coded and reaches the reader downstream while the run
// waits (the half block cannot be coded yet), however many threads there
// are; the rest then follows, and the bytes are those of the file route.
// A coded file that stalls halfway gives at least its first block while it
// waits, through spqunpack and spqz -d alike: its bytes are decoded as they
// come. The stream goes on only once the reader has them, so a run that
// holds them back never ends and the time limit ends the pipeline instead.
TEST_F(Pipes, WhatAStalledStreamHasGivenReachesTheReaderWhileItWaits) {
  constexpr std::size_t kBlocksBefore = 100;
  writeFileRoutes();
  // The coded form is decoded a segment at a time: the input holds its
  // first segment, the next one's length and a few bytes of it.
  const Bytes coded = read("x.SPQZ");
  constexpr std::size_t kFirstSegment = 7 + 136;
  const std::size_t codedFirst =
      kFirstSegment + 4 + static_cast<std::uint32_t>(readLE32(coded.data() + kFirstSegment)) + 14;

  struct Case {
    const char* program;
    const char* input;
    std::size_t given;  // bytes of input before the stall
    std::size_t early;  // bytes of output the reader must have during it
    const char* fileRoute;
    std::vector<const char*> threadOptions;
  };
  const std::vector<const char*> everyThreadCount = {" -j 1", " -j 3", " -j 16"};
  const std::vector<Case> cases = {
      {"$PACK --name x.wav", "x.wav", 44 + kBlocksBefore * 1024 + 512, 136 + kBlocksBefore * 2048,
       "x.SPQ", everyThreadCount},
      {"$UNPACK", "x.SPQ", 136 + kBlocksBefore * 2048 + 1024, 44 + kBlocksBefore * 1024,
       "x.restored.wav", everyThreadCount},
      {"$UNPACK", "x.SPQZ", codedFirst, 44 + 1024, "x.restored.wav", everyThreadCount},
      // spqz decodes on one thread and has no option for it.
      {"$SPQZ -d", "x.SPQZ", codedFirst, 136 + 256 * 2048, "x.SPQ", {""}},
  };
  for (const Case& c : cases) {
    for (const char* threads : c.threadOptions) {
      SCOPED_TRACE(std::string(c.program) + " " + c.input + threads);
      const std::string options = std::string(" -q") + threads;
      fs::remove(file("go"));
      fs::remove(file("early"));
      fs::remove(file("late"));
      const test::ProgramResult run = shell(
          "export PACK UNPACK SPQZ; mkfifo go && timeout 60 bash -c '( head -c " +
          std::to_string(c.given) + " " + c.input + "; read -r _ < go; tail -c +" +
          std::to_string(c.given + 1) + " " + c.input + " ) | " + c.program + options +
          " -c - | { head -c " + std::to_string(c.early) + " > early; echo > go; cat > late; }'");
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(read("early").size(), c.early);
      Bytes whole = read("early");
      const Bytes late = read("late");
      whole.insert(whole.end(), late.begin(), late.end());
      EXPECT_TRUE(whole == read(c.fileRoute));
    }
  }
}

// Standard output that takes no more (a pipe closed early, a full disk) is a
// failure of every program whose output it carries, the report of
// spqmeasure and the help included. The message starts a line of its own, after the
// progress marks that went to standard error before it.
TEST_F(Pipes, StandardOutputThatTakesNoMoreEndsTheRunWithAFailure) {
  write("x.wav", test::wavImage(signal(200 * 512)));
  ASSERT_EQ(pack({"x.wav"}).status, 0);
  ASSERT_EQ(unpack({"-o", "y.wav", "x.SPQ"}).status, 0);
  ASSERT_EQ(shell("$SPQZ -k x.SPQ").status, 0);
  const std::string closedPipe = " | head -c 100 > /dev/null; exit ${PIPESTATUS[0]}";
  const std::string brokenPipe = "File write error: standard output: Broken pipe\n";
  const std::string fullDisk = "File write error: standard output: No space left on device\n";
  struct Case {
    std::string command;
    std::string before;  // what standard error holds before the message: a pattern
    std::string message;
  };
  const std::vector<Case> cases{
      {"$PACK -q -c x.wav" + closedPipe, "", brokenPipe},
      {"$UNPACK -q -c x.SPQ" + closedPipe, "", brokenPipe},
      {"$PACK -c x.wav" + closedPipe, "\\*+\n", brokenPipe},
      {"$UNPACK -c x.SPQ" + closedPipe, "size = 102400\n\\*+\n", brokenPipe},
      {"$SPQZ -d -c x.SPQZ" + closedPipe, "", brokenPipe},
      {"$PACK -c x.wav > /dev/full", "\\*+\n", fullDisk},
      {"$UNPACK -q -c x.SPQ > /dev/full", "", fullDisk},
      {"$UNPACK -c x.SPQ > /dev/full", "size = 102400\n\\*+\n", fullDisk},
      {"$SPQZ -c x.SPQ > /dev/full", "", fullDisk},
      {"$MEASURE x.wav x.SPQ y.wav > /dev/full", "", fullDisk},
      {"$MEASURE --csv x.wav x.SPQ y.wav > /dev/full", "", fullDisk},
      // The help and the version are the output of their runs.
      {"$PACK --help > /dev/full", "", fullDisk},
      {"$UNPACK --version > /dev/full", "", fullDisk},
      {"$SPQZ --help > /dev/full", "", fullDisk},
      {"$SPQZ --version > /dev/full", "", fullDisk},
      {"$MEASURE --help > /dev/full", "", fullDisk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const test::ProgramResult result = shell(c.command);
    EXPECT_EQ(result.status, 1);
    ASSERT_TRUE(result.err.ends_with(c.message)) << result.err;
    const std::string before = result.err.substr(0, result.err.size() - c.message.size());
    EXPECT_TRUE(std::regex_match(before, std::regex(c.before))) << result.err;
  }
}

// A pipe left non-blocking by a program that shares it (O_NONBLOCK is a
// property of the pipe, not of one process) gives "try again" where a
// blocking one would wait: the run waits all the same, on standard input
// that has nothing yet and on standard output that is full, and gives the
// file route's bytes. python3 sets the flag, then runs the program.
TEST_F(Pipes, NonBlockingStandardStreamsAreWaitedFor) {
  writeFileRoutes();
  if (HasFatalFailure()) return;
  const std::string nonBlocking =
      "python3 -c 'import os, sys; os.set_blocking(0, False); os.set_blocking(1, False); "
      "os.execv(sys.argv[1], sys.argv[1:])' ";
  const std::vector<StreamRoute> cases{
      {"$PACK -q --name x.wav -", "x.wav", "x.SPQ"},
      {"$UNPACK -q -c -", "x.SPQ", "x.restored.wav"},
      {"$SPQZ", "x.SPQ", "x.SPQZ"},
      {"$SPQZ -d", "x.SPQZ", "x.SPQ"},
  };
  for (const StreamRoute& c : cases) {
    SCOPED_TRACE(c.program);
    // The input stalls after its first bytes, and the reader starts late,
    // once more than a pipe holds is waiting for it.
    const test::ProgramResult result =
        shell("{ head -c 1000 " + c.input + "; sleep 0.2; tail -c +1001 " + c.input + "; } | " +
              nonBlocking + c.program + " | { sleep 0.2; cat > out; }; exit ${PIPESTATUS[1]}");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(read("out") == read(c.fileRoute));
  }
}

// Standard output or error left non-blocking and full: the progress marks
// and the messages are waited for, as the data streams are, never dropped.
// python3 hands the program a pipe of one page, non-blocking, as the stream
// named first, and reads it into the file named second only after a while.
TEST_F(Pipes, FullNonBlockingConsoleStreamsAreWaitedFor) {
  constexpr int kBlocks = 5000;  // marks enough to fill the pipe
  write("big.wav", test::wavImage(signal(kBlocks * 512)));
  const std::string marks = std::string(kBlocks, '*') + "\n";
  const std::string fullPipe =
      "python3 -c 'import fcntl, os, subprocess, sys, time\n"
      "r, w = os.pipe()\n"
      "fcntl.fcntl(w, 1031, 4096)\n"  // F_SETPIPE_SZ
      "os.set_blocking(w, False)\n"
      "child = subprocess.Popen(sys.argv[3:], **{sys.argv[1]: w})\n"
      "os.close(w)\n"
      "time.sleep(0.3)\n"
      "with open(sys.argv[2], \"wb\") as f:\n"
      "  while chunk := os.read(r, 65536): f.write(chunk)\n"
      "sys.exit(child.wait())' ";
  // A name of control bytes, each shown as four characters: its message is
  // longer than the pipe holds.
  const std::string longName = std::string(1200, '\x01') + ".wav";
  struct Case {
    std::string what;
    std::string stream;   // the one given the full pipe
    std::string command;  // run on it
    int status = 0;
  };
  const std::vector<Case> cases{
      {"progress marks on standard error", "stderr", "$PACK -c big.wav > c.SPQ"},
      {"progress marks on standard output", "stdout", "$PACK -o o.SPQ big.wav"},
      {"a long message", "stderr", "$PACK '" + longName + "'", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::ProgramResult plain = shell(c.command);
    const std::string expected = c.stream == "stderr" ? plain.err : plain.out;
    ASSERT_GT(expected.size(), 4096u);
    const test::ProgramResult result = shell(fullPipe + c.stream + " captured " + c.command);
    EXPECT_EQ(result.status, c.status) << result.err;
    const Bytes captured = read("captured");
    EXPECT_EQ(std::string(captured.begin(), captured.end()), expected);
    if (c.status == 0) {
      EXPECT_EQ(expected, marks);
    }
  }
}

// One socket as both standard input and output, as inetd, socat's EXEC and
// a systemd socket unit hand it over: its two directions are apart, so the
// output overwrites nothing of the input. python3 runs the program on one
// end, sends the file into the other and saves what comes back.
TEST_F(Pipes, ASocketThatIsBothStandardInputAndOutputCarriesBoth) {
  writeFileRoutes();
  if (HasFatalFailure()) return;
  const std::string onSocket =
      "python3 -c 'import socket, subprocess, sys, threading\n"
      "ours, theirs = socket.socketpair()\n"
      "run = subprocess.Popen(sys.argv[1:], stdin=theirs, stdout=theirs)\n"
      "theirs.close()\n"
      "data = sys.stdin.buffer.read()\n"
      "feed = threading.Thread(target=lambda: (ours.sendall(data), "
      "ours.shutdown(socket.SHUT_WR)))\n"
      "feed.start()\n"
      "sys.stdout.buffer.write(b\"\".join(iter(lambda: ours.recv(65536), b\"\")))\n"
      "feed.join()\n"
      "sys.exit(run.wait())' ";
  const std::vector<StreamRoute> cases{
      {"$PACK -q --name x.wav -", "x.wav", "x.SPQ"},
      {"$UNPACK -q -c -", "x.SPQ", "x.restored.wav"},
      {"$SPQZ", "x.SPQ", "x.SPQZ"},
  };
  for (const StreamRoute& c : cases) {
    SCOPED_TRACE(c.program);
    const test::ProgramResult result = shell(onSocket + c.program + " < " + c.input + " > out");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(read("out") == read(c.fileRoute));
  }
}

// A name that links to standard output (as /dev/stdout does) is written to
// as standard output, as -c would write; the link stays. So is "-o -", as
// "-" is standard input (sox, flac and curl read it so): no file named "-"
// is made, and the progress goes to standard error.
TEST_F(Pipes, AnOutputNameThatLinksToStandardOutputWritesThere) {
  write("x.wav", test::wavImage(signal(3 * 512)));
  ASSERT_EQ(pack({"x.wav"}).status, 0);
  ASSERT_EQ(shell("$UNPACK -q -c x.SPQ > x.restored && $SPQZ -k x.SPQ").status, 0);
  struct Case {
    std::string command, output, expected, err = "";
  };
  for (const Case& c : {Case{"$PACK -q -o out x.wav > y", "y", "x.SPQ"},
                        Case{"$PACK -q -o out x.wav | cat > y", "y", "x.SPQ"},
                        Case{"$UNPACK -q -o out x.SPQ > y", "y", "x.restored"},
                        Case{"$SPQZ -o out x.SPQ > y", "y", "x.SPQZ"},
                        Case{"$PACK -o - x.wav > y", "y", "x.SPQ", "***\n"},
                        Case{"$PACK --output=- x.wav | cat > y", "y", "x.SPQ", "***\n"},
                        Case{"$UNPACK -q -o - x.SPQ > y", "y", "x.restored"},
                        Case{"$SPQZ -o - x.SPQ > y", "y", "x.SPQZ"}}) {
    SCOPED_TRACE(c.command);
    ASSERT_EQ(shell("rm -f y out && ln -s /proc/self/fd/1 out").status, 0);
    const test::ProgramResult result = shell(c.command);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(read(c.output), read(c.expected));
    EXPECT_TRUE(fs::is_symlink(file("out")));
    EXPECT_FALSE(exists("-"));
    EXPECT_TRUE(exists("x.SPQ")) << "spqz removed its input";
  }
}

// A name that links to the file of standard input or error (as /dev/stdin
// and /dev/stderr do) is refused, the link and the file left as they are.
TEST_F(Pipes, AnOutputNameThatLinksToStandardInputOrErrorIsRefused) {
  write("x.wav", test::wavImage(signal(3 * 512)));
  ASSERT_EQ(pack({"x.wav"}).status, 0);
  const std::string message = "File open error: link: Operation not permitted\n";
  const Bytes old = {'o', 'l', 'd'};
  struct Case {
    std::string command;
    std::string stream;  // the descriptor that link leads to
    Bytes file;          // what file holds afterwards
    Bytes log;           // and log
  };
  const Bytes messageBytes(message.begin(), message.end());
  for (const Case& c : {Case{"$PACK -q -o link x.wav 2> file", "2", messageBytes, {}},
                        Case{"$UNPACK -q -o link x.SPQ 2> file", "2", messageBytes, {}},
                        Case{"$SPQZ -f -o link x.SPQ 2> file", "2", messageBytes, {}},
                        Case{"$PACK -q -o link x.wav < file 2> log", "0", old, messageBytes},
                        Case{"$UNPACK -q -o link x.SPQ < file 2> log", "0", old, messageBytes},
                        Case{"$SPQZ -f -o link x.SPQ < file 2> log", "0", old, messageBytes}}) {
    SCOPED_TRACE(c.command);
    write("file", old);
    write("log", {});
    ASSERT_EQ(shell("ln -sf /proc/self/fd/" + c.stream + " link").status, 0);
    EXPECT_EQ(shell(c.command).status, 1);
    EXPECT_EQ(read("file"), c.file);
    EXPECT_EQ(read("log"), c.log);
    EXPECT_TRUE(fs::is_symlink(file("link")));
    EXPECT_TRUE(exists("x.SPQ"));
  }
}

// A standard stream that was closed is held on /dev/null, so that no file
// takes its place; where it is to carry the file itself, that is a failure
// (no output vanishing into /dev/null, no empty input read from it).
TEST_F(Pipes, AClosedStandardStreamThatCarriesTheFileIsAFailure) {
  write("x.wav", test::wavImage(signal(4 * 512)));
  ASSERT_EQ(pack({"x.wav"}).status, 0);
  ASSERT_EQ(shell("$SPQZ -k x.SPQ").status, 0);
  struct Case {
    std::string command;
    std::string err;
  };
  const std::string closedOutput = "File open error: standard output: Bad file descriptor\n";
  const std::string closedInput = "File open error: standard input: Bad file descriptor\n";
  const std::vector<Case> cases{
      {"$PACK -q -c x.wav >&-", closedOutput},    {"$PACK -q -z -c x.wav >&-", closedOutput},
      {"$UNPACK -q -c x.SPQ >&-", closedOutput},  {"$SPQZ -c x.SPQ >&-", closedOutput},
      {"$SPQZ -d -c x.SPQZ >&-", closedOutput},   {"$PACK -q -o y.SPQ - <&-", closedInput},
      {"$UNPACK -q -o y.wav - <&-", closedInput}, {"$SPQZ -o y.SPQZ <&-", closedInput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const test::ProgramResult result = shell(c.command);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(exists("y.SPQ"));
    EXPECT_FALSE(exists("y.wav"));
    EXPECT_FALSE(exists("y.SPQZ"));
  }
  // Closed when it carries only the progress marks, it stops nothing.
  EXPECT_EQ(shell("$PACK -o y.SPQ x.wav >&-").status, 0);
  EXPECT_EQ(read("y.SPQ"), read("x.SPQ"));
}

TEST_F(Pipes, RefusalsLeaveNothingBehind) {
  write("x.wav", test::wavImage(signal(600)));
  ASSERT_EQ(pack({"x.wav"}).status, 0);
  const Bytes packed = read("x.SPQ");
  const std::string packUsage =
      "spqpack infile.wav [redparam factor]\nspqpack [options] infile.wav...\n";
  const std::string unpackUsage = "spqunpack infile.spq\nspqunpack [options] infile.spq...\n";

  struct Case {
    const char* what;
    bool packs;
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"-o without a name", true, {"x.wav", "-o"}, "-o needs a name\n" + packUsage},
      {"--output without a name",
       false,
       {"x.SPQ", "--output"},
       "--output needs a name\n" + unpackUsage},
      {"--name without a name", true, {"x.wav", "--name"}, "--name needs a name\n" + packUsage},
      {"-c with -o",
       true,
       {"-c", "-o", "y.SPQ", "x.wav"},
       "-c and -o cannot be used together\n" + packUsage},
      {"-c with -o, spqunpack",
       false,
       {"-o", "y.wav", "x.SPQ", "--stdout"},
       "-c and -o cannot be used together\n" + unpackUsage},
      {"spqpack's option given to spqunpack",
       false,
       {"--name", "y.wav", "x.SPQ"},
       "--name is an option of spqpack, not of spqunpack\n" + unpackUsage},
      {"options alone", true, {"-q", "-f"}, packUsage},
      {"-- alone", false, {"--"}, unpackUsage},
      {"no '.' and no -c or -o",
       true,
       {"--name", "y.wav", "noext"},
       "not .wav file\n  noext: no such file\n"},
      {"standard output is the input",
       true,
       {"-o", "x.wav", "x.wav"},
       "output would overwrite the input: x.wav\n"},
      {"-o with an empty name",
       true,
       {"-o", "", "x.wav"},
       "File open error: : No such file or directory\n"},
      {"-o with an empty name, spqunpack",
       false,
       {"-o", "", "x.SPQ"},
       "File open error: : No such file or directory\n"},
      {"spqunpack -o onto the packed file",
       false,
       {"-o", "x.SPQ", "x.SPQ"},
       "output would overwrite the input: x.SPQ\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::ProgramResult result = c.packs ? pack(c.arguments) : unpack(c.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(read("x.SPQ") == packed);
    EXPECT_EQ(std::distance(fs::directory_iterator(file(".")), fs::directory_iterator()), 2);
  }

  // Appending to the input through standard output, and saving over the
  // file that standard input reads.
  const Bytes wav = read("x.wav");
  const std::vector<std::pair<std::string, std::string>> commands = {
      {"$PACK -c x.wav >> x.wav", "standard output"},
      {"$UNPACK -c x.SPQ >> x.SPQ", "standard output"},
      {"$UNPACK -c - < x.SPQ >> x.SPQ", "standard output"},
      {"$PACK -o x.wav - < x.wav", "x.wav"},
      {"$UNPACK -o x.SPQ - < x.SPQ", "x.SPQ"},
  };
  for (const auto& [command, output] : commands) {
    SCOPED_TRACE(command);
    const test::ProgramResult result = shell(command);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "output would overwrite the input: " + output + "\n");
    EXPECT_TRUE(read("x.SPQ") == packed);
    EXPECT_TRUE(read("x.wav") == wav);
  }
}

// Options are recognised as spelt; negative numbers stay numbers, and a name
// that begins with '-' is given after "--" or as "./-x.wav".
TEST_F(Pipes, ArgumentsThatLookLikeOptionsStayPositional) {
  write("x.wav", test::wavImage(signal(600)));
  write("-x.wav", test::wavImage(signal(600)));

  const test::ProgramResult negative = pack({"x.wav", "-1", "0.5"});
  EXPECT_EQ(negative.status, 0);
  EXPECT_EQ(negative.err, "warning: redparam -1 is below 0; 0 is used\n");
  const test::ProgramResult dashName = pack({"-q", "--", "-x.wav"});
  EXPECT_EQ(dashName.status, 0);
  EXPECT_TRUE(exists("-x.SPQ"));
  fs::remove(file("-x.SPQ"));
  const test::ProgramResult dotSlash = pack({"-q", "./-x.wav"});
  EXPECT_EQ(dotSlash.status, 0);
  EXPECT_TRUE(exists("-x.SPQ"));
  const test::ProgramResult mistyped = pack({"-x.wav", "-q"});
  EXPECT_EQ(mistyped.status, 1);
  EXPECT_EQ(mistyped.err,
            "unknown option: -x.wav\nspqpack infile.wav [redparam factor]\nspqpack [options] "
            "infile.wav...\n");
  const test::ProgramResult options = pack({"-q", "x.wav", "1", "-o", "y.SPQ", "2"});
  EXPECT_EQ(options.status, 0);
  EXPECT_EQ(options.err, "");
  EXPECT_TRUE(exists("y.SPQ"));
  // --name changes what is stored, never where the output goes.
  ASSERT_EQ(pack({"-f", "--name", "dir/other.wav", "x.wav"}).status, 0);
  const Bytes stored = read("x.SPQ");
  EXPECT_EQ(std::string(stored.begin() + 4, stored.begin() + 17), "dir/other.wav");
  ASSERT_EQ(unpack({"-q", "x.SPQ"}).status, 0);
  EXPECT_TRUE(exists("other.wav"));
  // A --name too long for the field is shortened, and the warning names it,
  // not the input, whose own name fits.
  const std::string longName = std::string(90, 'n') + ".wav";
  const std::string shortened = std::string(76, 'n') + ".wav";
  const test::ProgramResult fromFile = pack({"--name", longName, "-o", "l.SPQ", "x.wav"});
  const test::ProgramResult fromStdin = shell("$PACK --name " + longName + " -o s.SPQ - < x.wav");
  for (const auto& [named, output] :
       {std::pair{fromFile, "l.SPQ"}, std::pair{fromStdin, "s.SPQ"}}) {
    SCOPED_TRACE(output);
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.err, "warning: " + longName +
                             ": its file name is longer than the 80 bytes a packed file stores; "
                             "spqunpack will restore it as " +
                             shortened + "\n");
    const Bytes field = read(output);
    EXPECT_EQ(std::string(field.begin() + 4, field.begin() + 84), shortened);
  }
  // -o is taken as typed, a directory included.
  fs::create_directory(file("sub"));
  ASSERT_EQ(unpack({"-o", "sub/r.wav", "x.SPQ"}).status, 0);
  EXPECT_TRUE(exists("sub/r.wav"));
}

TEST_F(Pipes, TerminalsAreRefusedAsStandardInputAndBinaryOutput) {
  // Run under script(1), which gives the program a terminal for all three.
  write("x.wav", test::wavImage(signal(600)));
  ASSERT_EQ(pack({"x.wav"}).status, 0);
  const std::string script = "script -qec ";
  struct Case {
    std::string command;
    std::string message;
  };
  for (const Case& c : {Case{"$PACK -", "standard input is a terminal"},
                        Case{"$UNPACK -", "standard input is a terminal"},
                        Case{"$PACK -c x.wav", "standard output is a terminal"},
                        Case{"$UNPACK -c x.SPQ", "standard output is a terminal"}}) {
    SCOPED_TRACE(c.command);
    const test::ProgramResult result =
        shell(script + "\"" + c.command + "; echo status \\$?\" /dev/null < /dev/null");
    EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("status 1"), std::string::npos) << result.out;
  }
}

}  // namespace
}  // namespace spq
