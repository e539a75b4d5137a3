#include "program/packed_listing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "codec/wav_header.h"
#include "files/printable_name.h"
#include "program/command_line.h"
#include "program/console.h"
#include "program/info_options.h"
#include "program/listing_messages.h"
#include "program/packed_scan.h"
#include "program/run_guard.h"
#include "program/shown_width.h"

namespace spq {
namespace {

// The columns, their headings and widths; names come last, the file's
// padded to the longest of the run.
enum Column { Channels, Rate, Duration, Factor, Packed, Coded, Ratio, State, kColumns };
struct ColumnLayout {
  std::string_view heading;
  int width;
  bool right;  // numbers are aligned on the right
};
constexpr std::array<ColumnLayout, kColumns> kLayout = {{
    {"ch", 3, true},
    {"rate", 6, true},
    {"duration", 12, true},
    {"factor", 10, true},
    {"packed", 12, true},
    {"coded", 12, true},
    {"ratio", 6, true},
    {"state", 9, false},
}};
constexpr std::string_view kFileHeading = "file";
constexpr std::string_view kStoredNameHeading = "stored name";
constexpr std::string_view kUnknown = "-";
constexpr std::string_view kGap = "  ";

std::string padded(std::string_view text, std::size_t width, bool right) {
  const std::string gap(width - std::min(width, shownWidth(text)), ' ');
  return right ? gap + std::string(text) : std::string(text) + gap;
}

// Milliseconds as "M:SS.mmm", or "H:MM:SS.mmm" from an hour on.
std::string durationText(std::int64_t milliseconds) {
  const std::int64_t seconds = milliseconds / 1000;
  std::array<char, 40> text{};
  if (seconds >= 3600) {
    std::snprintf(text.data(), text.size(), "%lld:%02lld:%02lld.%03lld",
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60),
                  static_cast<long long>(milliseconds % 1000));
  } else {
    std::snprintf(text.data(), text.size(), "%lld:%02lld.%03lld",
                  static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60),
                  static_cast<long long>(milliseconds % 1000));
  }
  return text.data();
}

std::string formatted(const char* format, double value) {
  std::array<char, 40> text{};
  std::snprintf(text.data(), text.size(), format, value);
  return text.data();
}

// The sizes of a file listed, where they are known.
struct Sizes {
  std::optional<std::int64_t> packed;  // the packed file's length in bytes
  std::optional<std::int64_t> coded;   // a coded file's own size
};

// The sizes of file: a packed file's size, or the packed length that a
// coded file's trailer states. A trailer that states more than the audio
// the file stands for calls for is taken for bytes of a coded file cut
// short, its packed length unknown: only a decoding (-t) can tell. A stream
// is read to its end.
Sizes sizesOf(PackedFile& file) {
  Sizes sizes;
  if (file.fileSize() < 0) {
    sizes.packed = readPackedLength(file);
    if (file.coded()) sizes.coded = file.codedBytesRead();
  } else if (!file.coded()) {
    sizes.packed = file.fileSize();
  } else {
    sizes.coded = file.fileSize();
    const auto stated = file.statedPackedLength();
    if (stated && *stated <= declaredPackedLength(file.dataSize())) sizes.packed = stated;
  }
  return sizes;
}

// The duration in milliseconds (rounded) of dataSize bytes of audio in
// format; none when it states no channels or no rate.
std::optional<std::int64_t> durationOf(const wav::FormatChunk& format, std::uint32_t dataSize) {
  const std::int64_t perSecond = std::int64_t{format.channels} * format.sampleRate;
  if (perSecond <= 0) return std::nullopt;
  return (packed::declaredSamples(dataSize) * 2000 + perSecond) / (2 * perSecond);
}

// The sums of the files listed, for the line of totals.
struct Totals {
  int files = 0;
  std::int64_t milliseconds = 0;
  std::int64_t packedBytes = 0;  // of the files whose packed length is known
  std::int64_t codedBytes = 0;
  bool anyCoded = false;
  // Of the coded files whose packed length is known, for their ratio.
  std::int64_t codedOfKnown = 0;
  std::int64_t packedOfCoded = 0;
};

class Listing {
 public:
  explicit Listing(const std::vector<std::string>& names) {
    fileWidth_ = shownWidth(kFileHeading);
    for (const std::string& name : names) {
      fileWidth_ = std::max(fileWidth_, shownWidth(printableName(shownInputName(name))));
    }
    std::array<std::string, kColumns> headings;
    for (int c = 0; c < kColumns; ++c) headings[c] = kLayout[c].heading;
    print(headings, std::string(kFileHeading), std::string(kStoredNameHeading));
  }

  bool list(const std::string& name, PackedFile& file);
  void printTotals();

 private:
  void print(const std::array<std::string, kColumns>& cells, const std::string& file,
             const std::string& storedName) const;

  std::size_t fileWidth_;
  Totals totals_;
};

void Listing::print(const std::array<std::string, kColumns>& cells, const std::string& file,
                    const std::string& storedName) const {
  std::string line;
  for (int c = 0; c < kColumns; ++c) {
    const auto width = static_cast<std::size_t>(kLayout[c].width);
    line += padded(cells[c], width, kLayout[c].right) + std::string(kGap);
  }
  if (storedName.empty()) {
    // The line of totals: the columns it leaves empty leave no spaces at
    // its end.
    line += file;
    line.erase(line.find_last_not_of(' ') + 1);
  } else {
    line += padded(file, fileWidth_, false) + std::string(kGap) + storedName;
  }
  printInfo(line);
}

bool Listing::list(const std::string& name, PackedFile& file) {
  const ParsedPackedHeader& parsed = file.header();
  const std::string shown = printableName(shownInputName(name));
  if (!parsed.hasMagic || !parsed.complete) {
    // A coded file is decoded whole first, so that damage in it is reported
    // as the damage it is.
    if (file.coded()) file.finish();
    console::error(shown + std::string(parsed.hasMagic ? listing_messages::kCutInHeader
                                                       : listing_messages::kNotPacked));
    return false;
  }
  const PackedHeader& header = parsed.header;
  const Sizes sizes = sizesOf(file);
  const std::optional<std::int64_t>& length = sizes.packed;
  const std::optional<std::int64_t>& codedSize = sizes.coded;
  // A coded file made from a stream is listed by the size the stream held
  // (known once a stream is read), not its header's placeholder.
  const std::uint32_t dataSize = file.dataSize();
  const bool complete = length && packed::extent(dataSize, *length).complete;

  std::array<std::string, kColumns> cells;
  const wav::FormatChunk format = wav::parseFormatChunk(
      std::span(header.wavHeader).subspan(wav::kFormatBodyAt, wav::kFormatBodySize),
      wav::kFormatBodySize);
  cells[Channels] = std::to_string(format.channels);
  cells[Rate] = std::to_string(format.sampleRate);
  cells[Duration] = std::string(kUnknown);
  if (const auto milliseconds = durationOf(format, dataSize)) {
    cells[Duration] = durationText(*milliseconds);
    totals_.milliseconds += *milliseconds;
  }
  cells[Factor] = formatted("%g", header.factor);
  cells[Packed] = length ? std::to_string(*length) : std::string(kUnknown);
  cells[Coded] = codedSize ? std::to_string(*codedSize) : std::string(kUnknown);
  cells[Ratio] =
      codedSize && length && *length > 0
          ? formatted("%.3f", static_cast<double>(*codedSize) / static_cast<double>(*length))
          : std::string(kUnknown);
  cells[State] = complete ? listing_messages::kComplete : listing_messages::kCutShortState;
  print(cells, shown, printableName(header.storedName()));

  ++totals_.files;
  if (length) totals_.packedBytes += *length;
  if (codedSize) {
    totals_.anyCoded = true;
    totals_.codedBytes += *codedSize;
  }
  if (codedSize && length) {
    totals_.codedOfKnown += *codedSize;
    totals_.packedOfCoded += *length;
  }
  return true;
}

void Listing::printTotals() {
  std::array<std::string, kColumns> cells;
  cells[Duration] = durationText(totals_.milliseconds);
  cells[Packed] = std::to_string(totals_.packedBytes);
  if (totals_.anyCoded) cells[Coded] = std::to_string(totals_.codedBytes);
  if (totals_.packedOfCoded > 0) {
    cells[Ratio] = formatted("%.3f", static_cast<double>(totals_.codedOfKnown) /
                                         static_cast<double>(totals_.packedOfCoded));
  }
  const std::string_view files = totals_.files == 1 ? " file)" : " files)";
  print(cells, "(" + std::to_string(totals_.files) + std::string(files), "");
}

}  // namespace

int listPackedFiles(const std::vector<std::string>& names) {
  Listing listing(names);
  const bool allListed = examineEach(
      names, [&](const std::string& name, PackedFile& file) { return listing.list(name, file); });
  if (names.size() > 1) listing.printTotals();
  return allListed ? kExitSuccess : kExitFailure;
}

}  // namespace spq
