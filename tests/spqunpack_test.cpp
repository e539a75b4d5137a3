// End-to-end tests of spqunpack: the built program runs in a fresh working
// directory "work" whose sibling "outside" must stay empty, so that any file
// written outside the working directory shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "codec/le_bytes.h"
#include "codec/packed_format.h"
#include "coded_bytes.h"
#include "file_bytes.h"
#include "program/version.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// With this step a stored k at coefficient 0, all else 0, decodes to a block of Samples k.
constexpr double kStep = 1.0 / 64;
// A block has 1024 stored values but restores only 512 samples. Those samples take 1024 bytes as
// 16-bit audio, which is why the tests below can write the data size of n full blocks as n *
// kBlockValues.
constexpr int kBlockValues = packed::kBlockValues;

// The warning for a packed file that holds fewer samples than its header declares.
std::string shortWarning(const std::string& shownName, std::int64_t restored,
                         std::int64_t declared) {
  // Both numbers count samples, not bytes, and the declared one is half the data size, rounded
  // down. They can be equal: a data size of 1001 with its only block cut short restores 500 of 500
  // samples, some of them from values taken as zero, and still warns.
  return "warning: " + shownName + " ends early; " + std::to_string(restored) + " of its " +
         std::to_string(declared) +
         " samples restored, values missing from a block as zeros, and the WAV header says so\n";
}

// Counts only samples that are written. In the case of four blocks at step 1, levels 512 and -513
// leave the range, the first over a whole block of 512 samples and the second for the 10 samples
// that remain of the total, so the count is 522.
std::string saturationWarning(int count) {
  return "warning: in.spq: " + std::to_string(count) +
         " samples were saturated to the 16-bit range -32768..32767\n";
}

// Stored blocks whose block k decodes to Samples that all equal levels[k].
std::vector<std::int16_t> levelBlocks(const std::vector<std::int16_t>& levels) {
  // Everything is zero except the first value of each block: {5, 0x0107} gives 2048 values, with 5
  // at index 0 and 263 at index 1024. The samples equal the levels only at kStep; at step 1 they
  // are 64 times as large.
  std::vector<std::int16_t> values(levels.size() * kBlockValues, 0);
  for (std::size_t k = 0; k < levels.size(); ++k) values[k * kBlockValues] = levels[k];
  return values;
}

// dataSize goes into the WAV header without regard to the number of levels, so a test can declare
// more audio than the blocks hold, or less. It is signed here, but the program reads it unsigned:
// -3 stands for the bytes FD FF FF FF.
Bytes packed(const std::string& storedName, std::int32_t dataSize,
             const std::vector<std::int16_t>& levels, double factor = kStep) {
  return test::packedImage(storedName, factor, test::wavHeader(dataSize), levelBlocks(levels));
}

struct Run {
  std::int16_t sample;
  int count;
};

// The WAV file expected back: the header for dataSize, then runs of equal Samples.
Bytes restored(std::int32_t dataSize, const std::vector<Run>& runs) {
  // The header states dataSize as given, while the runs alone decide how many samples follow. For
  // 2049 the header stays odd and 1024 samples, 2048 bytes, come after it.
  Bytes bytes = test::wavHeader(dataSize);
  for (const Run& run : runs) {
    for (int i = 0; i < run.count; ++i) test::appendLE16(bytes, run.sample);
  }
  return bytes;
}

// size must not exceed the length of the bytes, because resize would then add zeros instead of
// cutting.
Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// Each test gets its own root with the two folders. The members are const where they only look, so
// the checks cannot alter the fixture by accident.
class SpqunpackTest : public testing::Test {
 protected:
  // root_ is a member and so exists before this body runs, although it is declared at the end of
  // the class.
  SpqunpackTest() {
    fs::create_directory(work());
    fs::create_directory(outside());
  }

  fs::path work() const { return root_.path() / "work"; }
  fs::path outside() const { return root_.path() / "outside"; }

  test::ProgramResult run(const std::vector<std::string>& arguments,
                          test::Stdout mode = test::Stdout::Capture) const {
    // The braces fill the first two fields of the run options by position, the working directory
    // and then the mode of standard output, so they depend on the order in which those fields are
    // declared.
    return test::runProgram(test::kSpqunpack, arguments, {work().string(), mode});
  }

  // The regular files of the working directory (symbolic links followed), by name.
  std::map<std::string, Bytes> workFiles() const {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(work())) {
      // The test follows symbolic links. Folders, FIFOs and links without a target are left out,
      // which also keeps readFile from waiting on a FIFO that has no writer. A link to a file is
      // listed with the bytes of its target.
      if (entry.is_regular_file()) {
        files[entry.path().filename().string()] = test::readFile(entry.path().string());
      }
    }
    return files;
  }

  void expectNothingOutsideTheWorkingDirectory() const {
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(root_.path())) {
      top.push_back(entry.path().filename().string());
    }
    // The file system lists entries in no particular order, so the names are sorted before they
    // are compared.
    std::sort(top.begin(), top.end());
    // Besides a file in "outside", this shows one written directly into the parent of the working
    // directory, where a stored name such as ../evil.wav would lead.
    EXPECT_EQ(top, (std::vector<std::string>{"outside", "work"}));
    EXPECT_TRUE(fs::is_empty(outside()));
  }

  test::TempDir root_;
};

// The defaults describe a successful run on in.spq that prints nothing. Designated initializers
// have to follow the order of declaration, so moving a field here breaks the table below.
struct Case {
  std::string what{};
  // No value means that no packed file is written, whereas an empty Bytes means a file of zero
  // length. In the table ".packed = {}" is the former and ".packed = Bytes{}" the latter.
  std::optional<Bytes> packed{};  // written to the working directory as packedName
  std::vector<std::string> arguments = {"in.spq"};
  int status = 0;
  std::string out{};
  std::string err{};
  // Every regular file of the working directory afterwards, besides the
  // packed file, which must stay unchanged.
  std::map<std::string, Bytes> files{};
  // Called after the packed file has been written, since some cases make links to it.
  std::function<void(const fs::path& work)> prepare{};
  // The name on disk only. A case that changes it has to change the arguments as well.
  std::string packedName = "in.spq";
};

TEST_F(SpqunpackTest, CommandLinesAndPackedFiles) {
  // 80 characters fill the name field completely, so no zero byte ends the name. The header is 4
  // bytes of magic, 80 of name, 8 of factor and 44 of WAV header, 136 in all, which explains the
  // lengths 4, 84, 91 and 135 at which the cases cut it.
  const std::string name80 = std::string(76, 'n') + ".WAV";
  // Holds the control bytes ESC and BEL. The file on disk has to bear this name as it is, while
  // messages show the two bytes in octal, as \033 and \007 in escShown.
  const std::string esc = "\033]0;pwned\a.wav";
  const std::string escShown = "\\033]0;pwned\\007.wav";
  // A data size of 2 is a single sample, so only the first of the 512 that the block decodes to is
  // written.
  const Bytes oneBlock = packed("out.wav", 2, {3});
  // The second level is two bytes, 07 01, so that a cut after the first of them leaves a 7 that
  // could be mistaken for a value. The expected result has no trace of it.
  const Bytes twoBlocks = packed("out.wav", 2 * kBlockValues, {5, 0x0107});
  // An absolute path to a folder that exists and can be written to. If the stored directory were
  // followed, the file would really appear in "outside".
  const std::string absoluteOutside = (outside() / "evil.wav").string();
  constexpr double kHuge = std::numeric_limits<double>::max();
  constexpr double kInf = std::numeric_limits<double>::infinity();

  // On success the program prints the number of samples and one '*' per block: a data size of 2050
  // is 1025 samples, 512 + 512 + 1, and so three stars. Errors in the input or output name come
  // before any of this and leave standard output empty. The refusal of an existing file comes
  // after it, because the restored bytes are needed to tell whether the file holds them already.
  const std::vector<Case> cases = {
      {.what = "no argument",
       .packed = {},
       .arguments = {},
       .status = 1,
       .err = "spqunpack infile.spq\nspqunpack [options] infile.spq...\n"},
      {.what = "missing packed file",
       .packed = {},
       .arguments = {"missing.spq"},
       .status = 1,
       .err = "File open error: missing.spq: No such file or directory\n"},
      {.what = "a directory as packed file",
       .packed = {},
       .arguments = {"folder.spq"},
       .status = 1,
       .err = "File open error: folder.spq: Is a directory\n",
       .prepare = [](const fs::path& w) { fs::create_directory(w / "folder.spq"); }},
      {.what = "a WAV file",
       .packed = test::wavImage(std::vector<std::int16_t>(300, 7)),
       .status = 1,
       .err = "illegal .spq file\n  in.spq: a WAV file; spqpack packs it\n"},
      {.what = "a WAV file, then a missing file: each reported",
       .packed = test::wavImage(std::vector<std::int16_t>(300, 7)),
       .arguments = {"in.spq", "other.spq"},
       .status = 1,
       .err = "illegal .spq file\n  in.spq: a WAV file; spqpack packs it\nFile open error: "
              "other.spq: No such file or directory\n"},
      {.what = "magic in small letters",
       .packed = test::packedImage("out.wav", kStep, test::wavHeader(2), levelBlocks({3}), "spq "),
       .status = 1,
       .err = "illegal .spq file\n  in.spq: neither a packed nor a coded file\n"},
      {.what = "magic without its blank",
       .packed = test::packedImage("out.wav", kStep, test::wavHeader(2), levelBlocks({3}), "SPQ_"),
       .status = 1,
       .err = "illegal .spq file\n  in.spq: neither a packed nor a coded file\n"},
      // Cut short at every field of the header.
      {.what = "empty file",
       .packed = Bytes{},
       .status = 1,
       .err = "illegal .spq file\n  in.spq: an empty file\n"},
      {.what = "file of one byte",
       .packed = cut(oneBlock, 1),
       .status = 1,
       .err = "illegal .spq file\n  in.spq: neither a packed nor a coded file\n"},
      {.what = "file of only the magic",
       .packed = cut(oneBlock, 4),
       .status = 1,
       .err = "illegal .spq file\n  in.spq: cut short in its header of 136 bytes\n"},
      {.what = "file of only the magic and name",
       .packed = cut(oneBlock, 84),
       .status = 1,
       .err = "illegal .spq file\n  in.spq: cut short in its header of 136 bytes\n"},
      {.what = "file cut inside the factor",
       .packed = cut(oneBlock, 91),
       .status = 1,
       .err = "illegal .spq file\n  in.spq: cut short in its header of 136 bytes\n"},
      {.what = "file one byte shorter than its header",
       .packed = cut(oneBlock, 135),
       .status = 1,
       .err = "illegal .spq file\n  in.spq: cut short in its header of 136 bytes\n"},
      {.what = "80-character stored name without a zero byte",
       .packed = packed(name80, 2, {3}),
       .out = "size = 1\n*\n",
       .files = {{name80, restored(2, {{3, 1}})}}},
      {.what = "empty stored name",
       .packed = packed("", 2, {3}),
       .status = 1,
       .err = "File open error: : No such file or directory\n"},
      // An existing file is replaced only with -f, or kept when it holds
      // the restored bytes already.
      {.what = "existing output replaced with -f",
       .packed = oneBlock,
       .arguments = {"-f", "in.spq"},
       .out = "size = 1\n*\n",
       .files = {{"out.wav", restored(2, {{3, 1}})}},
       .prepare =
           [](const fs::path& w) { test::writeFile((w / "out.wav").string(), Bytes(5000, 9)); }},
      {.what = "existing output of other bytes kept without -f",
       .packed = oneBlock,
       .status = 1,
       .out = "size = 1\n*\n",
       .err = "out.wav: exists; -f replaces it\n",
       .files = {{"out.wav", Bytes(5000, 9)}},
       .prepare =
           [](const fs::path& w) { test::writeFile((w / "out.wav").string(), Bytes(5000, 9)); }},
      {.what = "existing output that holds the restored bytes and one more kept without -f",
       .packed = oneBlock,
       .status = 1,
       .out = "size = 1\n*\n",
       .err = "out.wav: exists; -f replaces it\n",
       .files = {{"out.wav",
                  [] {
                    // One byte more than the restored file. A comparison that stopped at the
                    // restored length would take the two for equal and report success.
                    Bytes longer = restored(2, {{3, 1}});
                    longer.push_back(0);
                    return longer;
                  }()}},
       .prepare =
           [](const fs::path& w) {
             // The same bytes as in the expectation above, built again because both lambdas stand
             // alone.
             Bytes longer = restored(2, {{3, 1}});
             longer.push_back(0);
             test::writeFile((w / "out.wav").string(), longer);
           }},
      {.what = "existing output that holds the restored bytes kept, status 0",
       .packed = oneBlock,
       .out = "size = 1\n*\n",
       .files = {{"out.wav", restored(2, {{3, 1}})}},
       .prepare =
           [](const fs::path& w) {
             // The file has the same content whether it is kept or written anew, so what this case
             // really checks is that there is no complaint and that the status is 0.
             test::writeFile((w / "out.wav").string(), restored(2, {{3, 1}}));
           }},
      {.what = "dataSize 0",
       .packed = packed("out.wav", 0, {}),
       .out = "size = 0\n\n",
       .files = {{"out.wav", restored(0, {})}}},
      {.what = "dataSize 2049: odd last byte left out",
       .packed = packed("out.wav", 2049, {1, 2}),
       .out = "size = 1024\n**\n",
       .files = {{"out.wav", restored(2049, {{1, 512}, {2, 512}})}}},
      {.what = "dataSize 2050: last block writes one Sample",
       .packed = packed("out.wav", 2050, {1, 2, 3}),
       .out = "size = 1025\n***\n",
       .files = {{"out.wav", restored(2050, {{1, 512}, {2, 512}, {3, 1}})}}},
      // Read unsigned: about 2 GiB declared, one block held.
      {.what = "dataSize FD FF FF FF",
       .packed = packed("out.wav", -3, {1}),
       .out = "size = 512\n*\n",
       .err = shortWarning("in.spq", 512, 0x7FFFFFFE),
       .files = {{"out.wav", restored(1024, {{1, 512}})}}},
      {.what = "dataSize FF FF FF FF",
       .packed = packed("out.wav", -1, {1}),
       .out = "size = 512\n*\n",
       .err = shortWarning("in.spq", 512, 0x7FFFFFFF),
       .files = {{"out.wav", restored(1024, {{1, 512}})}}},
      {.what = "bytes after the last block ignored",
       .packed = packed("out.wav", 1000, {4, 9}),
       .out = "size = 500\n*\n",
       .files = {{"out.wav", restored(1000, {{4, 500}})}}},
      {.what = "standard input among several files",
       .packed = oneBlock,
       .arguments = {"in.spq", "other.spq", "-"},
       .status = 1,
       .err = "\"-\" (standard input) cannot be one of several files\nspqunpack "
              "infile.spq\nspqunpack [options] infile.spq...\n"},
      {.what = "a packed file named --help, given after --",
       .packed = oneBlock,
       .arguments = {"--", "--help"},
       .out = "size = 1\n*\n",
       .files = {{"out.wav", restored(2, {{3, 1}})}},
       .packedName = "--help"},
      {.what = "a packed file named --help, given as ./--help",
       .packed = oneBlock,
       .arguments = {"./--help"},
       .out = "size = 1\n*\n",
       .files = {{"out.wav", restored(2, {{3, 1}})}},
       .packedName = "--help"},

      // The stored name chooses only the file name, never the directory.
      {.what = "stored ../evil.wav",
       .packed = packed("../evil.wav", 2, {3}),
       .out = "size = 1\n*\n",
       .files = {{"evil.wav", restored(2, {{3, 1}})}}},
      {.what = "stored /tmp/x/evil.wav",
       .packed = packed("/tmp/x/evil.wav", 2, {3}),
       .out = "size = 1\n*\n",
       .files = {{"evil.wav", restored(2, {{3, 1}})}}},
      {.what = "stored absolute name of an existing directory",
       .packed = packed(absoluteOutside, 2, {3}),
       .out = "size = 1\n*\n",
       .files = {{"evil.wav", restored(2, {{3, 1}})}}},
      {.what = "stored sub/dir/ok.wav",
       .packed = packed("sub/dir/ok.wav", 2, {3}),
       .out = "size = 1\n*\n",
       .files = {{"ok.wav", restored(2, {{3, 1}})}},
       .prepare = [](const fs::path& w) { fs::create_directories(w / "sub" / "dir"); }},
      {.what = "stored C:\\MUSIC\\SONG.WAV",
       .packed = packed("C:\\MUSIC\\SONG.WAV", 2, {3}),
       .out = "size = 1\n*\n",
       .files = {{"SONG.WAV", restored(2, {{3, 1}})}}},
      {.what = "stored name ending in a separator",
       .packed = packed("music/", 2, {3}),
       .status = 1,
       .err = "File open error: : No such file or directory\n"},
      {.what = "stored name ending in a separator after ..",
       .packed = packed("music/../", 2, {3}),
       .status = 1,
       .err = "File open error: : No such file or directory\n"},
      {.what = "stored name made only of '/'",
       .packed = packed("////", 2, {3}),
       .status = 1,
       .err = "File open error: : No such file or directory\n"},
      {.what = "stored name made only of '\\'",
       .packed = packed("\\\\\\", 2, {3}),
       .status = 1,
       .err = "File open error: : No such file or directory\n"},
      {.what = "stored ..",
       .packed = packed("..", 2, {3}),
       .status = 1,
       .err = "File open error: ..: Is a directory\n"},
      {.what = "stored dir/.",
       .packed = packed("dir/.", 2, {3}),
       .status = 1,
       .err = "File open error: .: Is a directory\n"},
      {.what = "stored name of an existing directory",
       .packed = packed("../work/sub", 2, {3}),
       .status = 1,
       .err = "File open error: sub: Is a directory\n",
       .prepare = [](const fs::path& w) { fs::create_directory(w / "sub"); }},

      // Names from the packed file are shown with their control bytes escaped.
      {.what = "stored name with ESC and BEL that cannot be created",
       .packed = packed(esc, 2, {3}),
       .status = 1,
       .err = "File open error: " + escShown + ": Is a directory\n",
       .prepare = [&](const fs::path& w) { fs::create_directory(w / esc); }},
      {.what = "stored name with ESC and BEL is created as stored",
       .packed = packed(esc, 2, {3}),
       .out = "size = 1\n*\n",
       .files = {{esc, restored(2, {{3, 1}})}}},

      // What the output name holds is replaced with -f, never written
      // through or opened; without -f it is kept.
      {.what = "symbolic link planted at the output name, kept without -f",
       .packed = packed("link.wav", 2, {3}),
       .status = 1,
       .out = "size = 1\n*\n",
       .err = "link.wav: exists; -f replaces it\n",
       .files = {{"link.wav", {'v'}}, {"victim", {'v'}}},
       .prepare =
           [](const fs::path& w) {
             test::writeFile((w / "victim").string(), {'v'});
             // The target is relative to the folder of the link, so it is the victim in the same
             // directory. Both names are expected with the content 'v', as workFiles reads through
             // the link.
             fs::create_symlink("victim", w / "link.wav");
           }},
      {.what = "symbolic link planted at the output name",
       .packed = packed("link.wav", 2, {3}),
       .arguments = {"-f", "in.spq"},
       .out = "size = 1\n*\n",
       .files = {{"link.wav", restored(2, {{3, 1}})}, {"victim", {'v'}}},
       .prepare =
           [](const fs::path& w) {
             test::writeFile((w / "victim").string(), {'v'});
             // With -f the link itself has to give way to a regular file. Had the program written
             // through it, the victim would hold the WAV bytes too, and the expected 'v' would not
             // match.
             fs::create_symlink("victim", w / "link.wav");
           }},
      {.what = "symbolic link planted at the output name, to a missing file outside",
       .packed = packed("link.wav", 2, {3}),
       .arguments = {"-f", "in.spq"},
       .out = "size = 1\n*\n",
       .files = {{"link.wav", restored(2, {{3, 1}})}},
       .prepare =
           [](const fs::path& w) { fs::create_symlink("../outside/planted", w / "link.wav"); }},
      // A link to a folder is refused as the folder is.
      {.what = "symbolic link to a directory at the output name",
       .packed = packed("link.wav", 2, {3}),
       .status = 1,
       .err = "File open error: link.wav: Is a directory\n",
       .prepare =
           [](const fs::path& w) {
             fs::create_directory(w / "folder");
             // Neither the folder nor the link to it is a regular file, so the case expects no
             // files besides the packed one.
             fs::create_directory_symlink("folder", w / "link.wav");
           }},
      {.what = "FIFO planted at the output name",
       .packed = packed("fifo.wav", 2, {3}),
       .arguments = {"-f", "in.spq"},
       .out = "size = 1\n*\n",
       .files = {{"fifo.wav", restored(2, {{3, 1}})}},
       .prepare = [](const fs::path& w) { ASSERT_EQ(mkfifo((w / "fifo.wav").c_str(), 0600), 0); }},
      {.what = "a packed file that cannot be read",
       .arguments = {"/proc/self/mem"},
       .status = 1,
       .err = "File read error: /proc/self/mem: Input/output error\n"},

      // The packed file is never overwritten.
      {.what = "stored name is the packed file",
       .packed = packed("song.wav", 2, {3}),
       .arguments = {"song.wav"},
       .status = 1,
       .err = "output would overwrite the input: song.wav\n",
       .packedName = "song.wav"},
      {.what = "stored name is the packed file, named by another path",
       .packed = packed("C:\\song.wav", 2, {3}),
       .arguments = {"../work/song.wav"},
       .status = 1,
       .err = "output would overwrite the input: song.wav\n",
       .packedName = "song.wav"},
      {.what = "stored name is a hard link to the packed file",
       .packed = packed("copy.wav", 2, {3}),
       .status = 1,
       .err = "output would overwrite the input: copy.wav\n",
       .files = {{"copy.wav", packed("copy.wav", 2, {3})}},
       .prepare = [](const fs::path& w) { fs::create_hard_link(w / "in.spq", w / "copy.wav"); }},
      {.what = "stored name is a symbolic link to the packed file",
       .packed = packed("link.wav", 2, {3}),
       .status = 1,
       .err = "output would overwrite the input: link.wav\n",
       .files = {{"link.wav", packed("link.wav", 2, {3})}},
       .prepare = [](const fs::path& w) { fs::create_symlink("in.spq", w / "link.wav"); }},

      // Only the blocks that the packed file holds are restored, a block cut
      // short with zeros for what it lacks; the header then says what was.
      {.what = "truncated after the first of three blocks",
       .packed = packed("out.wav", 3 * kBlockValues, {5}),
       .out = "size = 512\n*\n",
       .err = shortWarning("in.spq", 512, 1536),
       .files = {{"out.wav", restored(kBlockValues, {{5, 512}})}}},
      {.what = "truncated inside a block's first value: half a value is none",
       .packed = cut(twoBlocks, packed::kHeaderSize + packed::kBlockBytes + 1),
       .out = "size = 512\n*\n",
       .err = shortWarning("in.spq", 512, 1024),
       .files = {{"out.wav", restored(kBlockValues, {{5, 512}})}}},
      {.what = "truncated inside the last block, odd data size",
       .packed = cut(packed("out.wav", 1001, {5}), packed::kHeaderSize + 100),
       .out = "size = 500\n*\n",
       .err = shortWarning("in.spq", 500, 500),
       .files = {{"out.wav", restored(1000, {{5, 500}})}}},
      {.what = "truncated right after the header",
       .packed = packed("out.wav", 4, {}),
       .out = "size = 0\n\n",
       .err = shortWarning("in.spq", 0, 2),
       .files = {{"out.wav", restored(0, {})}}},
      {.what = "truncated, packed name with a control byte",
       .packed = packed("out.wav", 4, {}),
       .arguments = {"\033.spq"},
       .out = "size = 0\n\n",
       .err = shortWarning("\\033.spq", 0, 2),
       .files = {{"out.wav", restored(0, {})}},
       .packedName = "\033.spq"},

      // A damaged step gives saturated or zero Samples, never undefined behaviour.
      {.what = "step NaN",
       .packed = packed("out.wav", 4, {100}, std::nan("")),
       .out = "size = 2\n*\n",
       .files = {{"out.wav", restored(4, {{0, 2}})}}},
      {.what = "step +inf",
       .packed = packed("out.wav", 4, {100}, kInf),
       .out = "size = 2\n*\n",
       .files = {{"out.wav", restored(4, {{0, 2}})}}},
      {.what = "step -inf",
       .packed = packed("out.wav", 4, {100}, -kInf),
       .out = "size = 2\n*\n",
       .files = {{"out.wav", restored(4, {{0, 2}})}}},
      {.what = "step -0",
       .packed = packed("out.wav", 1024, {1}, -0.0),
       .out = "size = 512\n*\n",
       .files = {{"out.wav", restored(1024, {{0, 512}})}}},
      {.what = "subnormal step",
       .packed = packed("out.wav", 1024, {1}, std::numeric_limits<double>::denorm_min()),
       .out = "size = 512\n*\n",
       .files = {{"out.wav", restored(1024, {{0, 512}})}}},
      // With the step 1 a stored k at coefficient 0 decodes to 64 k: 512 is one past 32767.
      {.what = "saturated samples are counted, in the last block up to the total only",
       .packed = packed("out.wav", 2 * (3 * 512 + 10), {512, -512, 511, -513}, 1.0),
       .out = "size = 1546\n****\n",
       .err = saturationWarning(512 + 10),
       .files = {{"out.wav", restored(2 * (3 * 512 + 10),
                                      {{32767, 512}, {-32768, 512}, {32704, 512}, {-32768, 10}})}}},
      {.what = "samples that reach -32768 and 32704 exactly: no warning",
       .packed = packed("out.wav", 2 * 1024, {-512, 511}, 1.0),
       .out = "size = 1024\n**\n",
       .files = {{"out.wav", restored(2 * 1024, {{-32768, 512}, {32704, 512}})}}},
      {.what = "truncated and saturated: the truncation is told first",
       .packed = cut(packed("out.wav", 2 * 1024, {512, 512}, 1.0), 136 + 2048 + 10),
       .out = "size = 1024\n**\n",
       .err = shortWarning("in.spq", 1024, 1024) + saturationWarning(1024),
       .files = {{"out.wav", restored(2 * 1024, {{32767, 1024}})}}},
      {.what = "huge step",
       .packed = packed("out.wav", 2 * kBlockValues, {1, -1}, kHuge),
       .out = "size = 1024\n**\n",
       .err = saturationWarning(1024),
       .files = {{"out.wav", restored(2 * kBlockValues, {{32767, 512}, {-32768, 512}})}}},
      {.what = "huge negative step",
       .packed = packed("out.wav", 1024, {1}, -1e308),
       .out = "size = 512\n*\n",
       .err = saturationWarning(512),
       .files = {{"out.wav", restored(1024, {{-32768, 512}})}}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from an empty folder; files, links or FIFOs of the previous one would
    // change the outcome.
    fs::remove_all(work());
    fs::create_directory(work());
    // Has to come before prepare, which makes a hard link to in.spq in one case and could not do
    // so without the file.
    if (c.packed) test::writeFile((work() / c.packedName).string(), *c.packed);
    if (c.prepare) c.prepare(work());

    const test::ProgramResult result = run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    std::map<std::string, Bytes> expected = c.files;
    // Adds the packed file with its original bytes, which checks that the run left it unchanged.
    // try_emplace does not touch an entry that the case has listed under the same name.
    if (c.packed) expected.try_emplace(c.packedName, *c.packed);
    // Compares the complete maps, so a temporary file left behind fails the case as much as a
    // wrong or missing output.
    EXPECT_EQ(workFiles(), expected);
    expectNothingOutsideTheWorkingDirectory();
  }
}

// A packed file cut at every byte of its last block, as a .SPQ and as the
// .SPQZ of the bytes left, on every thread count: the block holds the
// values of which both bytes are there. One that ends inside a value is cut
// short before it, as one that ends before it, with the warning and the
// restated header of every cut, never taken as whole.
TEST_F(SpqunpackTest, AValueCutInHalfIsNotHeld) {
  // 1625 bytes, that is 812 whole samples: all 512 of the first block and 300 of the second.
  constexpr std::int32_t kDataSize = 2 * (512 + 300) + 1;  // odd: a restated header shows
  std::vector<std::int16_t> values = levelBlocks({5, 0});
  // Fills the second block with values between -30 and 30, so that nearly every cut takes away
  // something that matters. For i = 1024 the remainder is 21 and the value -9. The remainder is
  // cast to int before 30 is subtracted, as an unsigned one would wrap below zero.
  for (std::size_t i = kBlockValues; i < values.size(); ++i) {
    values[i] = static_cast<std::int16_t>(static_cast<int>(i * 7919 % 61) - 30);
  }
  values.back() = 0x0203;  // its first byte alone would read as 3
  const Bytes whole = test::packedImage("out.wav", kStep, test::wavHeader(kDataSize), values);
  // The offset at which the second block begins: 136 + 2048 = 2184.
  const std::size_t lastBlock = packed::kHeaderSize + packed::kBlockBytes;
  // The five thread counts are taken in turn by the number of bytes held. Five is odd, so each of
  // them meets cuts between values as well as cuts inside one.
  const char* const threads[] = {"1", "2", "3", "8", "0"};
  // The same cut image as two kinds of file. bytes makes the file's content from the cut image, so
  // for the coded form the cut is made before the coding and the coded file itself is complete.
  struct Form {
    const char* name;
    std::function<Bytes(const Bytes&)> bytes;
    // The cuts tried: for the coded form, which reads through the same
    // rule, those at the block's ends and at every 32nd value between.
    std::function<bool(std::size_t held)> tried;
    Bytes previous{};  // the WAV file restored from the cut one byte shorter
  };
  Form forms[] = {{"in.spq", [](const Bytes& b) { return b; }, [](std::size_t) { return true; }},
                  {"in.SPQZ", [](const Bytes& b) { return test::encoded(b); },
                   [](std::size_t held) {
                     // Dividing by 2 first picks both bytes of a value, for example 64 and 65.
                     // This has to stay so: an odd cut is compared with the result of the even one
                     // just before it, which must therefore have been tried as well.
                     return held < 16 || held >= packed::kBlockBytes - 16 || held / 2 % 32 == 0;
                   }}};
  // Goes upwards by one byte, since each odd cut needs the result of its predecessor. It ends one
  // byte before the full block, so every file tried is cut short.
  for (std::size_t held = 0; held < packed::kBlockBytes; ++held) {
    const Bytes packedBytes = cut(whole, lastBlock + held);
    // One whole value, two bytes, is enough for the block to count. With 0 or 1 bytes only the 512
    // samples of the first block come back, from 2 bytes on all 812.
    const bool lastBlockHeld = held >= 2;
    const std::int64_t samples = lastBlockHeld ? kDataSize / 2 : 512;
    for (Form& form : forms) {
      // Leaves form.previous as it was, which does no harm because the next cut tried after a gap
      // is an even one.
      if (!form.tried(held)) continue;
      const char* const threadCount = threads[held % std::size(threads)];
      SCOPED_TRACE(std::string(form.name) + " holding " + std::to_string(held) +
                   " bytes of its last block, -j " + threadCount);
      fs::remove_all(work());
      fs::create_directory(work());
      test::writeFile((work() / form.name).string(), form.bytes(packedBytes));
      const test::ProgramResult result = run({"-j", threadCount, form.name});
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.out, "size = " + std::to_string(samples) + "\n" +
                                std::string(lastBlockHeld ? 2 : 1, '*') + "\n");
      // The warning is due even when 812 of 812 samples are restored, as some of their values were
      // missing and taken as zeros.
      EXPECT_EQ(result.err, shortWarning(form.name, samples, kDataSize / 2));
      const Bytes wav = test::readFile((work() / "out.wav").string());
      // 44 bytes of header, then 1068 bytes in all for 512 samples or 1668 for 812. The ASSERT
      // also protects the read at offset 40 below.
      ASSERT_EQ(wav.size(), 44 + 2 * static_cast<std::size_t>(samples));
      // The data size, at offset 40, is even, 1024 or 1624, where the packed header declared 1625.
      // The odd size makes the restated header visible even when no sample is missing.
      EXPECT_EQ(readLE32(&wav[40]), 2 * samples) << "the header states the samples written";
      // The second byte of a value alone adds nothing to what is restored.
      if (held % 2 == 1) {
        EXPECT_EQ(wav, form.previous);
      }
      // Set only after the comparison, which needs the file of the cut before.
      form.previous = wav;
    }
  }
}

TEST_F(SpqunpackTest, BrokenStandardOutputDoesNotStopTheWork) {
  const Bytes image = packed("out.wav", 2050, {1, 2, 3});
  // A closed descriptor and a pipe without a reader fail in different ways: the second can also
  // raise SIGPIPE, which would end the program unless it guards against it.
  for (const test::Stdout mode : {test::Stdout::Closed, test::Stdout::BrokenPipe}) {
    SCOPED_TRACE(mode == test::Stdout::Closed ? "closed" : "broken pipe");
    // An output left by the first round holds the very bytes expected, and such a file is kept
    // with status 0, so the second round would prove nothing without the removal.
    fs::remove(work() / "out.wav");
    test::writeFile((work() / "in.spq").string(), image);
    const test::ProgramResult result = run({"in.spq"}, mode);
    // 0 means that no signal ended the program, which for the broken pipe rules out SIGPIPE.
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(test::readFile((work() / "out.wav").string()),
              restored(2050, {{1, 512}, {2, 512}, {3, 1}}));
  }
}

// A disk that fills up in the middle of the blocks, made with a file-size
// limit: the older WAV file stays as it was, and no temporary file is left.
TEST_F(SpqunpackTest, AFullDiskStopsTheRunAndLeavesTheOlderFileIntact) {
  constexpr int kBlocks = 200;  // more than any output buffer holds
  const Bytes image =
      packed("full.wav", kBlocks * kBlockValues, std::vector<std::int16_t>(kBlocks, 1));
  test::writeFile((work() / "in.spq").string(), image);
  // Differs from the restored bytes, so any write to the final name shows.
  const Bytes older = {'o', 'l', 'd'};
  test::writeFile((work() / "full.wav").string(), older);
  // The limit is set for the program's run; the packed file, of more than 400000 bytes, was
  // written before by the test itself.
  const test::ProgramResult result =
      test::runProgram(test::kSpqunpack, {"in.spq"},
                       {.workingDirectory = work().string(), .fileSizeLimit = 100'000});
  EXPECT_EQ(result.status, 1);
  // The message names the output the user knows, not a temporary file. -f is not given either, but
  // the failed write comes first, so the existing file is not what is reported.
  EXPECT_EQ(result.err, "File write error: full.wav: File too large\n");
  // The total is printed before the blocks are restored: 204800 bytes are 102400 samples.
  EXPECT_TRUE(result.out.starts_with("size = 102400\n*")) << result.out;
  // Fewer stars than blocks means that the program stopped at the error instead of working through
  // the rest.
  EXPECT_LT(std::count(result.out.begin(), result.out.end(), '*'), kBlocks);
  EXPECT_EQ(workFiles(), (std::map<std::string, Bytes>{{"in.spq", image}, {"full.wav", older}}));
  // Counts entries of every kind, whereas workFiles above sees only regular files.
  EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator()), 2)
      << "a temporary file is left";
}

TEST_F(SpqunpackTest, HelpAndVersion) {
  const test::ProgramResult help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  // The same two lines that a call without arguments prints, but on standard output and with
  // status 0, because here they were asked for.
  EXPECT_TRUE(help.out.starts_with("spqunpack infile.spq\nspqunpack [options] infile.spq...\n"))
      << help.out;
  EXPECT_NE(help.out.find("current directory"), std::string::npos);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
  EXPECT_EQ(help.err, "");

  const test::ProgramResult version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  // Takes the number from the header the program shares, so the test does not need a change when
  // the version does.
  EXPECT_EQ(version.out, "spqunpack " + std::string(kVersion) + "\n");
  EXPECT_EQ(version.err, "");
  // Neither option may create a file. The folder was empty to begin with, as this test writes
  // nothing into it.
  EXPECT_TRUE(fs::is_empty(work()));
}

}  // namespace
}  // namespace spq
