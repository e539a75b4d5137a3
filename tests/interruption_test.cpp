// spqpack, spqunpack, spqz and spqmeasure --cut ended by a signal at exact
// points of a run, with an older output in place. The fault-injection library stops the program at
// the chosen point (no timing involved); the test then sends the signal and
// lets the program go on. Whatever the point, the output name must hold the
// older file or the complete new one, never anything else. After each
// signal that ends a program by default and can be caught (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, the real-time signals, ...) the program must have ended
// by that very signal and left no temporary file; SIGKILL cannot be caught,
// so a temporary file may remain after it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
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

constexpr int kBlocks = 100;  // output of several write pieces of 64 KiB
// After the output's name, when a signal ends a run whose output is saved.
const std::string kSavedNotice = ": saved before the interruption\n";

struct Program {
  std::string what;
  std::string path;
  std::vector<std::string> arguments;  // the options, then the input
  std::string input;
  Bytes inputBytes;
  std::string output;
  bool removesInput = false;  // once the output is saved (spqz)
};

// The coded file of a packed file, as spqz writes it.
Bytes codedForm(const Bytes& packedFile) {
  const test::TempDir work;
  test::writeFile(work.file("song.SPQ"), packedFile);
  const test::ProgramResult coded =
      test::runProgram(SPQZ_PATH, {"-c", "song.SPQ"}, {work.path().string()});
  EXPECT_EQ(coded.status, 0) << coded.err;
  return Bytes(coded.out.begin(), coded.out.end());
}

std::vector<Program> programs() {
  std::vector<std::int16_t> samples(kBlocks * packed::kBlockSize);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(i % 2000 - 1000);
  }
  std::vector<std::int16_t> stored(kBlocks * packed::kBlockValues, 0);
  for (int k = 0; k < kBlocks; ++k) stored[k * packed::kBlockValues] = static_cast<std::int16_t>(k);
  const Bytes wav = test::wavImage(samples);
  const Bytes packedFile =
      test::packedImage("song.wav", 1.0 / 64, test::wavHeader(kBlocks * 1024), stored);
  // Values that the coder cannot shrink, so that its output too comes in
  // several write pieces.
  std::vector<std::int16_t> noise(kBlocks * packed::kBlockValues);
  std::uint32_t state = 1;
  for (auto& value : noise) {
    state = state * 1664525u + 1013904223u;
    value = static_cast<std::int16_t>(state >> 16);
  }
  const Bytes noisyPacked =
      test::packedImage("song.wav", 1.0 / 64, test::wavHeader(kBlocks * 1024), noise);
  const Bytes codedFile = codedForm(noisyPacked);
  // On one thread, and on four, whose workers have coded every block before
  // the first is written.
  std::vector<Program> all;
  for (const std::string threads : {"1", "4"}) {
    all.push_back({"spqpack -j " + threads,
                   test::kSpqpack,
                   {"-f", "-j", threads, "song.wav"},
                   "song.wav",
                   wav,
                   "song.SPQ"});
    all.push_back({"spqunpack -j " + threads,
                   test::kSpqunpack,
                   {"-f", "-j", threads, "in.spq"},
                   "in.spq",
                   packedFile,
                   "song.wav"});
  }
  // spqz replaces its input only once the output is saved; -f lets it
  // replace the older output.
  all.push_back(
      {"spqz -f", SPQZ_PATH, {"-f", "song.SPQ"}, "song.SPQ", noisyPacked, "song.SPQZ", true});
  all.push_back({"spqz -d -f",
                 SPQZ_PATH,
                 {"-d", "-f", "song.SPQZ"},
                 "song.SPQZ",
                 codedFile,
                 "song.SPQ",
                 true});
  all.push_back({"spqmeasure --cut",
                 SPQMEASURE_PATH,
                 {"--cut", "60", "song.wav", "cut.wav"},
                 "song.wav",
                 wav,
                 "cut.wav"});
  return all;
}

std::set<std::string> names(const fs::path& directory) { return test::namesIn(directory); }

// The size of the hidden temporary file in directory, or the largest value
// once there is none (the run has ended or saved its output).
std::uintmax_t temporarySize(const fs::path& directory) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    if (entry.path().filename().string().starts_with(".")) {
      const std::uintmax_t size = fs::file_size(entry.path(), error);
      if (!error) return size;
    }
  }
  return UINTMAX_MAX;
}

TEST(Interruption, TheOutputNameHoldsTheOlderFileOrTheCompleteNewOne) {
  const Bytes older = {'o', 'l', 'd', ' ', 'o', 'u', 't', 'p', 'u', 't'};
  struct Point {
    const char* what;
    std::string stop;
    bool renamed;  // a signal that is caught lets the new file take the name
  };
  const Point points[] = {
      {"temporary created, before the first block", "open", false},
      {"in the middle of the blocks", "write:2", false},
      {"after the last write", "close", false},
      {"before the rename", "rename", true},
  };
  for (const Program& program : programs()) {
    // The complete new output, from a run that nothing interrupts.
    const test::TempDir reference;
    test::writeFile(reference.file(program.input), program.inputBytes);
    ASSERT_EQ(test::runProgram(program.path, program.arguments, {reference.path().string()}).status,
              0);
    const Bytes complete = test::readFile(reference.file(program.output));

    for (const Point& point : points) {
      for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(program.what + ", " + strsignal(signal) + ", " + point.what);
        const test::TempDir work;
        test::writeFile(work.file(program.input), program.inputBytes);
        test::writeFile(work.file(program.output), older);

        bool stopped = false;
        test::RunOptions options =
            test::withFaults({work.path().string()}, {"SPQ_FAULT_STOP=" + point.stop});
        options.whenStopped = [&](pid_t pid) {
          stopped = true;
          kill(pid, signal);
          if (signal != SIGKILL) kill(pid, SIGCONT);
        };
        const test::ProgramResult result =
            test::runProgram(program.path, program.arguments, options);

        ASSERT_TRUE(stopped) << "the program never reached the point";
        EXPECT_EQ(result.signal, signal) << "did not end by the signal; status " << result.status;
        const Bytes held = test::readFile(work.file(program.output));
        const bool caught = signal != SIGKILL;
        EXPECT_TRUE(held == (caught && point.renamed ? complete : older))
            << "the output name holds " << held.size() << " bytes that are neither file expected";
        if (caught) {
          EXPECT_EQ(names(work.path()), (std::set<std::string>{program.input, program.output}))
              << "a temporary file is left";
        }
        // The status tells of an interruption; the new file in place, so
        // does a line.
        EXPECT_EQ(result.err, caught && point.renamed ? program.output + kSavedNotice : "");
      }
    }
  }
}

// A signal that comes once the output is saved, while spqz removes its
// input (its temporary file long gone), still tells of the saved file.
TEST(Interruption, ASignalAfterTheOutputIsSavedSaysSo) {
  for (const Program& program : programs()) {
    if (!program.removesInput) continue;
    SCOPED_TRACE(program.what);
    const test::TempDir work;
    test::writeFile(work.file(program.input), program.inputBytes);
    test::RunOptions options = test::withFaults({work.path().string()}, {"SPQ_FAULT_STOP=unlink"});
    bool stopped = false;
    options.whenStopped = [&](pid_t pid) {
      stopped = true;
      kill(pid, SIGTERM);
      kill(pid, SIGCONT);
    };
    const test::ProgramResult result = test::runProgram(program.path, program.arguments, options);
    ASSERT_TRUE(stopped) << "the program never reached the point";
    EXPECT_EQ(result.signal, SIGTERM) << "status " << result.status;
    EXPECT_EQ(result.err, program.output + kSavedNotice);
    EXPECT_EQ(names(work.path()), (std::set<std::string>{program.input, program.output}));
  }
}

// Every signal whose default action ends the program, each sent in the
// middle of the blocks: the older output stays, no temporary is left, and
// the program ends by that signal (those that dump core too).
TEST(Interruption, EveryTerminatingSignalRemovesTheTemporaryAndEndsTheProgram) {
  std::vector<int> signals = {SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM,
                              SIGPROF, SIGXCPU, SIGPWR,  SIGPOLL, SIGSTKFLT};
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
  const Bytes older = {'o', 'l', 'd'};
  for (const Program& program : programs()) {
    for (const int signal : signals) {
      SCOPED_TRACE(program.what + ", signal " + std::to_string(signal) + " (" + strsignal(signal) +
                   ")");
      const test::TempDir work;
      test::writeFile(work.file(program.input), program.inputBytes);
      test::writeFile(work.file(program.output), older);
      bool stopped = false;
      test::RunOptions options =
          test::withFaults({work.path().string()}, {"SPQ_FAULT_STOP=write:2"});
      options.whenStopped = [&](pid_t pid) {
        stopped = true;
        kill(pid, signal);
        kill(pid, SIGCONT);
      };
      const test::ProgramResult result = test::runProgram(program.path, program.arguments, options);
      ASSERT_TRUE(stopped) << "the program never reached the point";
      EXPECT_EQ(result.signal, signal) << "did not end by the signal; status " << result.status;
      EXPECT_TRUE(test::readFile(work.file(program.output)) == older)
          << "the output name no longer holds the older file";
      EXPECT_EQ(names(work.path()), (std::set<std::string>{program.input, program.output}))
          << "a temporary file is left";
    }
  }
}

// A second signal close behind the first (a shell's kill sent to both the
// program and its process group, say) must find the handler still in place:
// were the default action back before the handler ran, it would end the
// program at once and leave the temporary file. The race is timing's, so
// each signal is tried a number of times. A run may also have saved its
// complete output, or ended, just before the signals came.
TEST(Interruption, ASecondSignalRightBehindTheFirstLeavesNoTemporary) {
  constexpr int kTries = 20;
  for (const Program& program : programs()) {
    const test::TempDir reference;
    test::writeFile(reference.file(program.input), program.inputBytes);
    ASSERT_EQ(test::runProgram(program.path, program.arguments, {reference.path().string()}).status,
              0);
    const Bytes complete = test::readFile(reference.file(program.output));
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(program.what + ", " + strsignal(signal));
      for (int attempt = 0; attempt < kTries; ++attempt) {
        const test::TempDir work;
        test::writeFile(work.file(program.input), program.inputBytes);
        test::RunOptions options =
            test::withFaults({work.path().string()}, {"SPQ_FAULT_STOP=write:2"});
        // Both sent once the program runs on: as soon as its temporary file
        // has grown past what it held at the stop (or the run has ended).
        options.whenStopped = [&](pid_t pid) {
          const std::uintmax_t atStop = temporarySize(work.path());
          kill(pid, SIGCONT);
          for (std::uintmax_t now = atStop; now == atStop;) now = temporarySize(work.path());
          kill(pid, signal);
          kill(pid, signal);
        };
        const test::ProgramResult result =
            test::runProgram(program.path, program.arguments, options);
        // Ended by the signal, or done before it came.
        if (result.signal != 0) {
          EXPECT_EQ(result.signal, signal) << "attempt " << attempt;
        } else {
          EXPECT_EQ(result.status, 0) << "attempt " << attempt;
        }
        const std::set<std::string> left = names(work.path());
        if (left.contains(program.output)) {
          EXPECT_TRUE(test::readFile(work.file(program.output)) == complete)
              << "the output name holds a file that is not the complete output, attempt "
              << attempt;
        }
        ASSERT_TRUE(left == std::set<std::string>{program.input} ||
                    left == (std::set<std::string>{program.input, program.output}) ||
                    (program.removesInput && left == std::set<std::string>{program.output}))
            << "a temporary file is left, attempt " << attempt;
      }
    }
  }
}

// spqz replaces its input only by an output that holds all of it: a file cut
// while it is read, or written to after its last read, is kept as it is now,
// with status 1. Its time is set back first, so that the change shows in it
// however coarse the file system's clock.
TEST(Interruption, SpqzKeepsAnInputThatChangesWhileItIsRead) {
  const std::string spqz = SPQZ_PATH;
  const Bytes packedFile = programs().at(1).inputBytes;  // what spqunpack restores
  const Bytes more = {1, 2, 3};
  struct Case {
    std::string what;
    std::vector<std::string> faults;
    Bytes left;                   // what the input holds at the end
    std::set<std::string> names;  // the directory's at the end
    bool replace = false;         // the name given another file when stopped, else written to
  };
  const std::vector<Case> cases{
      {"cut while it is read",
       {"SPQ_FAULT_READ_FILE=song.SPQ", "SPQ_FAULT_TRUNCATE_AT_READ=2",
        "SPQ_FAULT_TRUNCATE_TO=1000"},
       Bytes(packedFile.begin(), packedFile.begin() + 1000),
       {"song.SPQ"}},
      {"written to before the output is saved",
       {"SPQ_FAULT_STOP=rename"},
       [&] {
         Bytes grown = packedFile;
         grown.insert(grown.end(), more.begin(), more.end());
         return grown;
       }(),
       {"song.SPQ", "song.SPQZ"}},
      // Saved as editors save, by a rename: the file read is unchanged, but
      // the name holds a new one, never coded.
      {"replaced by another file before the output is saved",
       {"SPQ_FAULT_STOP=rename"},
       more,
       {"song.SPQ", "song.SPQZ"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempDir work;
    const std::string input = work.file("song.SPQ");
    test::writeFile(input, packedFile);
    fs::last_write_time(input, fs::last_write_time(input) - std::chrono::hours(1));
    test::RunOptions options = test::withFaults({work.path().string()}, c.faults);
    options.whenStopped = [&](pid_t pid) {
      if (c.replace) {
        test::writeFile(work.file("new.SPQ"), more);
        fs::rename(work.file("new.SPQ"), input);
      } else {
        std::ofstream(input, std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(more.data()),
                   static_cast<std::streamsize>(more.size()));
      }
      kill(pid, SIGCONT);
    };
    const test::ProgramResult result = test::runProgram(spqz, {"song.SPQ"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "song.SPQ: changed while it was read; it is kept\n");
    EXPECT_EQ(names(work.path()), c.names);
    EXPECT_EQ(test::readFile(input), c.left);
  }
}

// An input that cannot be removed once its output is saved (gone, or in a
// folder the user may not write) is warned of with the system's reason.
TEST(Interruption, SpqzTellsWhyItsInputCouldNotBeRemoved) {
  const std::string spqz = SPQZ_PATH;
  const test::TempDir work;
  const std::string input = work.file("song.SPQ");
  test::writeFile(input, programs().at(1).inputBytes);
  test::RunOptions options = test::withFaults({work.path().string()}, {"SPQ_FAULT_STOP=rename"});
  options.whenStopped = [&](pid_t pid) {
    fs::remove(input);
    kill(pid, SIGCONT);
  };
  const test::ProgramResult result = test::runProgram(spqz, {"song.SPQ"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "warning: song.SPQ: could not be removed: No such file or directory\n");
  EXPECT_EQ(names(work.path()), std::set<std::string>{"song.SPQZ"});
}

// Two runs saving the same name at once: an output that another run saved
// after this one found the name free is not replaced without -f, and this
// run's input is then kept; with -f it is replaced.
TEST(Interruption, SpqzReplacesAnOutputSavedMeanwhileOnlyWithForce) {
  const std::string spqz = SPQZ_PATH;
  const Bytes packedFile = programs().at(1).inputBytes;
  const Bytes codedFile = codedForm(packedFile);
  const Bytes other = {'o', 't', 'h', 'e', 'r'};
  struct Case {
    std::string what;
    std::vector<std::string> arguments;
    std::string input;
    Bytes inputBytes;
    std::string output;
    Bytes outputBytes;  // the output's own bytes, when it is saved
  };
  const std::vector<Case> cases{
      {"coding", {"song.SPQ"}, "song.SPQ", packedFile, "song.SPQZ", {}},
      {"restoring", {"-d", "song.SPQZ"}, "song.SPQZ", codedFile, "song.SPQ", {}},
      {"coding with -f", {"-f", "song.SPQ"}, "song.SPQ", packedFile, "song.SPQZ", codedFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempDir work;
    test::writeFile(work.file(c.input), c.inputBytes);
    test::RunOptions options = test::withFaults({work.path().string()}, {"SPQ_FAULT_STOP=rename"});
    options.whenStopped = [&](pid_t pid) {
      test::writeFile(work.file(c.output), other);
      kill(pid, SIGCONT);
    };
    const test::ProgramResult result = test::runProgram(spqz, c.arguments, options);
    if (c.outputBytes.empty()) {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, c.output + ": already exists; -f replaces it\n");
      EXPECT_EQ(names(work.path()), (std::set<std::string>{c.input, c.output}));
      EXPECT_EQ(test::readFile(work.file(c.input)), c.inputBytes);
      EXPECT_EQ(test::readFile(work.file(c.output)), other);
    } else {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(names(work.path()), std::set<std::string>{c.output});
      EXPECT_EQ(test::readFile(work.file(c.output)), c.outputBytes);
    }
  }
}

// spqpack --snr reads its input several times, each time the file it has
// open: another file saved under its name meanwhile (by a rename, as editors
// save) changes neither the step chosen nor the bytes packed.
TEST(Interruption, TheSnrSearchReadsTheFileTheRunHasOpen) {
  const Bytes wav = programs().at(0).inputBytes;
  std::vector<std::int16_t> quiet(kBlocks * packed::kBlockSize);
  for (std::size_t i = 0; i < quiet.size(); ++i) quiet[i] = static_cast<std::int16_t>(i % 7 * 3);
  const std::vector<std::string> arguments{"-q", "--snr", "30", "-o", "song.SPQ", "song.wav"};
  const test::TempDir alone;
  test::writeFile(alone.file("song.wav"), wav);
  const test::ProgramResult undisturbed =
      test::runProgram(test::kSpqpack, arguments, {alone.path().string()});
  ASSERT_EQ(undisturbed.status, 0) << undisturbed.err;

  const test::TempDir work;
  test::writeFile(work.file("song.wav"), wav);
  test::RunOptions options = test::withFaults(
      {work.path().string()}, {"SPQ_FAULT_READ_FILE=song.wav", "SPQ_FAULT_STOP=reopen"});
  options.whenStopped = [&](pid_t pid) {
    test::writeFile(work.file("new.wav"), test::wavImage(quiet));
    fs::rename(work.file("new.wav"), work.file("song.wav"));
    kill(pid, SIGCONT);
  };
  const test::ProgramResult result = test::runProgram(test::kSpqpack, arguments, options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, undisturbed.err);
  EXPECT_TRUE(test::readFile(work.file("song.SPQ")) == test::readFile(alone.file("song.SPQ")));
}

// The audio that --snr searched its step on must be the audio packed: a
// file cut while the search reads it (even to nothing, which would read as
// silent), or rewritten in place between the search and the packing (same
// name and size, and even its modification time set back, as a quick
// rewrite can leave it), is refused with nothing left behind.
TEST(Interruption, AFileChangedUnderTheSnrSearchIsNotPacked) {
  const Bytes wav = programs().at(0).inputBytes;
  std::vector<std::int16_t> other(kBlocks * packed::kBlockSize);
  for (std::size_t i = 0; i < other.size(); ++i) other[i] = static_cast<std::int16_t>(i % 7 * 3);
  const Bytes otherWav = test::wavImage(other);
  ASSERT_EQ(otherWav.size(), wav.size());
  struct Case {
    std::string what;
    std::vector<std::string> faults;
    bool rewrite = false;    // when stopped, the samples are written over in place
    bool keepsTime = false;  // and the modification time is set back to what it was
  };
  const auto cutAtRead = [](int read, std::int64_t size) {
    return std::vector<std::string>{"SPQ_FAULT_READ_FILE=song.wav",
                                    "SPQ_FAULT_TRUNCATE_AT_READ=" + std::to_string(read),
                                    "SPQ_FAULT_TRUNCATE_TO=" + std::to_string(size)};
  };
  const std::vector<Case> cases{
      {"cut to half its blocks during the search", cutAtRead(3, 44 + 50 * 1024)},
      {"cut to 0 bytes before the search reads its samples", cutAtRead(2, 0)},
      {"cut to 0 bytes during the search", cutAtRead(3, 0)},
      {"rewritten in place between the search and the packing", {"SPQ_FAULT_STOP=open"}, true},
      {"rewritten in place, its time set back", {"SPQ_FAULT_STOP=open"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempDir work;
    const std::string input = work.file("song.wav");
    test::writeFile(input, wav);
    test::RunOptions options = test::withFaults({work.path().string()}, c.faults);
    bool stopped = false;
    options.whenStopped = [&](pid_t pid) {
      stopped = true;
      const fs::file_time_type time = fs::last_write_time(input);
      std::fstream(input, std::ios::binary | std::ios::in | std::ios::out)
          .write(reinterpret_cast<const char*>(otherWav.data()),
                 static_cast<std::streamsize>(otherWav.size()));
      if (c.keepsTime) fs::last_write_time(input, time);
      kill(pid, SIGCONT);
    };
    const test::ProgramResult result = test::runProgram(
        test::kSpqpack, {"-q", "--snr", "30", "-o", "song.SPQ", "song.wav"}, options);
    EXPECT_EQ(stopped, c.rewrite);
    EXPECT_EQ(result.status, 1);
    // A rewrite comes after the search, whose result line goes first.
    EXPECT_TRUE(result.err.ends_with("song.wav: changed while it was read; pack it again\n"))
        << result.err;
    EXPECT_EQ(result.err.starts_with("--snr 30: step "), c.rewrite) << result.err;
    EXPECT_EQ(names(work.path()), std::set<std::string>{"song.wav"});
  }
}

}  // namespace
}  // namespace spq

namespace spq {
namespace {

// Another run saves a file at the output name while this one works: what
// it saved is not replaced, whether the name was free when this run looked
// or held the packed file of the same recording then.
TEST(Interruption, AFileSavedAtTheOutputNameDuringTheRunIsNotReplaced) {
  const Bytes wav = test::wavImage(std::vector<std::int16_t>(3000, 700));
  const Bytes packedFile = test::packedImage("song.wav", 1.0, test::wavHeader(2), {5});
  const Bytes other = {'o', 't', 'h', 'e', 'r'};
  struct Case {
    const char* what;
    std::string path;
    std::string input;
    Bytes inputBytes;
    std::string output;
    std::optional<Bytes> older;  // at the output name when the run starts
  };
  const Case cases[] = {
      {"spqpack, the name free", test::kSpqpack, "song.wav", wav, "song.SPQ", std::nullopt},
      {"spqpack, the packed file of the same recording there", test::kSpqpack, "song.wav", wav,
       "song.SPQ", packedFile},
      {"spqunpack, the name free", test::kSpqunpack, "in.SPQ", packedFile, "song.wav",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempDir work;
    test::writeFile(work.file(c.input), c.inputBytes);
    if (c.older) test::writeFile(work.file(c.output), *c.older);
    test::RunOptions options = test::withFaults({work.path().string()}, {"SPQ_FAULT_STOP=open"});
    options.whenStopped = [&](pid_t pid) {
      // Saved as a run saves: a new file renamed over the name.
      test::writeFile(work.file("other"), other);
      fs::rename(work.file("other"), work.file(c.output));
      kill(pid, SIGCONT);
    };
    const test::ProgramResult result = test::runProgram(c.path, {"-q", c.input}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.output + ": exists; -f replaces it\n");
    EXPECT_TRUE(test::readFile(work.file(c.output)) == other);
    EXPECT_EQ(test::namesIn(work.path()), (std::set<std::string>{c.input, c.output}));
  }
}

}  // namespace
}  // namespace spq
