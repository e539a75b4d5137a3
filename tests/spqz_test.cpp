// End-to-end tests of spqz: the built program converts files in a fresh
// directory; every run is checked for its messages, status and the files
// it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "coded_bytes.h"
#include "fifo_holding.h"
#include "file_bytes.h"
#include "program/version.h"
#include "run_on_terminal.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// The shell tests put this path between single quotes, so it must not contain one.
const std::string kSpqz = SPQZ_PATH;

// A packed file of three blocks of a decaying tone, as spqpack might store it.
Bytes packedSong() {
  // Each pass appends 512 values of re and then 512 of im, so three blocks give 3072 values, the
  // same 3 * 1024 that goes to wavHeader.
  std::vector<std::int16_t> values;
  for (int k = 0; k < 3; ++k) {
    std::vector<std::int16_t> re(512, 0);
    std::vector<std::int16_t> im(512, 0);
    // Index 0 and indices 40 to 472 stay zero in both halves. These long runs of zeros make the
    // file easy to code small.
    for (int j = 1; j < 40; ++j) {
      // The division is of integers, and the last factor runs through 0, 1, -1 as j grows. For k =
      // 2, j = 2 gives 450 * 3 * 1 = 1350, the largest magnitude here, so the cast to 16 bits
      // loses nothing.
      re[j] = static_cast<std::int16_t>((900 / j) * (k + 1) * ((j % 3) - 1));
      // This part does not depend on k, so im is the same in all three blocks. The last factor
      // runs from -2 to 2: j = 1 gives -500, j = 2 gives 0 and j = 4 gives 250.
      im[j] = static_cast<std::int16_t>((500 / j) * ((j % 5) - 2));
      // The upper end mirrors the lower with im negated, the symmetry that the spectrum of a real
      // signal has. Index 511 pairs with 1, and 473 with 39.
      re[512 - j] = re[j];
      im[512 - j] = static_cast<std::int16_t>(-im[j]);
    }
    values.insert(values.end(), re.begin(), re.end());
    values.insert(values.end(), im.begin(), im.end());
  }
  return test::packedImage("song.wav", 0.01, test::wavHeader(3 * 1024), values);
}

// GoogleTest constructs the fixture anew for each test, so no test sees files left by another.
// Within one test the directory carries over from run to run, and later runs often build on what
// earlier ones left.
class SpqzTest : public ::testing::Test {
 protected:
  // Running inside the temporary directory lets tests pass bare names, which then appear unchanged
  // in the expected messages.
  test::ProgramResult run(const std::vector<std::string>& arguments) {
    return test::runProgram(kSpqz, arguments, {.workingDirectory = dir_.path().string()});
  }
  std::string file(const std::string& name) const { return dir_.file(name); }
  void put(const std::string& name, const Bytes& bytes) const {
    test::writeFile(file(name), bytes);
  }
  Bytes get(const std::string& name) const { return test::readFile(file(name)); }
  // The names in the directory, hidden temporaries included.
  std::set<std::string> names() const {
    // A set makes the comparison independent of the order in which the directory is listed, which
    // is unspecified. Comparing the whole set also catches a leftover file that no test thought to
    // ask about.
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

  test::TempDir dir_;
  const Bytes song_ = packedSong();
};

TEST_F(SpqzTest, CodesAndRestoresInPlace) {
  put("song.SPQ", song_);
  test::ProgramResult r = run({"song.SPQ"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // The input is gone because -k was not given: a successful run replaces the file by its output.
  EXPECT_EQ(names(), std::set<std::string>{"song.SPQZ"});
  EXPECT_EQ(get("song.SPQZ"), test::encoded(song_));
  // Equality with test::encoded would also hold for a coder that saves nothing, so the size is
  // checked separately.
  EXPECT_LT(get("song.SPQZ").size(), song_.size() / 4);

  r = run({"-d", "song.SPQZ"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(names(), std::set<std::string>{"song.SPQ"});
  EXPECT_EQ(get("song.SPQ"), song_);
}

TEST_F(SpqzTest, NamesKeepStdoutAndOutput) {
  // The two names cover both ways to form an output name: .spq gains a z in its own letter case,
  // while a name without that suffix gets .SPQZ appended whole.
  put("a.spq", song_);
  put("b.data", song_);
  test::ProgramResult r = run({"-k", "a.spq", "b.data"});
  EXPECT_EQ(r.status, 0) << r.err;
  // b.data draws no warning because it holds packed data: the contents decide, not the suffix.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(names(), (std::set<std::string>{"a.spq", "a.spqz", "b.data", "b.data.SPQZ"}));

  r = run({"-c", "a.spqz"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "a.spqz: already a .SPQZ file; -f codes it again\n");

  // Short options may be joined. With -c the input stays even without -k, and the runs below need
  // it again.
  r = run({"-dc", "a.spqz"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), song_);
  EXPECT_TRUE(test::fileExists(file("a.spqz")));
  // Restored ones follow each other, as gzip -dc does.
  r = run({"-dc", "a.spqz", "a.spqz"});
  EXPECT_EQ(r.status, 0);
  Bytes twice = song_;
  twice.insert(twice.end(), song_.begin(), song_.end());
  EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), twice);

  // The long form takes its value after '=' as well, as in spqpack.
  r = run({"-dk", "--output=attached", "a.spqz"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(get("attached"), song_);

  // Naming the output with -o does not imply keeping the input, so this run removes a.spqz and has
  // to come last.
  r = run({"-d", "-o", "restored", "a.spqz"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(get("restored"), song_);
  EXPECT_FALSE(test::fileExists(file("a.spqz")));
}

TEST_F(SpqzTest, AnExistingOutputNeedsForce) {
  put("song.SPQ", song_);
  // Three arbitrary bytes serve as a marker: if they are still there after the refused run, the
  // old output was not touched.
  put("song.SPQZ", Bytes{1, 2, 3});
  test::ProgramResult r = run({"song.SPQ"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "song.SPQZ: already exists; -f replaces it\n");
  EXPECT_EQ(get("song.SPQZ"), (Bytes{1, 2, 3}));
  // The input must survive the refusal, and no temporary file may stay behind.
  EXPECT_EQ(names(), (std::set<std::string>{"song.SPQ", "song.SPQZ"}));

  r = run({"-f", "song.SPQ"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(get("song.SPQZ"), test::encoded(song_));
}

// "song" and "song.SPQ" both code to song.SPQZ: the second of a run does not
// replace what the first wrote (and then lose both inputs), -f or not.
TEST_F(SpqzTest, AnOutputWrittenEarlierInTheRunIsNotWrittenAgain) {
  Bytes other = song_;
  // Changing only the last byte leaves the start of the file intact, so it still counts as packed
  // and draws no warning, while its coded form tells which of the two inputs was written.
  other.back() ^= 1;
  // The second case adds -f and spells the same output another way, through ./, so comparing the
  // names as text would not be enough to notice the clash.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"song", "song.SPQ"}, {"-f", "song", "./song.SPQ"}}) {
    SCOPED_TRACE(arguments.front());
    // names() returns a finished set, so removing files does not disturb the loop. Each case then
    // starts from its two inputs alone.
    for (const std::string& name : names()) fs::remove(file(name));
    put("song", other);
    put("song.SPQ", song_);
    const test::ProgramResult r = run(arguments);
    EXPECT_EQ(r.status, 1);
    // Only the first case has two arguments, so the size tells which spelling to expect. The
    // second case reads "./song.SPQ: ./song.SPQZ was written from song in this run; not written
    // again".
    EXPECT_EQ(r.err, arguments.back() + ": " + (arguments.size() == 2 ? "" : "./") +
                         "song.SPQZ was written from song in this run; not written again\n");
    // "song" was converted and so removed; song.SPQ was refused and must still be there, as its
    // data exists nowhere else.
    EXPECT_EQ(names(), (std::set<std::string>{"song.SPQ", "song.SPQZ"}));
    EXPECT_EQ(get("song.SPQZ"), test::encoded(other));
    EXPECT_EQ(get("song.SPQ"), song_);
  }
}

TEST_F(SpqzTest, ADamagedFileLeavesNothing) {
  const Bytes coded = test::encoded(song_);
  Bytes flipped = coded;
  // Neither the length nor the start of the file changes, so the damage has to be found by the
  // check of the restored bytes.
  flipped[flipped.size() - 2] ^= 0x10;
  Bytes newer = coded;
  // The byte at offset 4 is the one the version is judged by; the bytes before it stay valid, so
  // the file is still recognised as a .SPQZ file.
  newer[4] = 3;
  struct Case {
    std::string label;
    Bytes bytes;
    std::string problem;
  };
  const std::vector<Case> cases{
      {"truncated", Bytes(coded.begin(), coded.end() - 5), "damaged .SPQZ file: it is truncated"},
      {"flipped", flipped, "damaged .SPQZ file: the check of the restored bytes failed"},
      {"newer", newer, "a .SPQZ file of a version this program cannot read"},
      {"packed", song_, "not a .SPQZ file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    put("in.SPQZ", c.bytes);
    put("in.SPQ", Bytes{7});  // an old output stays as it was
    // With -f the existing in.SPQ is no reason to refuse, so the run gets as far as the damaged
    // data. The old output may be replaced only once restoring has succeeded.
    test::ProgramResult r = run({"-d", "-f", "in.SPQZ"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "in.SPQZ: " + c.problem + "\n");
    EXPECT_EQ(names(), (std::set<std::string>{"in.SPQ", "in.SPQZ"}));
    EXPECT_EQ(get("in.SPQ"), Bytes{7});
    EXPECT_EQ(get("in.SPQZ"), c.bytes);
    // The second run covers the other situation: with no old output, a failed run must not create
    // one, not even in part.
    fs::remove(file("in.SPQ"));
    r = run({"-d", "in.SPQZ"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(names(), std::set<std::string>{"in.SPQZ"});
  }
}

TEST_F(SpqzTest, CommandLineMistakes) {
  put("song.SPQ", song_);
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  // Bytes that could control a terminal are shown in octal: escape becomes \033 and 0x9b becomes
  // \233. In "-k\x9b" the k is accepted and only the byte after it is reported. Messages about
  // usage end with the pointer to --help; those about a particular file do not.
  const std::vector<Case> cases{
      {{"-x", "song.SPQ"}, "unknown option: -x\nspqz --help shows the options\n"},
      {{"--fast", "song.SPQ"}, "unknown option: --fast\nspqz --help shows the options\n"},
      {{"--\033[2J", "song.SPQ"}, "unknown option: --\\033[2J\nspqz --help shows the options\n"},
      {{"-k\x9b", "song.SPQ"}, "unknown option: -\\233\nspqz --help shows the options\n"},
      {{"song.SPQ", "-o"}, "-o needs the name of the output file\nspqz --help shows the options\n"},
      {{"--output=", "song.SPQ"},
       "-o needs the name of the output file\nspqz --help shows the options\n"},
      {{"-o", "x", "song.SPQ", "song.SPQ"},
       "-o names the output of one file only\nspqz --help shows the options\n"},
      {{"-c", "-o", "x", "song.SPQ"},
       "-c and -o cannot be used together\nspqz --help shows the options\n"},
      // Its output would be one that -d calls invalid coded data.
      {{"-c", "song.SPQ", "song.SPQ"},
       "-c codes one file only: several coded files in one stream cannot be restored\n"
       "spqz --help shows the options\n"},
      {{"-d", "song.SPQ"}, "song.SPQ: has no .SPQZ suffix; -o NAME or -c says where to write\n"},
      {{"missing.SPQ"}, "File open error: missing.SPQ: No such file or directory\n"},
      {{"folder.SPQ"}, "File open error: folder.SPQ: Is a directory\n"},
  };
  // The suffix gives the directory a name that would be accepted for coding, so the error comes
  // from opening it.
  fs::create_directory(file("folder.SPQ"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const test::ProgramResult r = run(c.arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    // song.SPQ stays in every case, even where it is named before the mistake, as in "song.SPQ
    // -o": the whole command line is checked before any file is converted.
    EXPECT_EQ(names(), (std::set<std::string>{"folder.SPQ", "song.SPQ"}));
  }
}

TEST_F(SpqzTest, WarnsOfAFileThatIsNotPackedUnlessQuiet) {
  put("notes.txt", Bytes{'h', 'i'});
  test::ProgramResult r = run({"-k", "notes.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "warning: notes.txt: not a packed file (no SPQ magic); coded byte for byte as it is\n");
  // This checks the bytes and quiet restoring at once; -c keeps the coded file in place.
  r = run({"-q", "-d", "-c", "notes.txt.SPQZ"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "hi");
  // notes.txt.SPQZ is still there from the first run, so -f is needed for this one to succeed
  // without a message.
  r = run({"-kqf", "notes.txt"});
  EXPECT_EQ(r.err, "");
  // A file of the kernel's states 0 bytes before and after it is read: it
  // did not change while it was read, and is coded whole.
  r = run({"-k", "-o", "status.SPQZ", "/proc/self/status"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "warning: /proc/self/status: not a packed file (no SPQ magic); coded byte for byte as "
            "it is\n");
  r = run({"-d", "-c", "status.SPQZ"});
  EXPECT_EQ(r.status, 0);
  // The process named is spqz itself, since /proc/self is whichever process reads it. Only the
  // first line is compared, as the rest differs from run to run.
  EXPECT_TRUE(r.out.starts_with("Name:\tspqz\n")) << r.out;
}

TEST_F(SpqzTest, StandardOutputOntoTheInputIsRefused) {
  // Appended to the file it reads, the output would be read back as more
  // input: the file grows with junk, from standard input without end.
  const std::vector<std::string> commands{
      "-c song.SPQ >> song.SPQ",
      "-c < song.SPQ >> song.SPQ",
      "-dc song.SPQZ >> song.SPQZ",
      "-d < song.SPQZ >> song.SPQZ",
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    // Both files are written afresh for each command, so a file spoilt by one command cannot
    // affect the next.
    put("song.SPQ", song_);
    put("song.SPQZ", test::encoded(song_));
    // A shell is needed for the redirections. They use >> because > would empty the input before
    // spqz even started.
    const test::ProgramResult r = test::runProgram("/bin/sh", {"-c", "'" + kSpqz + "' " + command},
                                                   {.workingDirectory = dir_.path().string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "output would overwrite the input: standard output\n");
    EXPECT_EQ(get("song.SPQ"), song_);
    EXPECT_EQ(get("song.SPQZ"), test::encoded(song_));
  }
}

TEST_F(SpqzTest, AnInputThatIsNotARegularFileIsNeverRemoved) {
  // A FIFO or a device delivers data but does not hold it: it is no file
  // that its output replaces, and a device may be the system's own.
  fs::create_symlink("/dev/null", file("null.SPQ"));
  test::ProgramResult r = run({"null.SPQ"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "null.SPQ: not a regular file; -k or -c converts it and keeps it\n");
  EXPECT_EQ(names(), std::set<std::string>{"null.SPQ"});
  {
    // The helper has to live while spqz runs, as it supplies the data; the block ends it before
    // the next check. The FIFO itself stays in the directory.
    const test::FifoHolding fifo(file("fifo.SPQ"), song_);
    r = run({"fifo.SPQ"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "fifo.SPQ: not a regular file; -k or -c converts it and keeps it\n");
  }
  EXPECT_EQ(names(), (std::set<std::string>{"fifo.SPQ", "null.SPQ"}));
  {
    const test::FifoHolding fifo(file("kept.SPQ"), song_);
    r = run({"-k", "kept.SPQ"});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(get("kept.SPQZ"), test::encoded(song_));
  // Reading the FIFO to its end must not turn it into a regular file or remove it.
  EXPECT_TRUE(fs::is_fifo(file("kept.SPQ")));
}

TEST_F(SpqzTest, TheOutputIsOpenToNoMoreUsersThanTheInput) {
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0444)}) {
    // The trace shows the mode in decimal: 0640 appears as 416.
    SCOPED_TRACE(static_cast<int>(mode));
    put("song.SPQ", song_);
    fs::permissions(file("song.SPQ"), mode);
    put("song.SPQZ", Bytes{1});  // an old output's own bits give way too
    fs::permissions(file("song.SPQZ"), fs::perms(0666));
    // Without -k the input is removed, even when its mode is 0444, because removal depends on the
    // rights to the directory. The next pass can therefore create song.SPQ anew.
    EXPECT_EQ(run({"-f", "song.SPQ"}).status, 0);
    EXPECT_EQ(fs::status(file("song.SPQZ")).permissions(), mode);
    EXPECT_EQ(run({"-d", "-o", "back.SPQ", "song.SPQZ"}).status, 0);
    // The mode has to survive both directions: from the packed file to the coded one, and from
    // there to the restored one.
    EXPECT_EQ(fs::status(file("back.SPQ")).permissions(), mode);
    EXPECT_EQ(get("back.SPQ"), song_);
    // The restoring run has no -f, so a back.SPQ left here would make the next pass fail.
    fs::remove(file("back.SPQ"));
  }
}

// A past moment with nanoseconds, which no write during a run could give.
constexpr struct timespec kPastAccess = {981173106, 123456789};
// This is the modification time. It differs from the access time only in the nanoseconds, so
// swapping the two or rounding them to seconds or microseconds is noticed.
constexpr struct timespec kPastChange = {981173106, 987654321};

// utimensat takes the access time first. A failed ASSERT leaves only this function, not the test
// that called it.
void setPastTimes(const std::string& path) {
  const struct timespec times[2] = {kPastAccess, kPastChange};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// ASSERT cannot be used in a function that returns a value. If stat fails, the failure is recorded
// and the zeroed result makes hasPastTimes false.
struct stat statusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status;
}

bool hasPastTimes(const struct stat& status) {
  return status.st_atim.tv_sec == kPastAccess.tv_sec &&
         status.st_atim.tv_nsec == kPastAccess.tv_nsec &&
         status.st_mtim.tv_sec == kPastChange.tv_sec &&
         status.st_mtim.tv_nsec == kPastChange.tv_nsec;
}

TEST_F(SpqzTest, TheOutputOfANamedFileKeepsItsTimes) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> arguments;
    std::string output;
    // True only where both ends are files that spqz opens by name; with standard input or standard
    // output there are no times to carry over.
    bool keepsTimes;
    std::string stdinFile = "";  // the input given as standard input
    bool toStdout = false;       // standard output redirected to output
  };
  const Case cases[] = {
      {"coding", "f.SPQ", {"f.SPQ"}, "f.SPQZ", true},
      {"restoring", "f.SPQZ", {"-d", "f.SPQZ"}, "f.SPQ", true},
      {"kept, replacing an older output", "f.SPQ", {"-k", "-f", "f.SPQ"}, "f.SPQZ", true},
      {"named by -o", "f.SPQZ", {"-d", "-o", "out.SPQ", "f.SPQZ"}, "out.SPQ", true},
      {"from standard input", "f.SPQ", {"-o", "out.SPQZ", "-"}, "out.SPQZ", false, "f.SPQ"},
      {"written by -c", "f.SPQ", {"-c", "f.SPQ"}, "out.SPQZ", false, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempDir work;
    // The last letter of the input's name decides both what is written into it and what the output
    // must hold.
    const bool coded = c.input.ends_with("Z");
    test::writeFile(work.file(c.input), coded ? test::encoded(song_) : song_);
    test::writeFile(work.file(c.output), Bytes{1});  // an older output's times give way too
    // This has to follow the writing, which would set the times to the present.
    setPastTimes(work.file(c.input));
    std::vector<std::string> arguments = c.arguments;
    // Every case has an older output in place, so every run needs -f; the case that already lists
    // it simply gets it twice.
    arguments.insert(arguments.begin(), "-f");
    std::string program = kSpqz;
    if (c.toStdout) {
      // The shell takes the argument after the script as $0 and the others as "$@", so it runs
      // spqz with -f -c f.SPQ and its output redirected. The first -c belongs to the shell, the
      // later one to spqz.
      arguments.insert(arguments.begin(), {"-c", "exec \"$0\" \"$@\" > " + c.output, kSpqz});
      program = "/bin/sh";
    }
    const test::ProgramResult r =
        test::runProgram(program, arguments,
                         {.workingDirectory = work.path().string(),
                          .stdinFile = c.stdinFile.empty() ? "" : work.file(c.stdinFile)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Looked at before it is read, which may set its access time.
    EXPECT_EQ(hasPastTimes(statusOf(work.file(c.output))), c.keepsTimes);
    EXPECT_EQ(test::readFile(work.file(c.output)), coded ? song_ : test::encoded(song_));
  }
}

TEST_F(SpqzTest, AsRootTheOutputTakesTheInputsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  // The two numbers differ so that swapping owner and group would be noticed.
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kGroup = 65533;
  put("song.SPQ", song_);
  ASSERT_EQ(::chown(file("song.SPQ").c_str(), kNobody, kGroup), 0);
  ASSERT_EQ(run({"song.SPQ"}).status, 0);
  EXPECT_EQ(statusOf(file("song.SPQZ")).st_uid, kNobody);
  EXPECT_EQ(statusOf(file("song.SPQZ")).st_gid, kGroup);
  // A new owner and group show that restoring takes them from the coded file as it is now, not
  // from the original input.
  ASSERT_EQ(::chown(file("song.SPQZ").c_str(), kNobody + 1, kGroup + 1), 0);
  ASSERT_EQ(run({"-d", "song.SPQZ"}).status, 0);
  EXPECT_EQ(statusOf(file("song.SPQ")).st_uid, kNobody + 1);
  EXPECT_EQ(statusOf(file("song.SPQ")).st_gid, kGroup + 1);
  EXPECT_EQ(get("song.SPQ"), song_);
}

TEST_F(SpqzTest, AnOutputLeftInAnotherGroupIsOpenToNoMoreUsers) {
  // The user nobody, in no group, owns files of root's group: its outputs
  // are in nobody's own group, whose members get only what the input gave
  // both its group and everyone else.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run spqz as another user";
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
  // The other user must be able to reach the program, which the build directory may not allow, so
  // a copy goes into a directory opened to everyone.
  const test::TempDir programs;
  fs::permissions(programs.path(), fs::perms(0755));
  const std::string spqz = programs.file("spqz");
  fs::copy_file(kSpqz, spqz);
  // The other user creates the output and removes the input here, and both need write access to
  // the directory.
  fs::permissions(dir_.path(), fs::perms::all);
  // Each pair is the input's mode and the output's. Group and others both get the bits common to
  // the input's group and others: 0664 has 6 and 4, which share 4, giving 0644; 0604 has 0 and 4,
  // which share nothing, giving 0600.
  const std::pair<fs::perms, fs::perms> modes[] = {
      {fs::perms(0640), fs::perms(0600)},
      {fs::perms(0604), fs::perms(0600)},
      {fs::perms(0664), fs::perms(0644)},
      {fs::perms(0755), fs::perms(0755)},
  };
  for (const auto& [input, output] : modes) {
    SCOPED_TRACE(static_cast<int>(input));
    put("song.SPQ", song_);
    ASSERT_EQ(::chown(file("song.SPQ").c_str(), 65534, 0), 0);
    fs::permissions(file("song.SPQ"), input);
    setPastTimes(file("song.SPQ"));
    // --clear-groups drops the extra groups inherited from root; with them the process might still
    // be allowed to give its output root's group.
    const test::ProgramResult r = test::runProgram(
        "/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", spqz, "song.SPQ"},
        {.workingDirectory = dir_.path().string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const struct stat coded = statusOf(file("song.SPQZ"));
    EXPECT_EQ(coded.st_uid, 65534u);
    EXPECT_EQ(coded.st_gid, 65534u);
    EXPECT_EQ(fs::status(file("song.SPQZ")).permissions(), output);
    EXPECT_TRUE(hasPastTimes(coded));
    // The run has no -f, so the coded file must go before the next mode is tried.
    fs::remove(file("song.SPQZ"));
  }
}

TEST_F(SpqzTest, AnOutputNameTooLongIsNoExistingFile) {
  // The input's name fits; with Z appended its output's does not.
  const std::string name = std::string(251, 'x') + ".SPQ";
  put(name, song_);
  // Both runs must give the same error: without -f, a failed look at the output's name must not be
  // taken for "already exists".
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{name}, std::vector<std::string>{"-f", name}}) {
    const test::ProgramResult r = run(arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "File open error: " + name + "Z: File name too long\n");
    EXPECT_EQ(names(), std::set<std::string>{name});
  }
}

TEST_F(SpqzTest, StandardInputOnATerminalIsRefused) {
  // Nobody types a packed or coded file; waiting for it would look like a hang.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-o", "out"}, std::vector<std::string>{"-d", "-o", "out"}}) {
    const test::TerminalResult r = test::runOnTerminal(kSpqz, arguments, dir_.path().string());
    EXPECT_EQ(r.status, 1);
    // The text is searched for, not compared whole, because a terminal may alter line ends.
    EXPECT_NE(r.screen.find("standard input is a terminal"), std::string::npos) << r.screen;
    // Even the output named by -o must not be created when the input is refused.
    EXPECT_TRUE(names().empty());
  }
}

TEST_F(SpqzTest, HelpAndVersion) {
  test::ProgramResult r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "spqz " + std::string(kVersion) + "\n");
  r = run({"-h"});
  EXPECT_EQ(r.status, 0);
  // Only the usage line is fixed here, so the text below it can change freely; the last check just
  // requires -h and --help to print the same.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "spqz [-d] [-c] [-k] [-f] [-q] [-j N] [--midpoint] [-l | -t] [-o NAME] [file...]");
  EXPECT_EQ(run({"--help"}).out, r.out);
}

}  // namespace
}  // namespace spq
