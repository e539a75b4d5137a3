#include "wav_layout.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>

#include "le_bytes.h"
#include "wav_file.h"

namespace spq {
namespace {

constexpr int kRiffPreambleSize = 12;  // "RIFF", size, "WAVE"
// The fixed part of an RF64 file's ds64 chunk, and the 32-bit size that
// stands for "the ds64 chunk gives it".
constexpr int kDs64Size = 28;
constexpr std::uint32_t kUseDs64 = 0xFFFFFFFF;
// A program that writes a WAV file to a pipe cannot come back to its sizes
// and leaves a placeholder data size: 0xFFFFFFFF (ffmpeg), 0x80000000
// (arecord), 0x7FFFF000 (sox, espeak-ng), 0x7FFF0000 (GStreamer). Saved to a
// file, such a stream holds more audio than that when it ran on past 2 GiB.
constexpr std::uint32_t kSmallestPlaceholder = 0x7FFF0000;

// Where the canonical layout has its format and data chunks.
constexpr std::int64_t kCanonicalFormatAt = wav::kFormatIdAt;
constexpr std::int64_t kCanonicalDataAt = wav::kDataIdAt;

bool holdsTag(const std::uint8_t* bytes, std::string_view tag) {
  return std::equal(tag.begin(), tag.end(), bytes, [](char expected, std::uint8_t byte) {
    return static_cast<std::uint8_t>(expected) == byte;
  });
}

void copyField32(const std::uint8_t* from, wav::Header& header, int at) {
  std::copy_n(from, 4, header.begin() + at);
}

}  // namespace

std::int64_t WavLayout::heldSamples() const noexcept {
  if (!untilEnd || !lengthKnown) return heldSize / 2;
  const std::int64_t frameBytes = 2 * std::max<std::int64_t>(format.channels, 1);
  return heldSize / frameBytes * frameBytes / 2;
}

WavLayout walkWavLayout(const ReadFileBytes& read, std::int64_t fileSize) {
  WavLayout layout;
  layout.lengthKnown = fileSize >= 0;
  if (fileSize < 0) fileSize = std::numeric_limits<std::int64_t>::max();
  const auto fail = [&layout](WavLayout::Problem problem) {
    layout.kind = WavLayout::Kind::NotWav;
    layout.problem = problem;
    return layout;
  };
  const auto noteTag = [&layout](const std::uint8_t* bytes) {
    std::copy_n(bytes, layout.tag.size(), layout.tag.begin());
  };

  std::array<std::uint8_t, kRiffPreambleSize> preamble{};
  const std::int64_t start = read(
      preamble.data(), 0, static_cast<int>(std::min<std::int64_t>(fileSize, kRiffPreambleSize)));
  std::copy(preamble.begin(), preamble.end(), layout.lead.begin());
  if (start == 0) return fail(WavLayout::Problem::Empty);
  layout.rf64 = holdsTag(&preamble[0], "RF64") || holdsTag(&preamble[0], "BW64");
  if (!holdsTag(&preamble[0], "RIFF") && !layout.rf64) {
    layout.size = start;
    return fail(WavLayout::Problem::NotRiff);
  }
  if (start == kRiffPreambleSize && !holdsTag(&preamble[8], "WAVE")) {
    noteTag(&preamble[8]);
    return fail(WavLayout::Problem::NotWave);
  }
  // No RIFF WAVE file with a format chunk and a data chunk is shorter.
  if (fileSize < wav::kHeaderSize || start < kRiffPreambleSize) {
    layout.size = layout.lengthKnown ? fileSize : start;
    return fail(WavLayout::Problem::TooShort);
  }
  // Where the RIFF chunk ends by its size field (an RF64 file's by its ds64).
  // (In 64 bits: a placeholder 0xFFFFFFFF plus 8 must not wrap around.)
  std::int64_t riffEnd =
      std::int64_t{wav::kChunkHeaderSize} +
      static_cast<std::int64_t>(static_cast<std::uint32_t>(readLE32(&preamble[wav::kRiffSizeAt])));
  std::uint64_t ds64DataSize = 0;

  std::int64_t formatAt = -1;
  std::int64_t at = kRiffPreambleSize;
  for (; at + wav::kChunkHeaderSize <= fileSize;) {
    std::array<std::uint8_t, wav::kChunkHeaderSize> chunk{};
    if (read(chunk.data(), at, wav::kChunkHeaderSize) < wav::kChunkHeaderSize) break;
    const auto size = static_cast<std::uint32_t>(readLE32(&chunk[4]));
    const std::int64_t body = at + wav::kChunkHeaderSize;

    if (layout.rf64 && at == kRiffPreambleSize) {
      // An RF64 file's sizes: the RIFF size, the data size, the sample count
      // (8 bytes each) and a table of other chunks' sizes, not used here.
      std::array<std::uint8_t, kDs64Size> ds64{};
      if (!holdsTag(chunk.data(), "ds64") || size < kDs64Size || body + kDs64Size > fileSize ||
          read(ds64.data(), body, kDs64Size) < kDs64Size) {
        return fail(WavLayout::Problem::NoDs64);
      }
      if (riffEnd == std::int64_t{wav::kChunkHeaderSize} + kUseDs64) {
        constexpr auto kFar = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() -
                                                         wav::kChunkHeaderSize);
        riffEnd = wav::kChunkHeaderSize +
                  static_cast<std::int64_t>(std::min<std::uint64_t>(readLE64(&ds64[0]), kFar));
      }
      ds64DataSize = readLE64(&ds64[8]);
    }

    if (holdsTag(chunk.data(), "data")) {
      // A data chunk before any format chunk leaves the samples unknown.
      if (formatAt < 0) return fail(WavLayout::Problem::DataBeforeFormat);
      layout.dataOffset = body;
      layout.declaredSize = layout.rf64 && size == kUseDs64 ? ds64DataSize : size;
      const std::int64_t rest = fileSize - body;
      // What a recorder leaves when it never came back to write its sizes:
      // a data size of 0, or the placeholder of a program writing to a pipe,
      // where the file goes on after the RIFF chunk that the sizes state.
      // (A stream's length is not known: it is read on to its end.)
      const bool placeholder = !layout.rf64 && size >= kSmallestPlaceholder &&
                               riffEnd <= body + std::int64_t{size} && rest > std::int64_t{size};
      layout.untilEnd = (layout.declaredSize == 0 && riffEnd <= body && rest > 0) || placeholder;
      layout.heldSize = layout.untilEnd || layout.declaredSize > static_cast<std::uint64_t>(rest)
                            ? rest
                            : static_cast<std::int64_t>(layout.declaredSize);
      if (!layout.format.isPcm16()) {
        layout.kind = WavLayout::Kind::NotPcm16;
        return layout;
      }
      layout.header = wav::canonicalHeader(layout.format);
      const bool canonical = !layout.rf64 && formatAt == kCanonicalFormatAt &&
                             layout.format.size == wav::kFormatBodySize &&
                             layout.format.formatTag == wav::kPcmTag && at == kCanonicalDataAt;
      if (canonical) {
        // Its own 44 bytes: the canonical form of its format chunk, with the
        // two sizes as the file has them.
        layout.kind = WavLayout::Kind::Canonical;
        copyField32(&preamble[wav::kRiffSizeAt], layout.header, wav::kRiffSizeAt);
        copyField32(&chunk[4], layout.header, wav::kDataSizeAt);
      } else {
        layout.kind = WavLayout::Kind::Chunked;
      }
      return layout;
    }

    if (holdsTag(chunk.data(), "fmt ") && formatAt < 0) {
      // A format chunk too short for its 16 fields, or cut off by the end of
      // the file, describes nothing.
      if (size < wav::kFormatBodySize) {
        layout.size = size;
        return fail(WavLayout::Problem::ShortFormat);
      }
      if (body + wav::kFormatBodySize > fileSize) {
        noteTag(chunk.data());
        layout.size = size;
        layout.at = at;
        return fail(WavLayout::Problem::ChunkPastEnd);
      }
      formatAt = at;
      std::array<std::uint8_t, wav::kExtensibleFormatSize> format{};
      const std::int64_t wanted = std::min<std::int64_t>(size, wav::kExtensibleFormatSize);
      const auto held = static_cast<std::size_t>(std::min(wanted, fileSize - body));
      if (read(format.data(), body, static_cast<int>(held)) < static_cast<std::int64_t>(held)) {
        break;
      }
      layout.format = wav::parseFormatChunk(std::span(format.data(), held), size);
    }
    const std::int64_t next = body + size + (size & 1u);
    if (next > fileSize) {
      noteTag(chunk.data());
      layout.size = size;
      layout.at = at;
      return fail(WavLayout::Problem::ChunkPastEnd);
    }
    at = next;
  }
  return fail(formatAt < 0 ? WavLayout::Problem::NoFormat : WavLayout::Problem::NoData);
}

WavLayout readWavLayout(WAVFile& reader) {
  const auto captured = reader.header();
  return walkWavLayout(
      [&](std::uint8_t* dest, std::int64_t offset, int count) {
        const std::int64_t fromCapture =
            std::clamp<std::int64_t>(wav::kHeaderSize - offset, 0, count);
        if (fromCapture > 0) std::copy_n(captured.begin() + offset, fromCapture, dest);
        const std::int64_t capturedHeld =
            std::clamp<std::int64_t>(reader.headerHeld() - offset, 0, fromCapture);
        if (count == fromCapture || capturedHeld < fromCapture) return capturedHeld;
        return fromCapture + reader.readBytes(dest + fromCapture, offset + fromCapture,
                                              static_cast<int>(count - fromCapture));
      },
      reader.fileSize());
}

}  // namespace spq
