#include "measure_report.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "printable_name.h"

namespace spq {

namespace {

constexpr int kBlocksWidth = 8;
constexpr int kZerosWidth = 9;
constexpr int kMeanWidth = 10;
constexpr int kLongestWidth = 12;
constexpr int kDecibelsWidth = 9;

std::string fixed(double value, int decimals) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

}  // namespace

std::string formatDecibels(double decibels) {
  if (std::isinf(decibels)) return decibels > 0 ? "inf" : "-inf";
  return fixed(decibels, 2);
}

void MeasureReport::add(const std::string& name, std::int64_t blocks, const ZeroRuns& zeros,
                        const SignalToNoise& snr) {
  rows_.push_back({printableName(name), blocks, zeros, snr});
  total_.blocks += blocks;
  total_.zeros.merge(zeros);
  total_.snr.merge(snr);
}

std::string MeasureReport::text() const {
  std::size_t nameWidth = total_.name.size();
  for (const auto& row : rows_) nameWidth = std::max(nameWidth, row.name.size());
  const int width = static_cast<int>(nameWidth);

  std::ostringstream out;
  out << std::left << std::setw(width) << "file" << std::right << std::setw(kBlocksWidth)
      << "blocks" << std::setw(kZerosWidth) << "zeros %" << std::setw(kMeanWidth) << "mean run"
      << std::setw(kLongestWidth) << "longest run" << std::setw(kDecibelsWidth) << "SNR dB" << '\n';
  auto line = [&](const Row& row) {
    const ZeroRuns& z = row.zeros;
    out << std::left << std::setw(width) << row.name << std::right << std::setw(kBlocksWidth)
        << row.blocks << std::setw(kZerosWidth) << fixed(100.0 * z.zeroShare(), 2)
        << std::setw(kMeanWidth) << (z.runs() == 0 ? std::string("-") : fixed(z.meanRun(), 1))
        << std::setw(kLongestWidth) << z.longestRun() << std::setw(kDecibelsWidth)
        << formatDecibels(row.snr.decibels()) << '\n';
  };
  for (const auto& row : rows_) line(row);
  line(total_);
  return out.str();
}

}  // namespace spq
