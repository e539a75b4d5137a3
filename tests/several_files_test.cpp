// Runs over several files: spqpack IN.wav... and spqunpack FILE..., each
// file done as a run of its own would do it, a failure reported with the
// file's name and the next file still done.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

Bytes signalWav(int samples, int seed) {
  std::vector<std::int16_t> values(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    values[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(9000 * std::sin(0.01 * (seed + 1) * i));
  }
  return test::wavImage(values);
}

class SeveralFiles : public ::testing::Test {
 protected:
  void write(const std::string& name, const Bytes& bytes) const {
    fs::create_directories(fs::path(dir_.file(name)).parent_path());
    test::writeFile(dir_.file(name), bytes);
  }
  Bytes read(const std::string& name) const { return test::readFile(dir_.file(name)); }
  bool exists(const std::string& name) const { return fs::exists(dir_.file(name)); }
  test::ProgramResult run(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder = ".") const {
    return test::runProgram(program, arguments, {.workingDirectory = dir_.file(folder)});
  }
  // What a run of its own packs for name with arguments, to standard output.
  Bytes packedAlone(const std::vector<std::string>& arguments) const {
    std::vector<std::string> withStdout = {"-c"};
    withStdout.insert(withStdout.end(), arguments.begin(), arguments.end());
    const test::ProgramResult alone = run(test::kSpqpack, withStdout);
    EXPECT_EQ(alone.status, 0) << alone.err;
    return Bytes(alone.out.begin(), alone.out.end());
  }

  test::TempDir dir_;
};

TEST_F(SeveralFiles, SpqpackPacksEachFileAsARunOfItsOwnWouldAndGoesOnAfterAFailure) {
  write("a.wav", signalWav(1000, 1));
  write("b.wav", test::wavHeader(40));  // declares more than it holds: packed, with a warning
  write("bad.wav", Bytes(100, 'x'));
  write("sub/c.wav", signalWav(600, 3));

  const test::ProgramResult result =
      run(test::kSpqpack, {"a.wav", "bad.wav", "b.wav", "sub/c.wav", "--factor=0.5", "-j2"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "a.wav: **\nb.wav: \nsub/c.wav: **\n");
  EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "not a WAV file: bad.wav");
  EXPECT_NE(result.err.find("warning: b.wav declares 40 bytes"), std::string::npos) << result.err;
  EXPECT_FALSE(exists("bad.SPQ"));
  for (const std::string name : {"a", "b", "sub/c"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read(name + ".SPQ"), packedAlone({name + ".wav", "1", "0.5"}));
  }
}

TEST_F(SeveralFiles, SpqpackTakesRedparamAndFactorAsOptionsAndWarnsOfReplacedOnes) {
  write("a.wav", signalWav(1000, 1));
  write("b.wav", signalWav(700, 2));
  const test::ProgramResult result =
      run(test::kSpqpack, {"-q", "--redparam", "-2", "--factor", "0", "a.wav", "b.wav"});
  EXPECT_EQ(result.status, 0);
  const std::string warnings =
      "warning: redparam -2 is below 0; 0 is used\nwarning: factor 0 is not a step; 1 is used\n";
  // Said once for the run, as the options are given once: not once a file.
  EXPECT_EQ(result.err, warnings);
  EXPECT_EQ(read("a.SPQ"), packedAlone({"a.wav", "0", "1"}));
  EXPECT_EQ(read("b.SPQ"), packedAlone({"b.wav", "0", "1"}));
}

TEST_F(SeveralFiles, SpqunpackRestoresEachFileAndRefusesANameRestoredEarlierInTheRun) {
  write("a.wav", signalWav(1000, 1));
  write("x/b.wav", signalWav(600, 2));
  write("y/b.wav", signalWav(700, 3));
  ASSERT_EQ(run(test::kSpqpack, {"-q", "a.wav", "x/b.wav"}).status, 0);
  ASSERT_EQ(run(test::kSpqpack, {"-q", "--", "y/b.wav"}).status, 0);
  write("damaged.SPQ", Bytes(10, 'S'));
  fs::create_directory(dir_.file("out"));

  // Packed files of two folders store b.wav: the first restores it.
  const test::ProgramResult result =
      run(test::kSpqunpack,
          {"../a.SPQ", "../missing.SPQ", "../damaged.SPQ", "../x/b.SPQ", "../y/b.SPQ"}, "out");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "../a.SPQ: size = 1000\n../a.SPQ: **\n../x/b.SPQ: size = 600\n../x/b.SPQ: **\n");
  EXPECT_EQ(result.err,
            "File open error: ../missing.SPQ: No such file or directory\n"
            "illegal .spq file\n"
            "  ../damaged.SPQ: neither a packed nor a coded file\n"
            "../y/b.SPQ: b.wav was restored from ../x/b.SPQ in this run; not restored again\n");
  EXPECT_EQ(test::namesIn(dir_.path() / "out"), (std::set<std::string>{"a.wav", "b.wav"}));
  EXPECT_EQ(read("out/a.wav").size(), read("a.wav").size());
  EXPECT_EQ(read("out/b.wav").size(), read("x/b.wav").size());
}

// A packed file that stores the name of another packed file of the run
// does not restore onto it, -f or not: that one would be lost before its
// turn.
TEST_F(SeveralFiles, SpqunpackRestoresOntoNoPackedFileOfTheRun) {
  write("a.wav", signalWav(1000, 1));
  write("b.wav", signalWav(600, 2));
  ASSERT_EQ(run(test::kSpqpack, {"-q", "--name", "b.SPQ", "-o", "x.SPQ", "a.wav"}).status, 0);
  ASSERT_EQ(run(test::kSpqpack, {"-q", "b.wav"}).status, 0);
  const Bytes packed = read("b.SPQ");
  fs::remove(dir_.file("b.wav"));

  const test::ProgramResult result = run(test::kSpqunpack, {"-q", "-f", "x.SPQ", "b.SPQ"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "output would overwrite the input: b.SPQ\n");
  EXPECT_EQ(read("b.SPQ"), packed);
  EXPECT_EQ(read("b.wav").size(), 44u + 2 * 600);
}

// Options as users type them: each form gives what its spelt-out form gives,
// and an unknown one is refused before anything is created.
TEST_F(SeveralFiles, OptionsAreTakenInTheFormsUsersTypeThem) {
  write("x.wav", signalWav(1000, 1));
  write("-x.wav", signalWav(700, 2));
  const std::string usage =
      "spqpack infile.wav [redparam factor]\nspqpack [options] infile.wav...\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
    std::string output;  // the file made, compared with what the reference arguments make
    std::vector<std::string> reference;
  };
  const std::vector<Case> cases = {
      {{"-q", "-j4", "-oa.SPQ", "x.wav"}, 0, "", "a.SPQ", {"x.wav"}},
      {{"-q", "--threads=4", "--output=b.SPQ", "x.wav", "2", "0.5"},
       0,
       "",
       "b.SPQ",
       {"x.wav", "2", "0.5"}},
      {{"-q", "--redparam=2", "--factor", "0.5", "-o", "c.SPQ", "x.wav"},
       0,
       "",
       "c.SPQ",
       {"x.wav", "2", "0.5"}},
      {{"-q", "-o", "d.SPQ", "x.wav", "-0.5", "0.5"},
       0,
       "warning: redparam -0.5 is below 0; 0 is used\n",
       "d.SPQ",
       {"x.wav", "0", "0.5"}},
      {{"-q", "--", "-x.wav"}, 0, "", "-x.SPQ", {"--", "-x.wav"}},
      {{"--quite", "x.wav"}, 1, "unknown option: --quite\n" + usage, "", {}},
      {{"-k", "x.wav"}, 1, "unknown option: -k\n" + usage, "", {}},
      {{"-qc", "x.wav"}, 1, "unknown option: -qc\n" + usage, "", {}},
      {{"-9", "x.wav"}, 1, "unknown option: -9\n" + usage, "", {}},
      {{"x.wav", "--snr=40", "0", "1"},
       1,
       "--snr chooses the factor itself; give no factor with it: \"1\"\n" + usage,
       "",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    const auto before = test::namesIn(dir_.path());
    const test::ProgramResult result = run(test::kSpqpack, c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    if (c.output.empty()) {
      EXPECT_EQ(test::namesIn(dir_.path()), before);
      continue;
    }
    const Bytes made = read(c.output);
    fs::remove(dir_.file(c.output));
    EXPECT_EQ(made, packedAlone(c.reference));
  }
  const test::ProgramResult unpackOption = run(test::kSpqunpack, {"-z", "x.SPQ"});
  EXPECT_EQ(unpackOption.status, 1);
  EXPECT_EQ(unpackOption.err,
            "-z is an option of spqpack, not of spqunpack\nspqunpack infile.spq\nspqunpack "
            "[options] infile.spq...\n");
}

}  // namespace
}  // namespace spq
