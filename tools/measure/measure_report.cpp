/*
 * Collects one row of figures per measured file and renders all rows plus a total as aligned text
 * tables or as CSV. add() stores a row and folds the same figures into total_, so the total is
 * kept up to date as rows arrive and the two writers only read. Both writers get their size
 * figures from sizeCells() and their headings from kSizeColumns, matched purely by position.
 * Ratios such as the zero share, SNR and bits per sample are worked out at print time, so for the
 * total they come from merged figures, not from averaged rows.
 */
#include "measure_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "files/printable_name.h"

namespace spq {

namespace {

// Headings are padded with setw, which adds no gap when the text fills the column, so each width
// must exceed its longest heading: "longest run" takes 11 of 12.
constexpr int kBlocksWidth = 8;
constexpr int kZerosWidth = 9;
constexpr int kMeanWidth = 10;
constexpr int kLongestWidth = 12;
constexpr int kDecibelsWidth = 9;
constexpr int kEdgeWidth = 10;
constexpr int kBytesWidth = 11;
constexpr int kBitsWidth = 9;
constexpr int kBitsDecimals = 3;
constexpr int kCsvBitsDecimals = 6;

constexpr const char* kBytesHeading = "bytes";
constexpr const char* kBitsHeading = "bits/sample";
constexpr const char* kNotMeasured = "-";
constexpr const char* kNotApplicable = "n/a";

// The size columns, in order, under the names the text tables show; the
// CSV names are these with "." as "_", each followed by "_bytes" and "_bps".
constexpr std::array<const char*, 10> kSizeColumns = {
    "wav", "spq", "spq.zst", "spq.xz", "spq.gz", "wav.zst", "wav.xz", "wav.gz", "flac", "spqz"};

// One size figure: bytes, or why there is none.
struct SizeCell {
  std::optional<std::int64_t> bytes;
  bool notApplicable = false;  // rather than not measured
};

// The index of each cell must match its name in kSizeColumns; a change to one needs the same
// change in the other. A cell left untouched counts as not measured.
std::array<SizeCell, kSizeColumns.size()> sizeCells(const SizeFigures& s) {
  std::array<SizeCell, kSizeColumns.size()> cells;
  cells[0].bytes = s.originalBytes;
  cells[1].bytes = s.packedBytes;
  if (s.packed) {
    cells[2].bytes = s.packed->zstd;
    cells[3].bytes = s.packed->xz;
    cells[4].bytes = s.packed->gzip;
  }
  if (s.original) {
    cells[5].bytes = s.original->zstd;
    cells[6].bytes = s.original->xz;
    cells[7].bytes = s.original->gzip;
  }
  if (s.flacMeasured) {
    cells[8].bytes = s.flac;
    // In a total, one file that FLAC cannot hold empties flac while flacMeasured stays true, so
    // the total shows "n/a" as well.
    cells[8].notApplicable = !s.flac;
  }
  cells[9].bytes = s.coded;
  return cells;
}

// A cell of a text table: text right-aligned in width, and always at least
// one space before it, so that a figure wider than its column (bits per
// sample of a file of a few samples) never runs into the one before.
std::string cell(const std::string& text, int width) {
  // Converted to int so that the difference can go negative: 11 characters in a width of 9 give
  // -2, which max raises to one space, where unsigned arithmetic would wrap to a huge count.
  const auto size = static_cast<int>(text.size());
  return std::string(static_cast<std::size_t>(std::max(width - size, 1)), ' ') + text;
}

std::string fixed(double value, int decimals) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

// bytes as bits per sample, or nothing without samples.
std::optional<std::string> bitsPerSample(std::int64_t bytes, std::int64_t samples, int decimals) {
  if (samples <= 0) return std::nullopt;
  // Computed in floating point to keep the fraction: 1000 bytes over 3000 samples give 2.667 with
  // three decimals.
  return fixed(8.0 * static_cast<double>(bytes) / static_cast<double>(samples), decimals);
}

// A CSV field: quoted, its quotes doubled, when it holds a comma, a quote
// or a line break.
std::string csvField(const std::string& text) {
  // Plain text passes unchanged; a"b,c becomes "a""b,c".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string csvColumn(const char* name, const char* unit) {
  std::string column = name;
  // For example, "spq.zst" with "_bps" becomes "spq_zst_bps".
  std::replace(column.begin(), column.end(), '.', '_');
  return column + unit;
}

// The edge/mid cell of the text table: "-" where there is no figure.
std::string edgeCell(double ratio) {
  const std::string text = formatEdgeRatio(ratio);
  return text.empty() ? kNotMeasured : text;
}

}  // namespace

SizeFigures& SizeFigures::operator+=(const SizeFigures& other) {
  samples += other.samples;
  packedBytes += other.packedBytes;
  coded += other.coded;
  originalBytes += other.originalBytes;
  // Pointers to both pairs let one loop apply the same rule to the packed and the original sizes.
  for (const auto& [sum, added] :
       {std::pair{&packed, &other.packed}, {&original, &other.original}}) {
    if (*sum && *added) {
      **sum += **added;
    } else {
      // Once emptied, the sum stays empty whatever is added later, since adding needs both sides;
      // a partial sum is never shown as a total.
      sum->reset();
    }
  }
  flacMeasured = flacMeasured && other.flacMeasured;
  if (flac && other.flac) {
    *flac += *other.flac;
  } else {
    flac.reset();
  }
  return *this;
}

std::string formatEdgeRatio(double ratio) {
  if (std::isnan(ratio)) return "";
  if (std::isinf(ratio)) return "inf";
  return fixed(ratio, 2);
}

std::string formatDecibels(double decibels) {
  if (std::isinf(decibels)) return decibels > 0 ? "inf" : "-inf";
  return fixed(decibels, 2);
}

void MeasureReport::add(const std::string& name, std::int64_t blocks, const ZeroRuns& zeros,
                        const SignalToNoise& snr, const EdgeError& edges,
                        const SizeFigures& sizes) {
  // The first file's sizes are copied, not added: a default SizeFigures has no compressed or FLAC
  // figures, and += would keep them missing from the total for good. The test must therefore come
  // before the push_back.
  if (rows_.empty()) {
    total_.sizes = sizes;
  } else {
    total_.sizes += sizes;
  }
  // The name is made printable here, so the column width in text() is measured on the same string
  // that is printed.
  rows_.push_back({printableName(name), blocks, zeros, snr, edges, sizes});
  total_.blocks += blocks;
  total_.zeros.merge(zeros);
  total_.snr.merge(snr);
  total_.edges.merge(edges);
}

std::string MeasureReport::text() const {
  // The first column also holds the table headings, so it is at least as wide as "bits/sample",
  // the longest of them.
  std::size_t nameWidth = std::max(total_.name.size(), std::string_view(kBitsHeading).size());
  for (const auto& row : rows_) nameWidth = std::max(nameWidth, row.name.size());
  const int width = static_cast<int>(nameWidth);
  // Pointers into rows_, good only while no row is added; the total goes last.
  std::vector<const Row*> all;
  for (const auto& row : rows_) all.push_back(&row);
  all.push_back(&total_);

  std::ostringstream out;
  out << std::left << std::setw(width) << "file" << std::right << std::setw(kBlocksWidth)
      << "blocks" << std::setw(kZerosWidth) << "zeros %" << std::setw(kMeanWidth) << "mean run"
      << std::setw(kLongestWidth) << "longest run" << std::setw(kDecibelsWidth) << "SNR dB"
      << std::setw(kEdgeWidth) << "edge/mid" << '\n';
  for (const Row* row : all) {
    const ZeroRuns& z = row->zeros;
    out << std::left << std::setw(width) << row->name
        << cell(std::to_string(row->blocks), kBlocksWidth)
        << cell(fixed(100.0 * z.zeroShare(), 2), kZerosWidth)
        << cell(z.runs() == 0 ? std::string("-") : fixed(z.meanRun(), 1), kMeanWidth)
        << cell(std::to_string(z.longestRun()), kLongestWidth)
        << cell(formatDecibels(row->snr.decibels()), kDecibelsWidth)
        << cell(edgeCell(row->edges.ratio()), kEdgeWidth) << '\n';
  }

  // The sizes, once in bytes and once per sample.
  for (const bool perSample : {false, true}) {
    const int cellWidth = perSample ? kBitsWidth : kBytesWidth;
    // The row loops leave the stream left-aligned, so right alignment is set again before the
    // column headings.
    out << '\n'
        << std::left << std::setw(width) << (perSample ? kBitsHeading : kBytesHeading)
        << std::right;
    for (const char* column : kSizeColumns) out << std::setw(cellWidth) << column;
    out << '\n';
    for (const Row* row : all) {
      out << std::left << std::setw(width) << row->name;
      for (const SizeCell& size : sizeCells(row->sizes)) {
        // The placeholder stands unless a size is present, which then replaces it.
        std::string text = size.notApplicable ? kNotApplicable : kNotMeasured;
        if (size.bytes && !perSample) text = std::to_string(*size.bytes);
        if (size.bytes && perSample) {
          text =
              bitsPerSample(*size.bytes, row->sizes.samples, kBitsDecimals).value_or(kNotMeasured);
        }
        out << cell(text, cellWidth);
      }
      out << '\n';
    }
  }
  return out.str();
}

std::string MeasureReport::csv() const {
  std::ostringstream out;
  out << "file,blocks,values,zeros,zero_runs,longest_zero_run,snr_db,edge_mid,samples";
  for (const char* column : kSizeColumns) {
    out << ',' << csvColumn(column, "_bytes") << ',' << csvColumn(column, "_bps");
  }
  out << '\n';
  // The fields must follow the heading's order. Zeros, values and runs go out as raw counts, from
  // which a script can derive the share and the mean run.
  auto line = [&](const Row& row) {
    const ZeroRuns& z = row.zeros;
    out << csvField(row.name) << ',' << row.blocks << ',' << z.values() << ',' << z.zeros() << ','
        << z.runs() << ',' << z.longestRun() << ',' << formatDecibels(row.snr.decibels()) << ','
        << formatEdgeRatio(row.edges.ratio()) << ',' << row.sizes.samples;
    for (const SizeCell& cell : sizeCells(row.sizes)) {
      if (cell.bytes) {
        out << ',' << *cell.bytes << ','
            << bitsPerSample(*cell.bytes, row.sizes.samples, kCsvBitsDecimals).value_or("");
      } else {
        // A missing size still fills both its columns, bytes and bits per sample, so every line
        // has as many fields as the heading.
        const std::string missing = cell.notApplicable ? kNotApplicable : "";
        out << ',' << missing << ',' << missing;
      }
    }
    out << '\n';
  };
  for (const auto& row : rows_) line(row);
  line(total_);
  return out.str();
}

}  // namespace spq
