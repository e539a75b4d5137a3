/*
 * Checks what a MeasureReport prints. Short sample vectors pass through the helpers into counters,
 * add() takes these with the byte sizes of one file, and text() or csv() then formats a row per
 * file and a total. The inputs are small enough to work out each figure by hand. Two of the tests
 * compare the whole output as one string, so a change to a column's width, order or rounding must
 * be made in the expected text too.
 */
#include "measure_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace spq {
namespace {

// One add() call takes the whole vector, so it counts as one stretch: {0, 5, 0, 0} gives 3 zeros
// in runs of 1 and 2.
ZeroRuns zerosOf(const std::vector<std::int16_t>& values) {
  ZeroRuns z;
  z.add(values.data(), static_cast<int>(values.size()));
  return z;
}

// The length comes from original alone, so restored must hold at least as many values. {3, 4}
// against {0, 0} has signal energy 25 and error energy 25, a ratio of 1 and so 0 dB.
SignalToNoise snrOf(const std::vector<std::int16_t>& original,
                    const std::vector<std::int16_t>& restored) {
  SignalToNoise snr;
  snr.add(original.data(), restored.data(), static_cast<int>(original.size()));
  return snr;
}

// The edge/mid figure of pairs that make up one block's first Samples, the
// last of them the block's last.
EdgeError edgesOf(const std::vector<std::int16_t>& original,
                  const std::vector<std::int16_t>& restored) {
  EdgeError edges;
  // A single pair is both first and last, an edge with no middle to compare it with; that is why
  // {7} against {7} prints a dash below.
  edges.add(original.data(), restored.data(), static_cast<int>(original.size()), 0,
            static_cast<std::int64_t>(original.size()));
  return edges;
}

TEST(MeasureReportTest, DecibelsHaveTwoDecimalsOrAreInfinite) {
  EXPECT_EQ(formatDecibels(40.0), "40.00");
  EXPECT_EQ(formatDecibels(-3.0103), "-3.01");
  EXPECT_EQ(formatDecibels(INFINITY), "inf");
  EXPECT_EQ(formatDecibels(-INFINITY), "-inf");
}

// The arguments come in another order than the fields they fill: wav is second here but goes in
// after packed. An flacMeasured of true with no flac size prints n/a in the text table.
SizeFigures sizes(std::int64_t samples, std::int64_t wav, CompressedSizes packed,
                  std::optional<CompressedSizes> original, bool flacMeasured,
                  std::optional<std::int64_t> flac, std::int64_t coded = 0) {
  return {samples, 2184, packed, wav, original, flacMeasured, flac, coded};
}

TEST(MeasureReportTest, OneRowPerFileThenTheTotal) {
  MeasureReport report;
  // 3 zeros of 4 in runs of 1 and 2; 0 dB. Edges 0 and 2 err by 3 and 2, the
  // middle by 4: sqrt(6.5 / 16) = 0.64; with b's exact edge sqrt(13 / 3 / 16).
  report.add("a.SPQ", 1, zerosOf({0, 5, 0, 0}), snrOf({3, 4}, {0, 0}),
             edgesOf({3, 4, 0}, {0, 0, 2}),
             sizes(16, 76, {100, 120, 140}, CompressedSizes{50, 60, 70}, true, 40, 24));
  // No zero at all; restored exactly; audio that FLAC cannot hold.
  report.add("longer-name.SPQ", 2, zerosOf({1, 1, 1, 1}), snrOf({7}, {7}), edgesOf({7}, {7}),
             sizes(8, 60, {10, 20, 30}, CompressedSizes{5, 6, 7}, true, std::nullopt, 3));
  // The totals are worked out from pooled counts, not averaged over the rows: SNR is 10 log10((25
  // + 49) / 25) = 4.71, zeros are 3 of 8, and wav takes 136 * 8 / (16 + 8) = 45.333 bits a sample.
  // One missing FLAC size makes the FLAC total n/a.
  EXPECT_EQ(
      report.text(),
      "file             blocks  zeros %  mean run longest run   SNR dB  edge/mid\n"
      "a.SPQ                 1    75.00       1.5           2     0.00      0.64\n"
      "longer-name.SPQ       2     0.00         -           0      inf         -\n"
      "total                 3    37.50       1.5           2     4.71      0.52\n"
      "\n"
      "bytes                  wav        spq    spq.zst     spq.xz     spq.gz    wav.zst"
      "     wav.xz     wav.gz       flac       spqz\n"
      "a.SPQ                   76       2184        100        120        140         50"
      "         60         70         40         24\n"
      "longer-name.SPQ         60       2184         10         20         30          5"
      "          6          7        n/a          3\n"
      "total                  136       4368        110        140        170         55"
      "         66         77        n/a         27\n"
      "\n"
      "bits/sample          wav      spq  spq.zst   spq.xz   spq.gz  wav.zst   wav.xz   wav.gz"
      "     flac     spqz\n"
      "a.SPQ             38.000 1092.000   50.000   60.000   70.000   25.000   30.000   35.000"
      "   20.000   12.000\n"
      "longer-name.SPQ   60.000 2184.000   10.000   20.000   30.000    5.000    6.000    7.000"
      "      n/a    3.000\n"
      "total             45.333 1456.000   36.667   46.667   56.667   18.333   22.000   25.667"
      "      n/a    9.000\n");
}

TEST(MeasureReportTest, CsvLeavesFiguresNotMeasuredEmpty) {
  MeasureReport report;
  // Measured without the original's sizes, and with no samples to divide by.
  report.add("a,\"b\".SPQ", 1, zerosOf({0, 5, 0, 0}), snrOf({3, 4}, {0, 0}), {},
             sizes(0, 44, {100, 120, 140}, std::nullopt, false, std::nullopt, 50));
  // With a single file the total row repeats its figures, so one string serves both rows. Zero
  // samples leave each bps field empty instead of dividing by zero, while the commas stay to keep
  // the columns aligned.
  const std::string values = ",1,4,3,2,2,0.00,,0,44,,2184,,100,,120,,140,,,,,,,,,,50,\n";
  EXPECT_EQ(report.csv(),
            "file,blocks,values,zeros,zero_runs,longest_zero_run,snr_db,edge_mid,samples,wav_bytes,"
            "wav_bps,"
            "spq_bytes,spq_bps,spq_zst_bytes,spq_zst_bps,spq_xz_bytes,spq_xz_bps,spq_gz_bytes,"
            "spq_gz_bps,wav_zst_bytes,wav_zst_bps,wav_xz_bytes,wav_xz_bps,wav_gz_bytes,wav_gz_bps,"
            "flac_bytes,flac_bps,spqz_bytes,spqz_bps\n"
            "\"a,\"\"b\"\".SPQ\"" +
                values + "total" + values);
}

TEST(MeasureReportTest, ControlCharactersInNamesAreShownEscaped) {
  MeasureReport report;
  // The name begins with a real escape byte, which a terminal would obey. Both outputs must show
  // it as a backslash and three octal digits, and the raw byte must appear nowhere.
  report.add("\033[2J.SPQ", 0, {}, {}, {}, {});
  for (const std::string& out : {report.text(), report.csv()}) {
    EXPECT_NE(out.find("\\033[2J.SPQ"), std::string::npos);
    EXPECT_EQ(out.find('\033'), std::string::npos);
  }
}

}  // namespace
}  // namespace spq
