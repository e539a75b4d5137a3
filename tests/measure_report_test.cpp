#include "measure_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace spq {
namespace {

ZeroRuns zerosOf(const std::vector<std::int16_t>& values) {
  ZeroRuns z;
  z.add(values.data(), static_cast<int>(values.size()));
  return z;
}

SignalToNoise snrOf(const std::vector<std::int16_t>& original,
                    const std::vector<std::int16_t>& restored) {
  SignalToNoise snr;
  snr.add(original.data(), restored.data(), static_cast<int>(original.size()));
  return snr;
}

TEST(MeasureReportTest, DecibelsHaveTwoDecimalsOrAreInfinite) {
  EXPECT_EQ(formatDecibels(40.0), "40.00");
  EXPECT_EQ(formatDecibels(-3.0103), "-3.01");
  EXPECT_EQ(formatDecibels(INFINITY), "inf");
  EXPECT_EQ(formatDecibels(-INFINITY), "-inf");
}

TEST(MeasureReportTest, OneRowPerFileThenTheTotal) {
  MeasureReport report;
  // 3 zeros of 4 in runs of 1 and 2; 0 dB.
  report.add("a.SPQ", 1, zerosOf({0, 5, 0, 0}), snrOf({3, 4}, {0, 0}));
  // No zero at all; restored exactly.
  report.add("longer-name.SPQ", 2, zerosOf({1, 1, 1, 1}), snrOf({7}, {7}));
  EXPECT_EQ(report.text(),
            "file             blocks  zeros %  mean run longest run   SNR dB\n"
            "a.SPQ                 1    75.00       1.5           2     0.00\n"
            "longer-name.SPQ       2     0.00         -           0      inf\n"
            "total                 3    37.50       1.5           2     4.71\n");
}

TEST(MeasureReportTest, ControlCharactersInNamesAreShownEscaped) {
  MeasureReport report;
  report.add("\033[2J.SPQ", 0, {}, {});
  EXPECT_NE(report.text().find("\\033[2J.SPQ"), std::string::npos);
  EXPECT_EQ(report.text().find('\033'), std::string::npos);
}

}  // namespace
}  // namespace spq
