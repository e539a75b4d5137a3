// spqpack and spqunpack replace no file that holds something else: they
// ask a person at a terminal, refuse a script, and -f replaces without
// asking. spqunpack keeps a file that holds the restored bytes already;
// spqpack replaces the packed file of the same recording.
#include "program/replace_question.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <filesystem>
#include <set>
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

TEST(ReplaceQuestion, TakesYAndYesInAnyCase) {
  for (const char* yes : {"y", "Y", "yes", "YES", "Yes", " y "}) EXPECT_TRUE(isYes(yes)) << yes;
  for (const char* no : {"", "n", "no", "ye", "yess", "ja", "y y"}) EXPECT_FALSE(isYes(no)) << no;
}

class Replacing : public ::testing::Test {
 protected:
  void SetUp() override {
    const Bytes wav = test::wavImage(std::vector<std::int16_t>(700, 1000));
    test::writeFile(dir_.file("song.wav"), wav);
    ASSERT_EQ(test::runProgram(test::kSpqpack, {"song.wav"}, {.workingDirectory = path()}).status,
              0);
    original_ = Bytes(wav.begin(), wav.end());
    original_.push_back(0x55);  // the original differs from any restore
    test::writeFile(dir_.file("song.wav"), original_);
  }
  std::string path() const { return dir_.path().string(); }
  Bytes song() const { return test::readFile(dir_.file("song.wav")); }

  test::TempDir dir_;
  Bytes original_;
};

TEST_F(Replacing, AsksAtATerminalAndReplacesOnlyOnAYes) {
  const std::string prompt = "song.wav exists; replace it? [y/N] ";
  struct Case {
    const char* what;
    std::string answer;
    bool replaced;
  };
  for (const Case& c : {Case{"y", "y\n", true}, Case{"yes", "YES\n", true}, Case{"n", "n\n", false},
                        Case{"empty", "\n", false}, Case{"end of input", "\x04", false}}) {
    SCOPED_TRACE(c.what);
    test::writeFile(dir_.file("song.wav"), original_);
    const test::TerminalResult result =
        test::runOnTerminal(test::kSpqunpack, {"song.SPQ"}, path(), prompt, c.answer);
    EXPECT_NE(result.screen.find(prompt), std::string::npos) << result.screen;
    if (c.replaced) {
      EXPECT_EQ(result.status, 0) << result.screen;
      EXPECT_NE(result.screen.find("size = 700"), std::string::npos) << result.screen;
      EXPECT_FALSE(song() == original_);
    } else {
      EXPECT_EQ(result.status, 1) << result.screen;
      EXPECT_NE(result.screen.find("not replaced: song.wav"), std::string::npos) << result.screen;
      EXPECT_TRUE(song() == original_);
    }
  }
}

TEST_F(Replacing, ForceReplacesWithoutAskingAndAScriptIsRefused) {
  const test::TerminalResult forced =
      test::runOnTerminal(test::kSpqunpack, {"-f", "song.SPQ"}, path());
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(forced.screen.find("replace it?"), std::string::npos);
  EXPECT_FALSE(song() == original_);

  test::writeFile(dir_.file("song.wav"), original_);
  const test::ProgramResult script =
      test::runProgram(test::kSpqunpack, {"-q", "song.SPQ"}, {.workingDirectory = path()});
  EXPECT_EQ(script.status, 1);
  EXPECT_EQ(script.err, "song.wav: exists; -f replaces it\n");
  EXPECT_TRUE(song() == original_);
  EXPECT_EQ(test::namesIn(dir_.path()), (std::set<std::string>{"song.SPQ", "song.wav"}));

  // A name that nothing holds yet is not asked about.
  const test::TerminalResult fresh =
      test::runOnTerminal(test::kSpqunpack, {"-o", "new.wav", "song.SPQ"}, path());
  EXPECT_EQ(fresh.status, 0);
  EXPECT_EQ(fresh.screen.find("replace it?"), std::string::npos);
}

// A terminal that an earlier program left non-blocking (the flag is the
// terminal's, shared by every program on it) still waits for the answer.
TEST_F(Replacing, WaitsForTheAnswerOnANonBlockingTerminal) {
  const std::string prompt = "song.wav exists; replace it? [y/N] ";
  const char* nonBlocking =
      "import fcntl, os, sys\n"
      "fcntl.fcntl(0, fcntl.F_SETFL, fcntl.fcntl(0, fcntl.F_GETFL) | os.O_NONBLOCK)\n"
      "os.execv(sys.argv[1], sys.argv[1:])\n";
  const test::TerminalResult result = test::runOnTerminal(
      "/usr/bin/env", {"python3", "-c", nonBlocking, test::kSpqunpack, "song.SPQ"}, path(), prompt,
      "y\n");
  EXPECT_EQ(result.status, 0) << result.screen;
  EXPECT_NE(result.screen.find("size = 700"), std::string::npos) << result.screen;
  EXPECT_FALSE(song() == original_);
}

// What the name holds is refused before the question, which would
// otherwise take a yes only to refuse the name after it.
TEST_F(Replacing, ANameThatCannotBeSavedIsRefusedWithoutAQuestion) {
  // A device, as /dev/null is; making one takes the privilege to.
  if (::mknod(dir_.file("null.wav").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here";
  }
  const test::TerminalResult result =
      test::runOnTerminal(test::kSpqunpack, {"-o", "null.wav", "song.SPQ"}, path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.screen.find("replace it?"), std::string::npos) << result.screen;
  EXPECT_NE(result.screen.find("File open error: null.wav: Operation not permitted"),
            std::string::npos)
      << result.screen;
}

// spqpack replaces an existing file only when it is the packed (or coded)
// file of a recording of the same file name, with -f, or after a yes.
TEST_F(Replacing, SpqpackReplacesOnlyThePackedFileOfTheSameRecording) {
  const Bytes wav = test::wavImage(std::vector<std::int16_t>(700, 1000));
  test::writeFile(dir_.file("take.1.wav"), wav);
  const Bytes kept = {'k', 'e', 'p', 't'};
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string output;
    Bytes existing;
    bool replaced;
  };
  const Case cases[] = {
      {"packed file of the same name from another folder",
       {"song.wav"},
       "song.SPQ",
       test::packedImage("elsewhere/song.wav", 2.0, test::wavHeader(2), {5}),
       true},
      {"packed file of another recording whose name is cut at the same '.'",
       {"take.1.wav"},
       "take.SPQ",
       test::packedImage("take.2.wav", 2.0, test::wavHeader(2), {5}),
       false},
      {"the same with -f",
       {"-f", "take.1.wav"},
       "take.SPQ",
       test::packedImage("take.2.wav", 2.0, test::wavHeader(2), {5}),
       true},
      {"a WAV file named with -o", {"-o", "copy.wav", "song.wav"}, "copy.wav", wav, false},
      {"a file that is not packed", {"song.wav"}, "song.SPQ", kept, false},
      {"a packed file cut inside its header",
       {"song.wav"},
       "song.SPQ",
       [] {
         Bytes cut = test::packedImage("song.wav", 2.0, test::wavHeader(2), {5});
         cut.resize(100);
         return cut;
       }(),
       false},
  };
  test::writeFile(dir_.file("song.wav"), wav);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::writeFile(dir_.file(c.output), c.existing);
    const test::ProgramResult result =
        test::runProgram(test::kSpqpack, c.arguments, {.workingDirectory = path()});
    if (c.replaced) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.err, "");
      EXPECT_FALSE(test::readFile(dir_.file(c.output)) == c.existing);
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, c.output + ": exists; -f replaces it\n");
      EXPECT_TRUE(test::readFile(dir_.file(c.output)) == c.existing);
    }
    std::filesystem::remove(dir_.file(c.output));
  }
  // The coded form of the same recording is replaced too.
  ASSERT_EQ(test::runProgram(test::kSpqpack, {"-q", "-z", "song.wav"}, {path()}).status, 0);
  const test::ProgramResult coded =
      test::runProgram(test::kSpqpack, {"-q", "-z", "./song.wav"}, {path()});
  EXPECT_EQ(coded.status, 0) << coded.err;

  // At a terminal the question decides.
  for (const auto& [answer, replaced] : {std::pair{"y\n", true}, std::pair{"n\n", false}}) {
    SCOPED_TRACE(answer);
    test::writeFile(dir_.file("copy.wav"), kept);
    const test::TerminalResult asked =
        test::runOnTerminal(test::kSpqpack, {"-q", "-o", "copy.wav", "song.wav"}, path(),
                            "copy.wav exists; replace it? [y/N] ", answer);
    EXPECT_EQ(asked.status, replaced ? 0 : 1) << asked.screen;
    EXPECT_EQ(test::readFile(dir_.file("copy.wav")) == kept, !replaced);
    if (!replaced) {
      EXPECT_NE(asked.screen.find("not replaced: copy.wav"), std::string::npos) << asked.screen;
    }
  }
}

}  // namespace
}  // namespace spq
