// spqmeasure as a user runs it: on files in a fresh directory.
#include <gtest/gtest.h>
#include <lzma.h>
#include <sys/stat.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "codec/le_bytes.h"
#include "fifo_holding.h"
#include "flac_file_size.h"
#include "riff_image.h"
#include "run_on_terminal.h"
#include "run_program.h"
#include "spqz/coded_encoder.h"
#include "spqz/memory_stream.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

const std::string kSpqmeasure = SPQMEASURE_PATH;
constexpr const char* kUsage =
    "spqmeasure [--csv] [--packed-only] [--compressors] original.wav packed.SPQ restored.wav "
    "[...]\n"
    "spqmeasure --cut SECONDS input.wav output.wav\n"
    "spqmeasure --rounding BITS original.wav\n"
    "spqmeasure --snr original.wav restored.wav\n";

// What each library makes of bytes, called here the plain one-shot way.
std::int64_t zstdOf(const test::Bytes& bytes) {
  std::vector<std::uint8_t> out(ZSTD_compressBound(bytes.size()));
  const std::size_t size = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 19);
  EXPECT_FALSE(ZSTD_isError(size));
  return static_cast<std::int64_t>(size);
}

// As a stream, which is what the xz command writes (a buffer encoder
// would also store the block's sizes in its header).
std::int64_t xzOf(const test::Bytes& bytes) {
  lzma_stream z = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_easy_encoder(&z, 9, LZMA_CHECK_CRC64), LZMA_OK);
  std::vector<std::uint8_t> out(lzma_stream_buffer_bound(bytes.size()));
  z.next_in = bytes.data();
  z.avail_in = bytes.size();
  z.next_out = out.data();
  z.avail_out = out.size();
  EXPECT_EQ(lzma_code(&z, LZMA_FINISH), LZMA_STREAM_END);
  const auto size = static_cast<std::int64_t>(z.total_out);
  lzma_end(&z);
  return size;
}

std::int64_t gzipOf(const test::Bytes& bytes) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<std::uint8_t> out(deflateBound(&z, bytes.size()));
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  const auto size = static_cast<std::int64_t>(z.total_out);
  deflateEnd(&z);
  return size;
}

// A WAV image of samples whose header gives channels and rate.
test::Bytes wavOf(const std::vector<std::int16_t>& samples, int channels, int rate) {
  test::Bytes image = test::wavImage(samples);
  writeLE16(&image[22], static_cast<std::int16_t>(channels));
  writeLE32(&image[24], rate);
  writeLE32(&image[28], rate * channels * 2);
  writeLE16(&image[32], static_cast<std::int16_t>(channels * 2));
  return image;
}

// spqmeasure --csv output as one map of column to field per line.
std::vector<std::map<std::string, std::string>> parseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string field; std::getline(cells, field, ',');) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.push_back("");
    lines.push_back(fields);
  }
  std::vector<std::map<std::string, std::string>> rows;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].size(), lines[0].size()) << "line " << i;
    std::map<std::string, std::string> row;
    for (std::size_t j = 0; j < lines[0].size() && j < lines[i].size(); ++j) {
      row[lines[0][j]] = lines[i][j];
    }
    rows.push_back(row);
  }
  return rows;
}

class SpqmeasureTest : public testing::Test {
 protected:
  void SetUp() override {
    // One block whose stored values are all zeros but 24 ones in its middle;
    // the restored audio differs from the original by 10 in every sample, at
    // the edges as much as mid-block.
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
  EXPECT_TRUE(
      r.out.starts_with("file         blocks  zeros %  mean run longest run   SNR dB  edge/mid\n"
                        "song.SPQ          1    97.66     500.0         500    40.00      1.00\n"
                        "song.SPQ          1    97.66     500.0         500      inf         -\n"
                        "total             2    97.66     500.0         500    43.01      1.00\n"
                        "\n"
                        "bytes "))
      << r.out;
  EXPECT_NE(r.out.find("\nbits/sample "), std::string::npos) << r.out;
}

TEST_F(SpqmeasureTest, HelpAndVersionAnswerWithStatus0) {
  const auto help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with(kUsage)) << help.out;
  EXPECT_EQ(help.err, "");
  const auto version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("spqmeasure ")) << version.out;
}

TEST_F(SpqmeasureTest, WrongCommandLinesGetTheUsage) {
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{},
                                             {"song.wav"},
                                             {"song.wav", "song.SPQ"},
                                             {"song.wav", "song.SPQ", "same.wav", "x"},
                                             {"--csv"},
                                             {"--json", "song.wav", "song.SPQ", "same.wav"},
                                             {"--cut", "1", "song.wav"},
                                             {"--cut", "0", "song.wav", "cut.wav"},
                                             {"--cut", "1s", "song.wav", "cut.wav"},
                                             {"--cut", "nan", "song.wav", "cut.wav"},
                                             {"--rounding", "8"},
                                             {"--rounding", "0", "song.wav"},
                                             {"--rounding", "17", "song.wav"},
                                             {"--rounding", "3-2", "song.wav"},
                                             {"--rounding", "8,", "song.wav"},
                                             {"--rounding", "x", "song.wav"},
                                             {"--snr", "song.wav"},
                                             {"--snr", "song.wav", "same.wav", "x"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const auto r = run(arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kUsage);
  }
}

// The figures of the sweep: the original rounded to fewer bits (1000 rounds
// to 1024 at 6 and 7 bits, and to 0 at 1 bit, which holds only -32768 and
// 0), and the SNR of a restore alone.
TEST_F(SpqmeasureTest, RoundingAndSnrPrintTheSweepsFigures) {
  auto r = run({"--rounding", "1,6-7,16", "song.wav"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto rows = parseCsv(r.out);
  ASSERT_EQ(rows.size(), 4u) << r.out;
  const std::vector<std::string> bits = {"1", "6", "7", "16"};
  const std::vector<std::string> snr = {"0.00", "32.40", "32.40", "inf"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(bits[i]);
    EXPECT_EQ(rows[i].at("bits"), bits[i]);
    EXPECT_EQ(rows[i].at("samples"), "512");
    EXPECT_EQ(rows[i].at("snr_db"), snr[i]);
    const double bytes = std::stod(rows[i].at("flac_bytes"));
    EXPECT_NEAR(std::stod(rows[i].at("flac_bps")), bytes * 8 / 512, 1e-6);
  }
  EXPECT_TRUE(r.out.starts_with("bits,samples,snr_db,flac_bytes,flac_bps\n")) << r.out;

  r = run({"--snr", "song.wav", "restored.wav"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "samples,snr_db\n512,40.00\n");

  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--rounding", "8", "song.SPQ"}, {"--snr", "song.wav", "song.SPQ"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    r = run(arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "not a WAV file: song.SPQ\n");
  }
}

TEST_F(SpqmeasureTest, FailuresAreReportedWithStatus1) {
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"song.wav", "song.wav", "same.wav"}, "song.wav is not a packed file\n"},
      {{"song.wav", "missing.SPQ", "same.wav"},
       "File open error: missing.SPQ: No such file or directory\n"},
      {{"song.wav", "song.SPQ", "missing.wav"},
       "File open error: missing.wav: No such file or directory\n"},
      {{"--cut", "1", "missing.wav", "cut.wav"},
       "File open error: missing.wav: No such file or directory\n"},
      {{"--cut", "1", "song.wav", "song.wav"}, "output would overwrite the input: song.wav\n"},
      // A file that spqpack refuses is refused here too, with its words,
      // not measured as silence nor cut as a file without a format.
      {{"--cut", "1", "song.SPQ", "cut.wav"}, "not a WAV file: song.SPQ\n"},
      {{"--cut", "1", "24bit.wav", "cut.wav"}, "not 16-bit PCM: 24bit.wav\n"},
      {{"song.SPQ", "song.SPQ", "same.wav"}, "not a WAV file: song.SPQ\n"},
      {{"song.wav", "song.SPQ", "song.SPQ"}, "not a WAV file: song.SPQ\n"},
      {{"24bit.wav", "song.SPQ", "same.wav"}, "not 16-bit PCM: 24bit.wav\n"},
      // A WAV file is read twice, first for its header: a stream would be
      // measured as what the first look left of it, nothing.
      {{"fifo.wav", "song.SPQ", "same.wav"},
       "not a regular file; save the stream to a file first: fifo.wav\n"},
      {{"song.wav", "song.SPQ", "fifo.wav"},
       "not a regular file; save the stream to a file first: fifo.wav\n"},
      {{"--cut", "1", "fifo.wav", "cut.wav"},
       "not a regular file; save the stream to a file first: fifo.wav\n"},
  };
  ASSERT_EQ(::mkfifo(dir_.file("fifo.wav").c_str(), 0600), 0);
  write("24bit.wav", test::RiffImage()
                         .chunk("fmt ", test::formatBody(1, 1, 44100, 24))
                         .chunk("data", test::Bytes(3 * 512, 1))
                         .build());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const auto r = run(c.arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// A coded file is measured as the packed file it stands for, and only once
// its check holds: damage anywhere in it, after the blocks counted too, is
// reported, not measured.
TEST_F(SpqmeasureTest, MeasuresACodedFileOnlyWhenItIsSound) {
  const test::Bytes packed =
      test::packedImage("song.wav", 1.0, test::wavHeader(1024), std::vector<std::int16_t>(1024, 1));
  spqz::MemorySink sink;
  spqz::CodedEncoder encoder(sink);
  encoder.write(packed);
  encoder.finish();
  test::Bytes coded = sink.bytes();
  write("song.SPQZ", coded);
  const auto sound = run({"song.wav", "song.SPQZ", "same.wav"});
  EXPECT_EQ(sound.status, 0);
  EXPECT_EQ(sound.err, "");
  EXPECT_NE(sound.out.find("\nsong.SPQZ         1 "), std::string::npos) << sound.out;
  // Every figure that of the packed file, named as given.
  write("plain.SPQ", packed);
  std::string plain = run({"song.wav", "plain.SPQ", "same.wav"}).out;
  for (std::size_t at; (at = plain.find("plain.SPQ")) != std::string::npos;) {
    plain.replace(at, 9, "song.SPQZ");
  }
  EXPECT_EQ(sound.out, plain);

  coded.back() ^= 0x01;  // in the check at the end
  write("song.SPQZ", coded);
  const auto damaged = run({"song.wav", "song.SPQZ", "same.wav"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.out, "");
  EXPECT_EQ(damaged.err, "song.SPQZ: damaged .SPQZ file: the check of the restored bytes failed\n");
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
  EXPECT_NE(r.out.find("\ncut.SPQ           1 "), std::string::npos) << r.out;
}

// A recording cut off before its writer set the sizes (data size 0) holds
// its audio to the end of the file, as spqpack reads it: nothing of it is
// missing, and it is measured whole.
TEST_F(SpqmeasureTest, ACrashedRecordingIsMeasuredWholeAndNotTruncated) {
  const std::vector<std::int16_t> samples(512, 700);
  write("song.wav", test::wavImage(samples));
  ASSERT_EQ(
      test::runProgram(test::kSpqpack, {"song.wav"}, {.workingDirectory = dir_.path().string()})
          .status,
      0);
  write("crashed.wav", test::RiffImage()
                           .chunk("fmt ", test::formatBody(1, 1, 44100, 16))
                           .chunk("data", test::sampleBytes(samples), 0)
                           .build(36));
  const auto r = run({"crashed.wav", "song.SPQ", "song.wav"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\nsong.SPQ          1 "), std::string::npos) << r.out;
}

// A WAV file that holds less than it declares (a stream saved to a file,
// its placeholder size left) is measured as far as it goes, as spqpack packs
// it: the warning says how much, not that zeros stand in for the rest.
TEST_F(SpqmeasureTest, AWavFileThatHoldsLessThanItDeclaresIsMeasuredAsFarAsItGoes) {
  test::Bytes saved = test::wavImage(std::vector<std::int16_t>(512, 700));
  writeLE32(&saved[40], 4096);
  write("saved.wav", saved);
  ASSERT_EQ(
      test::runProgram(test::kSpqpack, {"saved.wav"}, {.workingDirectory = dir_.path().string()})
          .status,
      0);
  ASSERT_EQ(test::runProgram(test::kSpqunpack, {"-o", "back.wav", "saved.SPQ"},
                             {.workingDirectory = dir_.path().string()})
                .status,
            0);
  const auto r = run({"saved.wav", "saved.SPQ", "back.wav"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "warning: saved.wav declares 4096 bytes of audio but holds 1024; those are measured\n");
  EXPECT_NE(r.out.find("\nsaved.SPQ         1 "), std::string::npos) << r.out;
}

// A whole packed file that declares other samples than the original holds
// was made of another file: its figures per sample are not this file's.
TEST_F(SpqmeasureTest, WarnsOfAPackedFileOfAnotherLength) {
  write("longer.SPQ", test::packedImage("song.wav", 1.0, test::wavHeader(2048),
                                        std::vector<std::int16_t>(2 * 1024, 0)));
  const auto r = run({"song.wav", "longer.SPQ", "same.wav"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "warning: longer.SPQ declares 1024 samples but song.wav holds 512; it was not packed "
            "from that file\n");
}

// One sample of audio gives figures of thousands of bits per sample, wider
// than their columns: they still stand apart.
TEST_F(SpqmeasureTest, FiguresWiderThanTheirColumnsStayApart) {
  write("one.wav", test::wavImage({1000}));
  write("one.SPQ",
        test::packedImage("one.wav", 1.0, test::wavHeader(2), std::vector<std::int16_t>(1024, 0)));
  const auto r = run({"--packed-only", "one.wav", "one.SPQ", "one.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\none.SPQ      368.000 17472.000 "), std::string::npos) << r.out;
}

// The meter counts the blocks that spqunpack restores, on packed files whose
// header declares more than they hold, up to and beyond 2^31 bytes.
TEST_F(SpqmeasureTest, CountsTheBlocksSpqunpackRestores) {
  struct Case {
    const char* what;
    std::uint32_t dataSize;
    int storedValues;
  };
  const Case cases[] = {
      {"as declared", 2048, 2 * 1024},
      {"less than declared", 4096, 2 * 1024},
      {"the last block cut short", 4096, 1024 + 100},
      {"0x7FFFFFFE bytes declared", 0x7FFFFFFE, 2 * 1024},
      {"0x80000002 bytes declared", 0x80000002, 2 * 1024},
      {"0xFFFFFFFF bytes declared", 0xFFFFFFFF, 2 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Bytes header = test::wavHeader(0);
    writeLE32(&header[40], static_cast<std::int32_t>(c.dataSize));
    write("x.SPQ",
          test::packedImage("x.wav", 1.0, header, std::vector<std::int16_t>(c.storedValues, 3)));
    const auto unpacked = test::runProgram(test::kSpqunpack, {"-f", "x.SPQ"},
                                           {.workingDirectory = dir_.path().string()});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    const auto restoredBlocks = std::count(unpacked.out.begin(), unpacked.out.end(), '*');

    const auto r = run({"--csv", "--packed-only", "x.wav", "x.SPQ", "x.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = parseCsv(r.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].at("blocks"), std::to_string(restoredBlocks));
    EXPECT_EQ(r.err.find("x.SPQ is truncated") != std::string::npos, c.dataSize > 2048);
  }
}

// Known answers: the sizes must be those the libraries give for the same
// bytes, packed and restored by the real programs.
TEST_F(SpqmeasureTest, CompressedSizesAreThoseOfTheLibraries) {
  struct Case {
    std::string name;
    std::vector<std::int16_t> samples;
    int channels;
    int rate;
  };
  std::vector<std::int16_t> noise(6001);  // odd: the last stereo frame lacks a value
  std::uint32_t state = 12345;
  for (auto& s : noise) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<std::int16_t>(state >> 16);
  }
  const std::vector<Case> cases = {{"zeros.wav", std::vector<std::int16_t>(5000, 0), 1, 44100},
                                   {"noise.wav", noise, 2, 48000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.name, wavOf(c.samples, c.channels, c.rate));
    const std::string stem = c.name.substr(0, c.name.find('.'));
    ASSERT_EQ(test::runProgram(test::kSpqpack, {c.name, "0", "0.5"},
                               {.workingDirectory = dir_.path().string()})
                  .status,
              0);
    std::filesystem::create_directory(dir_.path() / stem);
    ASSERT_EQ(test::runProgram(test::kSpqunpack, {"../" + stem + ".SPQ"},
                               {.workingDirectory = dir_.file(stem)})
                  .status,
              0);
    const auto r = run({"--csv", "--compressors", c.name, stem + ".SPQ", stem + "/" + c.name});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = parseCsv(r.out);
    ASSERT_EQ(rows.size(), 2u);
    const auto& row = rows[0];

    const test::Bytes packed = test::readFile(dir_.file(stem + ".SPQ"));
    const test::Bytes original = test::readFile(dir_.file(c.name));
    std::vector<std::int16_t> frames = c.samples;
    frames.resize((frames.size() + c.channels - 1) / c.channels * c.channels, 0);
    const std::map<std::string, std::int64_t> expected = {
        {"samples", static_cast<std::int64_t>(c.samples.size())},
        {"spq_bytes", static_cast<std::int64_t>(packed.size())},
        {"spq_zst_bytes", zstdOf(packed)},
        {"spq_xz_bytes", xzOf(packed)},
        {"spq_gz_bytes", gzipOf(packed)},
        {"wav_bytes", static_cast<std::int64_t>(original.size())},
        {"wav_zst_bytes", zstdOf(original)},
        {"wav_xz_bytes", xzOf(original)},
        {"wav_gz_bytes", gzipOf(original)},
        {"flac_bytes",
         test::flacFileSize(frames, c.channels, c.rate, 5, dir_.file(stem + ".flac"))},
    };
    for (const auto& [column, value] : expected) {
      EXPECT_EQ(row.at(column), std::to_string(value)) << column;
    }
    // The same figure per sample of the original.
    EXPECT_DOUBLE_EQ(std::stod(row.at("spq_xz_bps")),
                     std::round(8e6 * xzOf(packed) / c.samples.size()) / 1e6);
    EXPECT_EQ(rows[1].at("file"), "total");
    EXPECT_EQ(rows[1].at("flac_bytes"), row.at("flac_bytes"));
  }
}

// FLAC is measured by default; the general-purpose compressors only with
// --compressors, their columns kept and left empty otherwise.
TEST_F(SpqmeasureTest, FlacIsNotApplicableBeyondEightChannelsAndCompressorsOnlyWhenAsked) {
  write("nine.wav", wavOf(std::vector<std::int16_t>(512, 1000), 9, 44100));
  write("eight.wav", wavOf(std::vector<std::int16_t>(512, 1000), 8, 44100));
  struct Case {
    std::vector<std::string> arguments;
    std::string flac;
    bool originalCompressed;
    bool packedCompressed;
  };
  const std::vector<Case> cases = {
      {{"--csv", "nine.wav", "song.SPQ", "nine.wav"}, "n/a", false, false},
      {{"--csv", "eight.wav", "song.SPQ", "eight.wav"}, "", false, false},
      {{"--csv", "--compressors", "nine.wav", "song.SPQ", "nine.wav"}, "n/a", true, true},
      {{"--csv", "--compressors", "eight.wav", "song.SPQ", "eight.wav"}, "", true, true},
      {{"--csv", "--packed-only", "eight.wav", "song.SPQ", "eight.wav"}, "-", false, false},
      {{"--csv", "--packed-only", "--compressors", "eight.wav", "song.SPQ", "eight.wav"},
       "-",
       false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto r = run(c.arguments);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = parseCsv(r.out);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
      if (c.flac.empty()) {
        EXPECT_GT(std::stoll(row.at("flac_bytes")), 0);
      } else {
        const std::string shown = c.flac == "-" ? "" : c.flac;
        EXPECT_EQ(row.at("flac_bytes"), shown);
        EXPECT_EQ(row.at("flac_bps"), shown);
      }
      for (const char* column : {"wav_zst", "wav_xz", "wav_gz"}) {
        for (const char* unit : {"_bytes", "_bps"}) {
          EXPECT_EQ(row.at(std::string(column) + unit).empty(), !c.originalCompressed) << column;
        }
      }
      for (const char* column : {"spq_zst", "spq_xz", "spq_gz"}) {
        for (const char* unit : {"_bytes", "_bps"}) {
          EXPECT_EQ(row.at(std::string(column) + unit).empty(), !c.packedCompressed) << column;
        }
      }
      EXPECT_GT(std::stoll(row.at("spqz_bytes")), 0);
      EXPECT_GT(std::stoll(row.at("spq_bytes")), 0);
    }
  }
  // The text tables show a figure not measured as "-".
  const auto text = run({"eight.wav", "song.SPQ", "eight.wav"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find(" spq.zst "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("       -          -          -"), std::string::npos) << text.out;
}

// The packed file is read once, front to back, for its blocks and every
// size: given as a pipe, a FIFO, "-" or a process substitution, plain or
// coded, it is measured as the same file on disk is, and never waits for a
// second reading that a stream cannot give.
TEST_F(SpqmeasureTest, APackedFileGivenAsAStreamIsMeasuredAsTheFile) {
  std::vector<std::int16_t> noise(3 * 512 + 100);
  std::uint32_t state = 777;
  for (auto& s : noise) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<std::int16_t>(state >> 18);
  }
  write("noise.wav", test::wavImage(noise));
  const std::string dir = dir_.path().string();
  ASSERT_EQ(
      test::runProgram(test::kSpqpack, {"noise.wav", "0", "2"}, {.workingDirectory = dir}).status,
      0);
  ASSERT_EQ(
      test::runProgram(test::kSpqpack, {"-z", "noise.wav", "0", "2"}, {.workingDirectory = dir})
          .status,
      0);
  ASSERT_EQ(
      test::runProgram(test::kSpqunpack, {"-o", "back.wav", "noise.SPQ"}, {.workingDirectory = dir})
          .status,
      0);
  // Every figure but the file's name.
  const auto figures = [](const std::string& csv) {
    auto rows = parseCsv(csv);
    for (auto& row : rows) row.erase("file");
    return rows;
  };
  const std::vector<std::string> options = {"--csv", "--compressors", "noise.wav"};
  for (const std::string packed : {"noise.SPQ", "noise.SPQZ"}) {
    SCOPED_TRACE(packed);
    auto arguments = options;
    arguments.insert(arguments.end(), {packed, "back.wav"});
    const auto onDisk = run(arguments);
    ASSERT_EQ(onDisk.status, 0) << onDisk.err;
    const auto expected = figures(onDisk.out);
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(expected[0].at("blocks"), "4");
    EXPECT_NE(expected[0].at("spq_bytes"), "0");
    EXPECT_NE(expected[0].at("spq_xz_bytes"), "0");

    const test::Bytes bytes = test::readFile(dir_.file(packed));
    {
      SCOPED_TRACE("a FIFO");
      const test::FifoHolding fifo(dir_.file(packed + ".fifo"), bytes);
      arguments = options;
      arguments.insert(arguments.end(), {packed + ".fifo", "back.wav"});
      const auto r = run(arguments);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(figures(r.out), expected);
    }
    {
      SCOPED_TRACE("- on a pipe");
      const test::FifoHolding fifo(dir_.file(packed + ".stdin"), bytes);
      arguments = options;
      arguments.insert(arguments.end(), {"-", "back.wav"});
      const auto r =
          test::runProgram(kSpqmeasure, arguments,
                           {.workingDirectory = dir, .stdinFile = dir_.file(packed + ".stdin")});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(figures(r.out), expected);
      EXPECT_NE(r.out.find("\n-,"), std::string::npos) << r.out;
    }
    for (const std::string& shell :
         {"\"$0\" --csv --compressors noise.wav <(cat " + packed + ") back.wav",
          "cat " + packed + " | \"$0\" --csv --compressors noise.wav - back.wav"}) {
      SCOPED_TRACE(shell);
      const auto r =
          test::runProgram("/bin/bash", {"-c", shell, kSpqmeasure}, {.workingDirectory = dir});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(figures(r.out), expected);
    }
  }
}

// Memory stays flat with the length: a small coded file of many zero blocks
// restores to far more than the meter may take, and is measured whole.
TEST_F(SpqmeasureTest, ManyZeroBlocksAreMeasuredInLittleMemory) {
#if defined(SPQ_SANITIZED)
  GTEST_SKIP() << "a sanitizer reserves more address space than any limit here allows";
#endif
  constexpr std::int32_t kBlocks = 128 * 1024;  // 256 MiB packed, 128 MiB of audio
  constexpr std::int32_t kDataSize = kBlocks * 1024;
  {
    spqz::MemorySink sink;
    spqz::CodedEncoder encoder(sink);
    encoder.write(test::packedImage("zeros.wav", 1.0, test::wavHeader(kDataSize), {}));
    const std::vector<std::uint8_t> block(2048, 0);
    for (std::int32_t k = 0; k < kBlocks; ++k) encoder.write(block);
    encoder.finish();
    write("zeros.SPQZ", sink.bytes());
  }
  // The audio, silence, as a sparse file: no disk for it.
  write("zeros.wav", test::wavHeader(kDataSize));
  std::filesystem::resize_file(dir_.file("zeros.wav"), 44 + kDataSize);

  const auto r = test::runProgram(
      "/bin/sh",
      {"-c", "ulimit -v 65536 && exec \"$0\" --csv zeros.wav zeros.SPQZ zeros.wav", kSpqmeasure},
      {.workingDirectory = dir_.path().string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto rows = parseCsv(r.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("blocks"), std::to_string(kBlocks));
  EXPECT_EQ(rows[0].at("spq_bytes"), std::to_string(136 + 2048LL * kBlocks));
  EXPECT_EQ(rows[0].at("zeros"), rows[0].at("values"));
  EXPECT_EQ(rows[0].at("spqz_bytes"),
            std::to_string(std::filesystem::file_size(dir_.file("zeros.SPQZ"))));
  EXPECT_EQ(rows[0].at("snr_db"), "inf");
  EXPECT_GT(std::stoll(rows[0].at("flac_bytes")), 0);
}

// At a terminal, a run of more than a second shows how far it has read on
// standard error, and erases that line before the report; a quick run
// shows nothing of it.
TEST_F(SpqmeasureTest, ALongRunShowsItsProgressAtATerminal) {
  const std::string dir = dir_.path().string();
  const auto quick = test::runOnTerminal(kSpqmeasure, {"song.wav", "song.SPQ", "same.wav"}, dir);
  EXPECT_EQ(quick.status, 0);
  EXPECT_EQ(quick.screen.find("spqmeasure:"), std::string::npos) << quick.screen;

  // The packed file's last bytes come after a pause: the run takes longer
  // than a second.
  const auto slow = test::runOnTerminal(
      "/bin/bash",
      {"-c",
       "(head -c 100 song.SPQ; sleep 1.5; tail -c +101 song.SPQ) | \"$0\" song.wav - same.wav",
       kSpqmeasure},
      dir);
  EXPECT_EQ(slow.status, 0);
  const auto shown = slow.screen.find("\rspqmeasure: standard input: 0 MB read\x1b[K");
  ASSERT_NE(shown, std::string::npos) << slow.screen;
  const auto erased = slow.screen.find("\r\x1b[K", shown + 1);
  ASSERT_NE(erased, std::string::npos) << slow.screen;
  EXPECT_LT(erased, slow.screen.find("file "));
}

TEST_F(SpqmeasureTest, CutWritesTheFirstSecondsAsACanonicalWavFile) {
  std::vector<std::int16_t> samples(2 * 10);  // 10 stereo frames at 4 Hz
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i + 1);
  // A LIST chunk before the data: not canonical, read as spqpack reads it.
  const test::Bytes input = test::RiffImage()
                                .chunk("fmt ", test::formatBody(1, 2, 4, 16))
                                .chunk("LIST", test::Bytes(6, 'x'))
                                .chunk("data", test::sampleBytes(samples))
                                .build();
  write("long.wav", input);
  struct Case {
    std::string seconds;
    int frames;
  };
  for (const auto& c : std::vector<Case>{{"1", 4}, {"1.9", 7}, {"30", 10}}) {
    SCOPED_TRACE(c.seconds);
    const auto r = run({"--cut", c.seconds, "long.wav", "cut.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::vector<std::int16_t> kept(samples.begin(), samples.begin() + 2 * c.frames);
    EXPECT_EQ(test::readFile(dir_.file("cut.wav")), wavOf(kept, 2, 4));
  }
}

// An RF64 file can hold more audio than a canonical header states: a cut
// within 0xFFFFFFFF bytes is written, a longer one refused before the output
// exists. The input, 4 GiB + 4 bytes of audio, is sparse.
TEST_F(SpqmeasureTest, CutOfMoreThanAWavFileCanStateIsRefused) {
  constexpr std::uint64_t kHeld = (std::uint64_t{1} << 32) + 4;
  constexpr int kRate = 8000;
  test::Bytes ds64(28, 0);
  writeLE64(&ds64[0], kHeld + 36 + 36);
  writeLE64(&ds64[8], kHeld);
  writeLE64(&ds64[16], kHeld / 2);
  test::Bytes start = test::RiffImage()
                          .chunk("ds64", ds64)
                          .chunk("fmt ", test::formatBody(1, 1, kRate, 16))
                          .chunk("data", {}, 0xFFFFFFFF)
                          .build(0xFFFFFFFF);
  std::copy_n("RF64", 4, start.begin());
  write("long.wav", start);
  std::filesystem::resize_file(dir_.file("long.wav"), start.size() + kHeld);

  const auto shortCut = run({"--cut", "2", "long.wav", "cut.wav"});
  ASSERT_EQ(shortCut.status, 0) << shortCut.err;
  EXPECT_EQ(test::readFile(dir_.file("cut.wav")),
            wavOf(std::vector<std::int16_t>(2 * kRate, 0), 1, kRate));

  // More seconds than it holds: all of its audio, 4 GiB + 4 bytes.
  const auto longCut = run({"--cut", "300000", "long.wav", "long-cut.wav"});
  EXPECT_EQ(longCut.status, 1);
  EXPECT_EQ(longCut.out, "");
  EXPECT_EQ(longCut.err,
            "long.wav: its first 300000 seconds hold more than the 4294967295 bytes of audio "
            "that a WAV file can state\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.file("long-cut.wav")));
}

// An output name that links to standard output (as /dev/stdout does) is
// written to as standard output; the link stays. Saved in its place, the
// cut would have replaced /dev/stdout for root.
TEST_F(SpqmeasureTest, CutToALinkToStandardOutputWritesThere) {
  const std::vector<std::int16_t> samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  write("short.wav", wavOf(samples, 1, 4));
  std::filesystem::create_symlink("/proc/self/fd/1", dir_.file("out"));
  const auto r = run({"--cut", "2", "short.wav", "out"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const test::Bytes expected = wavOf({1, 2, 3, 4, 5, 6, 7, 8}, 1, 4);
  EXPECT_EQ(r.out, std::string(expected.begin(), expected.end()));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("out")));
}

}  // namespace
}  // namespace spq
