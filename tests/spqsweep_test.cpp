// spqsweep as a user runs it: on a 1-second WAV file in a directory that
// also holds the files a careless sweep would overwrite.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "codec/le_bytes.h"
#include "run_on_terminal.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

namespace fs = std::filesystem;

// Both paths are macros that the build has to supply; without them these tests do not compile.
const std::string kSpqsweep = SPQSWEEP_PATH;
const std::string kSpqpack = SPQPACK_PATH;

// std::getline drops each newline, and a newline at the end adds no further element: "a\nb\n"
// gives two lines and an empty text gives none. The line counts asserted below rest on this; a
// missing last newline would go unnoticed.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// Byte for byte, zero bytes included, so a comparison of two texts is as strict as one of the
// bytes.
std::string text(const test::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The names in directory and below it, relative to it.
std::set<std::string> tree(const fs::path& directory) {
  // Being a set, the result does not depend on the order in which the file system lists entries,
  // and can be compared with a literal list.
  std::set<std::string> names;
  // Folders are entries of their own: the fixture's files give "audio" as well as
  // "audio/song.wav". An expected set has to name both.
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    names.insert(fs::relative(entry.path(), directory).string());
  }
  return names;
}

// GoogleTest builds a new fixture for each TEST_F, so every test starts with its own directory and
// the same three files. Within one test, loops over cases share that directory and have to allow
// for what earlier rounds left.
class SpqsweepTest : public testing::Test {
 protected:
  void SetUp() override {
    // 1 s of a tone with a little noise, mono at 44.1 kHz.
    std::vector<std::int16_t> samples(44100);
    // A fixed start value makes the noise, and so the audio, the same in every run. The unsigned
    // arithmetic wraps modulo 2^32, which the generator relies on.
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      state = state * 1664525u + 1013904223u;
      const double tone = 8000.0 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0);
      // The top 8 bits of state give 0 to 255, shifted here to -128 to 127. With a tone of at most
      // 8000 either way the sum stays within 16 bits. For i = 0 the tone is 0 and state is
      // 1015568748, whose top byte is 60, so the first sample is -68.
      samples[i] = static_cast<std::int16_t>(tone + static_cast<int>(state >> 24) - 128);
    }
    // The folder has to be there before the files below are written into it.
    fs::create_directory(dir_.path() / "audio");
    test::writeFile(dir_.file("audio/song.wav"), test::wavImage(samples));
    // The packed file beside it and a WAV file of the name stored when
    // packing audio/song.wav in this directory: neither may change.
    test::writeFile(dir_.file("audio/song.SPQ"), {'k', 'e', 'e', 'p'});
    test::writeFile(dir_.file("song.wav"), {'m', 'i', 'n', 'e'});
    // The order matters to the first test, which compares by index: 0 is the audio, 1 the packed
    // file beside it, 2 the WAV file in the working directory.
    before_ = {test::readFile(dir_.file("audio/song.wav")),
               test::readFile(dir_.file("audio/song.SPQ")), test::readFile(dir_.file("song.wav"))};
  }

  // options is taken by value, so the working directory can be filled in here; one set by a caller
  // is overwritten. Relative arguments such as audio/song.wav, and the outputs named after it, are
  // then resolved inside dir_.
  test::ProgramResult run(const std::vector<std::string>& arguments,
                          test::RunOptions options = {}) {
    options.workingDirectory = dir_.path().string();
    return test::runProgram(kSpqsweep, arguments, options);
  }

  // Writes an executable shell script of that name into the directory.
  std::string script(const std::string& name, const std::string& body) {
    const std::string path = dir_.file(name);
    // Only the interpreter line is added. The body brings its own newlines, including the last
    // one.
    const std::string text = "#!/bin/sh\n" + body;
    test::writeFile(path, test::Bytes(text.begin(), text.end()));
    // This replaces the mode of the file rather than adding to it, and gives the owner the execute
    // bit, without which the sweep could not start the script as a program.
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  // The older table and plot, each holding its own name.
  void writeOlderOutputs() {
    // Because the three contents differ, expectOlderOutputs notices not only a replaced file but
    // also one that was exchanged for another of the three.
    for (const std::string name : {"song-sweep.csv", "song-sweep.png", "song-sweep.svg"}) {
      test::writeFile(dir_.file(name), test::Bytes(name.begin(), name.end()));
    }
  }
  void expectOlderOutputs() {
    for (const std::string name : {"song-sweep.csv", "song-sweep.png", "song-sweep.svg"}) {
      EXPECT_EQ(text(test::readFile(dir_.file(name))), name) << name << " is not the older file";
    }
  }

  test::TempDir dir_;
  // The bytes as read back from disk in SetUp, before the program has run.
  std::vector<test::Bytes> before_;
};

TEST_F(SpqsweepTest, WritesTheTableAndThePlotAndLeavesTheUsersFilesAlone) {
  // Two values for each option make four pairs, swept by two jobs at a time. The rows are still
  // expected in grid order below, whichever pair finishes first.
  const auto r = run({"-r", "0,1", "-f", "0.5,1", "-j", "2", "audio/song.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // no progress display off a terminal
  // The outputs take the stem of song.wav but go to the working directory, not to the audio
  // folder. Their names are all that standard output holds.
  EXPECT_EQ(r.out, "song-sweep.csv\nsong-sweep.png\nsong-sweep.svg\n");

  EXPECT_EQ(test::readFile(dir_.file("audio/song.wav")), before_[0]);
  EXPECT_EQ(test::readFile(dir_.file("audio/song.SPQ")), before_[1]);
  EXPECT_EQ(test::readFile(dir_.file("song.wav")), before_[2]);
  // Comparing the whole tree, not just the three new names, also shows a scratch file or an
  // additional output left behind.
  EXPECT_EQ(tree(dir_.path()),
            (std::set<std::string>{"audio", "audio/song.wav", "audio/song.SPQ", "song.wav",
                                   "song-sweep.csv", "song-sweep.png", "song-sweep.svg"}));

  const auto table = lines(text(test::readFile(dir_.file("song-sweep.csv"))));
  // One heading and four pairs. This has to be an ASSERT, because the rows are indexed below.
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(table[0],
            "redparam,factor,snr_db,samples,values,zeros,spq_bytes,spq_zst_bytes,spq_zst_bps,"
            "spq_xz_bytes,spq_xz_bps,spq_gz_bytes,spq_gz_bps,spqz_bytes,spqz_bps,wav_bytes,wav_zst_"
            "bytes,wav_zst_bps,"
            "wav_xz_bytes,wav_xz_bps,wav_gz_bytes,wav_gz_bps,flac_bytes,flac_bps");
  // One row per pair, in grid order; all of the 1-second file, 87 blocks.
  const std::vector<std::string> pairs = {"0,0.5,", "0,1,", "1,0.5,", "1,1,"};
  // 44100 samples at 512 to a block need 87 blocks, the last one partly filled. Each block has
  // 1024 values, so the values column is 87 * 1024 = 89088. At two bytes a value plus the header
  // of 136 bytes, a .SPQ takes 178312 bytes whatever the pair, which is why every row is held to
  // the same numbers.
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    SCOPED_TRACE(pairs[i]);
    EXPECT_TRUE(table[i + 1].starts_with(pairs[i])) << table[i + 1];
    EXPECT_NE(table[i + 1].find(",44100,89088,"), std::string::npos) << table[i + 1];
    EXPECT_NE(table[i + 1].find(",178312,"), std::string::npos) << table[i + 1];
  }

  const test::Bytes png = test::readFile(dir_.file("song-sweep.png"));
  const test::Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // std::equal takes its length from the signature alone, so the file has to be longer than that
  // before its bytes are compared.
  ASSERT_GT(png.size(), signature.size());
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));

  // The first element after the XML declaration, doctype and comments.
  const std::string svg = text(test::readFile(dir_.file("song-sweep.svg")));
  std::size_t at = 0;
  // Each round stops at the next '<' and passes over it if '?' or '!' follows. In "<?xml
  // ...?><!DOCTYPE ...><svg ..." the first two are passed over and the third ends the loop.
  while ((at = svg.find('<', at)) != std::string::npos &&
         (svg.compare(at, 2, "<?") == 0 || svg.compare(at, 2, "<!") == 0)) {
    // Without this step find would return the same '<' again and the loop would not end.
    ++at;
  }
  // With npos as the position, the compare below would throw instead of reporting a failure.
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(svg.compare(at, 5, "<svg "), 0) << svg.substr(at, 40);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

// Half a second at 44.1 kHz is 22050 samples, the whole file 44100. Both rounds write part.csv,
// and the samples column tells which run a table came from.
TEST_F(SpqsweepTest, MeasuresTheFirstSecondsUnlessToldTheWholeFile) {
  struct Case {
    std::vector<std::string> arguments;
    std::string samples;
  };
  for (const auto& c :
       std::vector<Case>{{{"--seconds", "0.5"}, ",22050,"}, {{"--whole"}, ",44100,"}}) {
    SCOPED_TRACE(c.arguments[0]);
    std::vector<std::string> arguments = c.arguments;
    // The options common to both cases go after the case's own, with the audio file last.
    arguments.insert(arguments.end(), {"-r", "1", "-f", "1", "-o", "part", "audio/song.wav"});
    const auto r = run(arguments);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto table = lines(text(test::readFile(dir_.file("part.csv"))));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_NE(table[1].find(c.samples), std::string::npos) << table[1];
  }
}

// The column of table (a CSV text without quoted fields) named name, one
// value per row.
std::vector<std::string> column(const std::vector<std::string>& table, const std::string& name) {
  std::vector<std::vector<std::string>> cells;
  // The heading is split like any other row and becomes cells[0]. An empty field between commas
  // stays as an empty string, but an empty field at the end of a line yields no cell, since
  // getline has nothing left to read there.
  for (const std::string& line : table) {
    std::vector<std::string> row;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');) row.push_back(cell);
    cells.push_back(row);
  }
  // For a name that is not in the heading, at becomes the number of columns, one past the last
  // valid index.
  const auto at = std::find(cells[0].begin(), cells[0].end(), name) - cells[0].begin();
  std::vector<std::string> values;
  // at() turns an unknown column or a row that is too short into an exception, which fails the
  // test, where operator[] would read past the end. The loop starts at 1 to leave out the heading.
  for (std::size_t i = 1; i < cells.size(); ++i) values.push_back(cells[i].at(at));
  return values;
}

TEST_F(SpqsweepTest, NamesTheCheapestPairForATargetAndExplainsThePlot) {
  const auto r = run({"-r", "0,1", "-f", "0.25,1,4", "-t", "15", "audio/song.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = lines(r.out);
  // Three file names and one line about the target.
  ASSERT_EQ(out.size(), 4u) << r.out;

  // The smallest .SPQZ among the pairs of at least 15 dB.
  const auto table = lines(text(test::readFile(dir_.file("song-sweep.csv"))));
  const auto snr = column(table, "snr_db");
  const auto xz = column(table, "spqz_bps");
  // The value snr.size() stands for no pair found yet. It is tested before best is used as an
  // index, so the first pair of at least 15 dB is taken without a comparison of sizes.
  std::size_t best = snr.size();
  for (std::size_t i = 0; i < snr.size(); ++i) {
    // The strict comparison keeps the earlier row when two pairs have the same size, so ties go by
    // the order of the table.
    if (std::stod(snr[i]) >= 15 && (best == snr.size() || std::stod(xz[i]) < std::stod(xz[best]))) {
      best = i;
    }
  }
  // Fails if no pair reaches 15 dB, before best is used as an index below.
  ASSERT_LT(best, snr.size());
  // Built from the fields of the CSV as text, not from parsed numbers, so the printed line has to
  // show redparam, factor and SNR with the same digits as the table.
  const std::string pair = "redparam " + column(table, "redparam")[best] + ", factor " +
                           column(table, "factor")[best] + ": " + snr[best] + " dB, ";
  EXPECT_TRUE(out[3].starts_with("cheapest pair for 15 dB: " + pair)) << out[3];

  const std::string svg = text(test::readFile(dir_.file("song-sweep.svg")));
  // The grid of this run includes redparam 1 with factor 1, so the legend has to mention the
  // default pair. The next test sweeps a grid without it and expects no such entry.
  for (const std::string& shown : std::vector<std::string>{
           "faded: pairs beaten by another on both size and SNR",
           "labels: redparam, factor of the pairs on a front", "target 15 dB",
           "cheapest pair for the target as .SPQZ: " + column(table, "redparam")[best] + ", " +
               column(table, "factor")[best],
           "default pair (redparam 1, factor 1)"}) {
    EXPECT_NE(svg.find(shown), std::string::npos) << shown;
  }
}

TEST_F(SpqsweepTest, ShowsTheDefaultOnlyWhenSweptAndSaysWhenNoPairMeetsTheTarget) {
  const auto r = run({"-r", "0", "-f", "0.5,2", "-t", "200", "audio/song.wav"});
  // A target that no pair meets is an answer, not a failure: the status stays 0 and the outputs
  // are written.
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = lines(r.out);
  ASSERT_EQ(out.size(), 4u) << r.out;
  EXPECT_TRUE(out[3].starts_with("no pair reaches 200 dB; the highest SNR is ")) << out[3];
  // Of the two factors swept the smaller one restores the audio more closely, so 0.5 and not 2 has
  // to be named.
  EXPECT_TRUE(out[3].ends_with(" dB, with redparam 0 and factor 0.5")) << out[3];
  const std::string svg = text(test::readFile(dir_.file("song-sweep.svg")));
  EXPECT_EQ(svg.find("default pair"), std::string::npos);
  // Each pair is on the front here, each labelled.
  EXPECT_NE(svg.find(">0, 0.5</text>"), std::string::npos);
  EXPECT_NE(svg.find(">0, 2</text>"), std::string::npos);
}

TEST_F(SpqsweepTest, FailuresEndWithAMessageAndStatus1) {
  // Two different kinds of nothing: empty.wav has no bytes at all and is not a WAV file, while
  // silence.wav has a valid header and no samples.
  test::writeFile(dir_.file("empty.wav"), {});
  test::writeFile(dir_.file("silence.wav"), test::wavImage({}));
  test::Bytes deep = test::wavImage(std::vector<std::int16_t>(300, 5));
  // Offset 34 is the field for the bits per sample in a WAV header of 44 bytes. Only this field
  // changes, so the file stays well formed in its other parts and is refused for its sample
  // format.
  writeLE16(&deep[34], 24);  // bits per sample
  test::writeFile(dir_.file("audio/24bit.wav"), deep);
  // A folder takes the name of the plot that "-o audio" would write. The name of the table,
  // audio.csv, is free, so the case shows that a later output is checked as well.
  fs::create_directory(dir_.path() / "audio.png");
  test::writeFile(dir_.file("zeros.wav"), test::wavImage(std::vector<std::int16_t>(2000, 0)));
  // Writes one line to standard error and exits with 1. Both have to turn up in the sweep's own
  // message, in the last case below.
  const std::string failing = script("failing-spqpack", "echo 'no luck' >&2\nexit 1\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  for (const auto& c : std::vector<Case>{
           {{"missing.wav"}, "spqsweep: cannot read missing.wav\n"},
           // In spqpack's words, named as given (a pair would name its link).
           {{"empty.wav"}, "spqsweep: not a WAV file: empty.wav\n"},
           {{"--whole", "audio/24bit.wav"}, "spqsweep: not 16-bit PCM: audio/24bit.wav\n"},
           // No sizes per sample and no SNR to show, cut or whole.
           {{"silence.wav"}, "spqsweep: silence.wav holds no audio\n"},
           {{"--whole", "silence.wav"}, "spqsweep: silence.wav holds no audio\n"},
           {{"zeros.wav"},
            "spqsweep: every pair restores zeros.wav exactly (SNR inf); there is no trade-off "
            "to plot\n"},
           // Found before the sweep, not as a traceback after it.
           {{"-o", "missing/x", "audio/song.wav"},
            "spqsweep: cannot write missing/x.csv: No such file or directory\n"},
           {{"-o", "song.wav/x", "audio/song.wav"},
            "spqsweep: cannot write song.wav/x.csv: Not a directory\n"},
           {{"-o", "audio", "audio/song.wav"},
            "spqsweep: cannot write audio.png: Is a directory\n"},
           // The first pair fails while the others wait for their turn.
           {{"-j", "1", "-r", "0,1,2", "--spqpack", failing, "audio/song.wav"},
            "spqsweep: failing-spqpack -j 1 input.wav 0.0 1.0 failed (status 1): no luck\n"},
       }) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    // Taken anew for each case, as the directory is shared by all of them.
    const auto before = tree(dir_.path());
    // The case's arguments follow these, and a repeated option overrides the earlier one: the last
    // case gives -r 0,1,2 after -r 1, and its message names redparam 0.0, the first pair of that
    // list.
    std::vector<std::string> arguments = {"-r", "1", "-f", "1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto r = run(arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Only the beginning is compared, so a message may go on after the expected text.
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    // A failed run leaves neither an output nor a scratch file in the working directory.
    EXPECT_EQ(tree(dir_.path()), before);
  }
}

// The rows of a CSV text (no quoted fields) as maps of column to field.
std::vector<std::map<std::string, std::string>> records(const std::string& csv) {
  const auto table = lines(csv);
  // The text has to hold at least its heading, which is the one line taken off here and read below
  // as table[0].
  std::vector<std::map<std::string, std::string>> rows(table.size() - 1);
  std::istringstream heading(table[0]);
  std::vector<std::string> names;
  for (std::string name; std::getline(heading, name, ',');) names.push_back(name);
  // column splits the whole table again for each name, which is affordable for tables of a few
  // dozen rows. Values come back in row order, so index i is the same row for every column.
  for (const std::string& name : names) {
    const auto values = column(table, name);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i][name] = values[i];
  }
  return rows;
}

// Compared with the heading as a whole, so a column that is added, renamed or moved has to be
// changed here too.
constexpr const char* kTargetColumns =
    "curve,target_db,status,snr_db,step,bits,samples,spqz_bytes,spqz_bps,rounded_flac_bps,"
    "spqz_to_rounded,lossless_flac_bps";

// By default: every target from 20 to 60 dB for both restores, each packed
// as spqpack -z --snr T [--midpoint] packs it, beside rounding + FLAC -8.
TEST_F(SpqsweepTest, SweepsTheTargetsForBothRestoresBesideRoundingAndFlac) {
  const auto r = run({"audio/song.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto out = lines(r.out);
  // Three file names, the heading of the printed table, 18 points and a closing line. The points
  // are the nine targets 20, 25, ... 60, each with two restores.
  ASSERT_EQ(out.size(), 3u + 1 + 18 + 1) << r.out;
  // lines() has removed the newlines, so the three names join without a separator.
  EXPECT_EQ(out[0] + out[1] + out[2], "song-sweep.csvsong-sweep.pngsong-sweep.svg");
  EXPECT_EQ(out[3], "target restore   SNR dB       step   .SPQZ round+FLAC  ratio");
  EXPECT_TRUE(out[4].starts_with("    20 standard   ")) << out[4];
  EXPECT_TRUE(out[5].starts_with("    20 midpoint   ")) << out[5];
  EXPECT_TRUE(
      out.back().starts_with("(bits per sample of the original; ratio: .SPQZ over "
                             "rounding + FLAC -8; lossless FLAC -8: "))
      << out.back();
  EXPECT_EQ(tree(dir_.path()),
            (std::set<std::string>{"audio", "audio/song.wav", "audio/song.SPQ", "song.wav",
                                   "song-sweep.csv", "song-sweep.png", "song-sweep.svg"}));

  const std::string csv = text(test::readFile(dir_.file("song-sweep.csv")));
  EXPECT_EQ(lines(csv)[0], kTargetColumns);
  const auto rows = records(csv);
  // The 18 points come first, then one row for each rounding from 1 to 16 bits. The index
  // arithmetic below depends on this order.
  ASSERT_EQ(rows.size(), 18u + 16u);
  // The last row is the rounding to 16 bits, which changes nothing in 16-bit audio, so its FLAC
  // size is the lossless one. Every row has to repeat it in the same digits.
  const std::string lossless = rows[18 + 15].at("rounded_flac_bps");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.at("curve") + " " + row.at("target_db") + row.at("bits"));
    EXPECT_EQ(row.at("samples"), "44100");
    EXPECT_EQ(row.at("lossless_flac_bps"), lossless);
    EXPECT_EQ(row.at("status"), "ok");
    // Row 18 is the rounding to 1 bit and row 33 the one to 16 bits, hence bits = i - 17. These
    // rows have no target, so the checks further down do not apply to them.
    if (i >= 18) {
      EXPECT_EQ(row.at("curve"), "rounding");
      EXPECT_EQ(row.at("bits"), std::to_string(i - 17));
      continue;
    }
    EXPECT_EQ(row.at("curve"), i % 2 == 0 ? "standard" : "midpoint");
    // Two rows share a target, the standard restore before the midpoint one: i = 8 and i = 9 both
    // give 20 + 5 * 4 = 40.
    EXPECT_EQ(row.at("target_db"), std::to_string(20 + 5 * (i / 2)));
    // A target is a lower bound, so a point may lie above it but not below.
    EXPECT_GE(std::stod(row.at("snr_db")), std::stod(row.at("target_db")));
    EXPECT_NEAR(std::stod(row.at("spqz_bps")), std::stod(row.at("spqz_bytes")) * 8 / 44100, 1e-6);
    // Rounding + FLAC at the point's SNR lies between the two roundings
    // around it.
    const double snr = std::stod(row.at("snr_db"));
    const double rounded = std::stod(row.at("rounded_flac_bps"));
    // Looks for neighbouring roundings whose SNRs enclose the point. A point equal to one of them
    // matches two intervals and has to satisfy both; a point below the first rounding is not
    // checked here.
    for (std::size_t k = 18; k + 1 < rows.size(); ++k) {
      const double low = std::stod(rows[k].at("snr_db"));
      // The SNR of the 16-bit rounding is the text "inf", which std::stod reads as infinity, so
      // the last interval has no upper end.
      const double high = std::stod(rows[k + 1].at("snr_db"));
      if (low <= snr && snr <= high) {
        EXPECT_GE(rounded, std::stod(rows[k].at("rounded_flac_bps")));
        EXPECT_LE(rounded, std::stod(rows[k + 1].at("rounded_flac_bps")));
      }
    }
    EXPECT_NEAR(std::stod(row.at("spqz_to_rounded")), std::stod(row.at("spqz_bps")) / rounded,
                1e-3);
  }
  EXPECT_EQ(rows[18 + 15].at("snr_db"), "inf");

  // The .SPQZ of 40 dB, both restores, is the one spqpack makes of the audio.
  fs::create_directory(dir_.path() / "by-hand");
  // The copy is called input.wav because the sweep hands its audio to spqpack under that name, as
  // the message of a failing pair shows. A packed file stores a name, so another one could change
  // the compressed size.
  fs::copy_file(dir_.file("audio/song.wav"), dir_.file("by-hand/input.wav"));
  // Rows 8 and 9 are the standard and the midpoint restore for 40 dB.
  for (const std::size_t i : {8u, 9u}) {
    SCOPED_TRACE(rows[i].at("curve"));
    std::vector<std::string> arguments = {"-q", "-z", "--snr", "40", "input.wav"};
    if (i == 9) arguments.insert(arguments.begin(), "--midpoint");
    const auto packed = test::runProgram(kSpqpack, arguments,
                                         {.workingDirectory = (dir_.path() / "by-hand").string()});
    ASSERT_EQ(packed.status, 0) << packed.err;
    EXPECT_NE(packed.err.find("step " + rows[i].at("step") + ","), std::string::npos) << packed.err;
    EXPECT_EQ(std::to_string(fs::file_size(dir_.path() / "by-hand/input.SPQZ")),
              rows[i].at("spqz_bytes"));
  }

  const std::string svg = text(test::readFile(dir_.file("song-sweep.svg")));
  for (const std::string shown :
       {".SPQZ, standard restore (spqpack -z --snr T)",
        ".SPQZ, midpoint restore (--snr T --midpoint, spqunpack --midpoint)",
        "samples rounded to k bits, then FLAC -8 (labels: k)", "lossless FLAC -8 (",
        ">40 dB</text>", "SNR of the restored audio (dB)"}) {
    EXPECT_NE(svg.find(shown), std::string::npos) << shown;
  }
  // All targets were met, so the plot must not carry the note that the next test looks for.
  EXPECT_EQ(svg.find("unreachable"), std::string::npos);
  const test::Bytes png = test::readFile(dir_.file("song-sweep.png"));
  // Protects the iterators in the next line, which skip the first byte of the signature and take
  // the three letters after it.
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(text(test::Bytes(png.begin() + 1, png.begin() + 4)), "PNG");
}

// A target beyond the file is shown as such, and the sweep still succeeds;
// --target-snr names the smallest .SPQZ of at least that SNR, whichever
// the restore.
TEST_F(SpqsweepTest, ShowsUnreachableTargetsAndPicksTheSmallestSpqzForATarget) {
  const auto r = run({"--snr", "25,30,200", "-t", "27", "audio/song.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = lines(r.out);
  // Three file names, the heading, six points, the closing line and the line for --target-snr. The
  // points are out[4] to out[9], so the two for 200 dB are out[8] and out[9].
  ASSERT_EQ(out.size(), 3u + 1 + 6 + 1 + 1) << r.out;
  for (const std::size_t i : {8u, 9u}) {
    EXPECT_TRUE(out[i].starts_with("   200 ")) << out[i];
    EXPECT_NE(out[i].find(" unreachable (at most "), std::string::npos) << out[i];
    EXPECT_TRUE(out[i].ends_with(" dB)")) << out[i];
  }
  const auto rows = records(text(test::readFile(dir_.file("song-sweep.csv"))));
  ASSERT_EQ(rows.size(), 6u + 16u);
  // Row 0 is only a starting point. Its target of 25 dB is below the 27 dB asked for, so the
  // condition below also tests whether best itself qualifies.
  std::size_t best = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].at("status"), i < 4 ? "ok" : "unreachable");
    // The unreachable rows have empty fields, on which std::stod would throw, so they are kept
    // away from the comparison.
    if (i >= 4) {
      EXPECT_EQ(rows[i].at("snr_db"), "");
      EXPECT_EQ(rows[i].at("spqz_bytes"), "");
    } else if (std::stod(rows[i].at("snr_db")) >= 27 &&
               (std::stod(rows[best].at("snr_db")) < 27 ||
                std::stod(rows[i].at("spqz_bps")) < std::stod(rows[best].at("spqz_bps")))) {
      best = i;
    }
  }
  // Row 0 may still be the choice if no row reached 27 dB; this stops the test before it builds an
  // expectation from it.
  ASSERT_GE(std::stod(rows[best].at("snr_db")), 27);
  char snr[32];
  // The printed line shows the SNR with two decimals, unlike the step, which is taken over from
  // the table as it stands.
  std::snprintf(snr, sizeof snr, "%.2f", std::stod(rows[best].at("snr_db")));
  const std::string options = "--snr " + rows[best].at("target_db") +
                              (rows[best].at("curve") == "midpoint" ? " --midpoint" : "");
  EXPECT_TRUE(out.back().starts_with("smallest .SPQZ for 27 dB: " + options + ": " + snr +
                                     " dB, step " + rows[best].at("step") + ", "))
      << out.back();
  const std::string svg = text(test::readFile(dir_.file("song-sweep.svg")));
  for (const std::string& shown :
       std::vector<std::string>{"unreachable targets (dB): 200 (standard), 200 (midpoint)",
                                "target 27 dB", "smallest .SPQZ for the target: " + options}) {
    EXPECT_NE(svg.find(shown), std::string::npos) << shown;
  }
}

TEST_F(SpqsweepTest, TheGridOptionSweepsThePairsOfTheDefaultGrid) {
  const auto r = run({"--grid", "-s", "0.2", "audio/song.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "song-sweep.csv\nsong-sweep.png\nsong-sweep.svg\n");
  const auto table = lines(text(test::readFile(dir_.file("song-sweep.csv"))));
  // A heading and 20 pairs. The first and last rows below show that redparam and factor both run
  // upwards, from 0 and 1/64 to 3 and 4.
  ASSERT_EQ(table.size(), 21u);
  EXPECT_TRUE(table[0].starts_with("redparam,factor,snr_db,")) << table[0];
  EXPECT_TRUE(table[1].starts_with("0,0.015625,")) << table[1];
  EXPECT_TRUE(table[20].starts_with("3,4,")) << table[20];
}

TEST_F(SpqsweepTest, TargetSweepRefusals) {
  test::writeFile(dir_.file("zeros.wav"), test::wavImage(std::vector<std::int16_t>(2000, 0)));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  // Status 1 is for a file that cannot be swept, 2 for a command line that makes no sense. The
  // silent file gets another message here than in the grid sweep, where the pairs were actually
  // compared.
  for (const auto& c : std::vector<Case>{
           {{"zeros.wav"}, 1, "spqsweep: zeros.wav is silent; there is no trade-off to plot\n"},
           {{"--snr", "0", "audio/song.wav"}, 2, "spqsweep: error: --snr needs targets above 0 dB"},
           {{"--snr", "40", "-f", "1", "audio/song.wav"},
            2,
            "spqsweep: error: --snr sweeps target SNRs, not a grid"}}) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto before = tree(dir_.path());
    const auto r = run(c.arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    // The message may stand anywhere in standard error, as other text can precede it.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(tree(dir_.path()), before);
  }
}

// A signal while the pairs' programs run ends the sweep by that signal, as
// soon as it has stopped those programs and removed its scratch folder; the
// older table and plot stay. A stand-in for spqpack sends the signal, then
// waits as a long run would (and is stopped with the others).
// The bar is redrawn over itself only while it fits in one row: on a
// terminal narrower than it, each redraw would wrap and fill the screen.
TEST_F(SpqsweepTest, TheProgressFitsANarrowTerminal) {
  // The word after the -c script becomes $0, so the program's path reaches the shell without
  // quoting. exec puts the sweep in place of the shell, and standard output goes to /dev/null, so
  // the screen holds only the progress and any messages.
  const test::TerminalResult r = test::runOnTerminal(
      "/bin/sh", {"-c", "stty cols 20 && exec \"$0\" audio/song.wav >/dev/null", kSpqsweep},
      dir_.path().string());
  EXPECT_EQ(r.status, 0) << r.screen;
  // 9 targets, each for two restores, and 16 roundings.
  EXPECT_NE(r.screen.find("34/34 runs"), std::string::npos) << r.screen;
  std::string row;
  // The newline added here closes the last row, which would otherwise not be checked.
  for (const char c : r.screen + '\n') {
    if (c != '\r' && c != '\n') {
      row += c;
      continue;
    }
    // A row may have at most 19 characters, one less than the terminal's width. Every redraw ends
    // in a carriage return or newline and is measured by itself.
    EXPECT_LT(row.size(), 20u) << row;
    row.clear();
  }
}

TEST_F(SpqsweepTest, ASignalStopsTheProgramsAndEndsTheSweepLeavingNothingBehind) {
  // Each of these signals ends a process by default, and a real-time signal is among them, so the
  // sweep cannot pass by handling only the interrupt from the keyboard.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGXCPU, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(signal));
    // A new directory for every signal, given to the sweep as TMPDIR, so that whatever is left in
    // it belongs to this round.
    const test::TempDir scratch;
    const std::string started = dir_.file("started");
    // The order inside the script matters. It records its process id first, since it may be
    // stopped at any time after the signal. $PPID is the process that started it, so the sweep has
    // to start it directly. exec keeps the process id, so the recorded number is that of the
    // sleep.
    const std::string standIn =
        script("signalling-spqpack", "echo $$ >> '" + started + "'\nkill -" +
                                         std::to_string(signal) + " $PPID\nexec sleep 60\n");
    writeOlderOutputs();
    const auto r =
        run({"-j", "2", "-r", "0,1", "-f", "1,2", "--spqpack", standIn, "audio/song.wav"},
            {.environment = {"TMPDIR=" + scratch.path().string()}});
    // The sweep has to die by the signal itself; an ordinary exit with some status does not
    // satisfy this.
    EXPECT_EQ(r.signal, signal) << "status " << r.status << ": " << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::is_empty(scratch.path())) << "the scratch folder is left";
    expectOlderOutputs();
    EXPECT_EQ(tree(dir_.path()),
              (std::set<std::string>{"audio", "audio/song.wav", "audio/song.SPQ", "song.wav",
                                     "song-sweep.csv", "song-sweep.png", "song-sweep.svg",
                                     "signalling-spqpack", "started"}));
    std::ifstream pids(started);
    for (pid_t pid = 0; pids >> pid;) {
      // Signal 0 delivers nothing and only asks whether the process exists, so a result of 0 means
      // that it has outlived the sweep.
      if (kill(pid, 0) == 0) {
        ADD_FAILURE() << "a program of the sweep runs on";
        // Ends the leftover at once, so that it does not sleep on for up to a minute after the
        // test.
        kill(pid, SIGKILL);
      }
    }
    // The script appends to this file, so without the removal the next round would check process
    // ids of this one, which may belong to other processes by then.
    fs::remove(started);
  }
}

// A table or plot that cannot be written (here beyond the file-size limit;
// the pairs' own files are smaller) fails the sweep, and every older file
// stays as it was; standard output that takes nothing fails it too.
TEST_F(SpqsweepTest, OutputsThatCannotBeWrittenLeaveTheOlderFiles) {
  writeOlderOutputs();
  const std::vector<std::string> arguments = {"-r", "1", "-f", "1", "-s", "0.1", "audio/song.wav"};
  // The first 0.1 s is 4410 samples or 9 blocks, a .SPQ of 136 + 9 * 2048 = 18568 bytes, well
  // under the limit. Only the plot as PNG goes beyond it.
  auto r = run(arguments, {.fileSizeLimit = 40000});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "spqsweep: cannot write song-sweep.png: File too large\n");
  EXPECT_EQ(r.out, "");
  // The table alone would have fitted, yet the older one has to stay: no output may be replaced
  // until all of them could be written.
  expectOlderOutputs();
  EXPECT_EQ(tree(dir_.path()),
            (std::set<std::string>{"audio", "audio/song.wav", "audio/song.SPQ", "song.wav",
                                   "song-sweep.csv", "song-sweep.png", "song-sweep.svg"}));

  r = run(arguments, {.stdoutMode = test::Stdout::BrokenPipe});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "spqsweep: cannot write standard output: Broken pipe\n");
  // The file names are printed after the outputs are in place, so here the new table, a heading
  // and one pair, has replaced the older one although the status is 1.
  const auto table = lines(text(test::readFile(dir_.file("song-sweep.csv"))));
  EXPECT_EQ(table.size(), 2u);
}

}  // namespace
}  // namespace spq
