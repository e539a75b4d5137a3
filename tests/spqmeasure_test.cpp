// spqmeasure as a user runs it: on files in a fresh directory.
#include <gtest/gtest.h>

#include <vector>

#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

const std::string kSpqmeasure = SPQMEASURE_PATH;
constexpr const char* kUsage =
    "spqmeasure original.wav packed.SPQ restored.wav [original packed restored ...]\n";

class SpqmeasureTest : public testing::Test {
 protected:
  void SetUp() override {
    // One block whose stored values are all zeros but 24 ones in its middle;
    // the restored audio differs from the original by 10 in every sample.
    std::vector<std::int16_t> values(1024, 0);
    std::fill_n(values.begin() + 500, 24, 1);
    std::vector<std::int16_t> original(512, 1000);
    std::vector<std::int16_t> restored(512, 990);
    write("song.wav", test::wavImage(original));
    write("song.SPQ", test::packedImage("song.wav", 1.0, test::wavHeader(1024), values));
    write("restored.wav", test::wavImage(restored));
    write("same.wav", test::wavImage(original));
  }

  void write(const std::string& name, const test::Bytes& bytes) {
    test::writeFile(dir_.file(name), bytes);
  }

  test::ProgramResult run(const std::vector<std::string>& arguments) {
    return test::runProgram(kSpqmeasure, arguments, {.workingDirectory = dir_.path().string()});
  }

  test::TempDir dir_;
};

TEST_F(SpqmeasureTest, PrintsTheFiguresOfEachTripleAndTheirTotal) {
  const auto r = run({"song.wav", "song.SPQ", "restored.wav", "song.wav", "song.SPQ", "same.wav"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "file      blocks  zeros %  mean run longest run   SNR dB\n"
            "song.SPQ       1    97.66     500.0         500    40.00\n"
            "song.SPQ       1    97.66     500.0         500      inf\n"
            "total          2    97.66     500.0         500    43.01\n");
}

TEST_F(SpqmeasureTest, WrongCommandLinesGetTheUsage) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {}, {"song.wav"}, {"song.wav", "song.SPQ"}, {"song.wav", "song.SPQ", "same.wav", "x"}}) {
    SCOPED_TRACE(arguments.size());
    const auto r = run(arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kUsage);
  }
}

TEST_F(SpqmeasureTest, FailuresAreReportedWithStatus1) {
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"song.wav", "song.wav", "same.wav"}, "song.wav is not a packed file\n"},
      {{"song.wav", "missing.SPQ", "same.wav"}, "File open error: missing.SPQ\n"},
      {{"song.wav", "song.SPQ", "missing.wav"}, "File open error: missing.wav\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const auto r = run(c.arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(SpqmeasureTest, WarnsOfShortFilesAndOfLengthsThatDiffer) {
  write("cut.SPQ", test::packedImage("song.wav", 1.0, test::wavHeader(2048),
                                     std::vector<std::int16_t>(10, 1)));
  write("short.wav", test::wavImage({1000, 1000}));
  const auto r = run({"song.wav", "cut.SPQ", "short.wav"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.err,
      "warning: cut.SPQ is truncated; missing data read as zeros\n"
      "warning: song.wav and short.wav hold different numbers of samples; missing samples count as "
      "zeros\n");
  EXPECT_NE(r.out.find("cut.SPQ       2"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace spq
