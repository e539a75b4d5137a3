#include "wav/wav_layout.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>

#include "codec/le_bytes.h"
#include "wav/wav_file.h"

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

// Chunk identifiers are four printable ASCII characters.
bool couldBeChunkId(const std::uint8_t* bytes) {
  return std::all_of(bytes, bytes + 4, [](std::uint8_t b) { return b >= 0x20 && b <= 0x7E; });
}

// After a chunk of odd size, seen holds the 8 bytes from where its pad byte
// belongs. Some writers leave the pad byte out: then seen is the next chunk's
// header, and the padded reading would start one byte into it. The pad byte
// is taken as there when it is zero, as writers set it, or when only it
// leaves an identifier; without it when only that reading gives one, or
// when that one is "fmt " or "data" and the padded one is not.
bool padByteLeftOut(const std::array<std::uint8_t, wav::kChunkHeaderSize>& seen) {
  if (seen[0] == 0 || !couldBeChunkId(&seen[0])) return false;
  if (!couldBeChunkId(&seen[1])) return true;
  const auto key = [](const std::uint8_t* id) {
    return holdsTag(id, "fmt ") || holdsTag(id, "data");
  };
  return key(&seen[0]) && !key(&seen[1]);
}

using ChunkHeader = std::array<std::uint8_t, wav::kChunkHeaderSize>;

// The sizes that bound the walk.
struct WalkBounds {
  // The end of the file; the largest position there is for a stream.
  std::int64_t fileSize = 0;
  // Where the RIFF chunk ends by its size field (an RF64 file's by its ds64).
  std::int64_t riffEnd = 0;
  // The data size of an RF64 file's ds64 chunk, for a data chunk of 0xFFFFFFFF.
  std::uint64_t ds64DataSize = 0;
};

// The bytes of audio that a data chunk of the 32-bit size declares.
std::uint64_t declaredDataSize(bool rf64, std::uint32_t size, const WalkBounds& bounds) {
  return rf64 && size == kUseDs64 ? bounds.ds64DataSize : size;
}

// Reads the ds64 chunk that an RF64 file has first, whose header, at
// kRiffPreambleSize, is chunk: the RIFF size, the data size, the sample
// count (8 bytes each) and a table of other chunks' sizes, not used here.
// False when it is none or the file ends within it.
bool readDs64(const ReadFileBytes& read, const ChunkHeader& chunk, WalkBounds& bounds) {
  const auto size = static_cast<std::uint32_t>(readLE32(&chunk[4]));
  const std::int64_t body = kRiffPreambleSize + wav::kChunkHeaderSize;
  std::array<std::uint8_t, kDs64Size> ds64{};
  if (!holdsTag(chunk.data(), "ds64") || size < kDs64Size || body + kDs64Size > bounds.fileSize ||
      read(ds64.data(), body, kDs64Size) < kDs64Size) {
    return false;
  }
  if (bounds.riffEnd == std::int64_t{wav::kChunkHeaderSize} + kUseDs64) {
    constexpr auto kFar = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() -
                                                     wav::kChunkHeaderSize);
    bounds.riffEnd = wav::kChunkHeaderSize +
                     static_cast<std::int64_t>(std::min<std::uint64_t>(readLE64(&ds64[0]), kFar));
  }
  bounds.ds64DataSize = readLE64(&ds64[8]);
  return true;
}

// layout, whose preamble (lead) and format chunk (at formatAt) are read,
// completed by the data chunk whose header, at dataAt, is header. One met
// before the format chunk lies whole within the file, with chunks after it:
// never a recording to read to the end.
WavLayout withDataChunk(WavLayout layout, std::int64_t dataAt, const ChunkHeader& header,
                        std::int64_t formatAt, bool beforeFormat, const WalkBounds& bounds) {
  const auto size = static_cast<std::uint32_t>(readLE32(&header[4]));
  const std::int64_t body = dataAt + wav::kChunkHeaderSize;
  layout.dataOffset = body;
  layout.declaredSize = declaredDataSize(layout.rf64, size, bounds);
  const std::int64_t rest = bounds.fileSize - body;
  // What a recorder leaves when it never came back to write its sizes:
  // a data size of 0, or the placeholder of a program writing to a pipe,
  // where the file goes on after the RIFF chunk that the sizes state.
  // (A stream's length is not known: it is read on to its end.)
  const bool placeholder = !layout.rf64 && size >= kSmallestPlaceholder &&
                           bounds.riffEnd - body <= std::int64_t{size} && rest > std::int64_t{size};
  layout.untilEnd =
      !beforeFormat &&
      ((layout.declaredSize == 0 && bounds.riffEnd <= body && rest > 0) || placeholder);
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
                         layout.format.formatTag == wav::kPcmTag && dataAt == kCanonicalDataAt;
  if (canonical) {
    // Its own 44 bytes: the canonical form of its format chunk, with the
    // two sizes as the file has them.
    layout.kind = WavLayout::Kind::Canonical;
    copyField32(&layout.lead[wav::kRiffSizeAt], layout.header, wav::kRiffSizeAt);
    copyField32(&header[4], layout.header, wav::kDataSizeAt);
  } else {
    layout.kind = WavLayout::Kind::Chunked;
  }
  return layout;
}

// Reads the preamble ("RIFF" or "RF64", size, "WAVE") into layout.lead
// and tells whether it begins a RIFF WAVE file: the problem (with the
// figures that layout keeps of it) that makes it none, or None. fileSize is
// the largest position there is for a stream.
WavLayout::Problem readPreamble(const ReadFileBytes& read, std::int64_t fileSize,
                                WavLayout& layout) {
  std::array<std::uint8_t, kRiffPreambleSize> preamble{};
  const std::int64_t start = read(
      preamble.data(), 0, static_cast<int>(std::min<std::int64_t>(fileSize, kRiffPreambleSize)));
  std::copy(preamble.begin(), preamble.end(), layout.lead.begin());
  if (start == 0) return WavLayout::Problem::Empty;
  layout.rf64 = holdsTag(&preamble[0], "RF64") || holdsTag(&preamble[0], "BW64");
  if (!holdsTag(&preamble[0], "RIFF") && !layout.rf64) {
    layout.size = start;
    return WavLayout::Problem::NotRiff;
  }
  if (start == kRiffPreambleSize && !holdsTag(&preamble[8], "WAVE")) {
    std::copy_n(&preamble[8], layout.tag.size(), layout.tag.begin());
    return WavLayout::Problem::NotWave;
  }
  // No RIFF WAVE file with a format chunk and a data chunk is shorter.
  if (fileSize < wav::kHeaderSize || start < kRiffPreambleSize) {
    layout.size = layout.lengthKnown ? fileSize : start;
    return WavLayout::Problem::TooShort;
  }
  return WavLayout::Problem::None;
}

// Reads into format the body, at body, of a format chunk of size bytes, as
// far as it matters (the 40 bytes of WAVE_FORMAT_EXTENSIBLE) and the file
// holds it. False when the file delivers less than that.
bool readFormatBody(const ReadFileBytes& read, std::int64_t body, std::uint32_t size,
                    std::int64_t fileSize, wav::FormatChunk& format) {
  std::array<std::uint8_t, wav::kExtensibleFormatSize> bytes{};
  const std::int64_t wanted = std::min<std::int64_t>(size, wav::kExtensibleFormatSize);
  const auto held = static_cast<std::size_t>(std::min(wanted, fileSize - body));
  if (read(bytes.data(), body, static_cast<int>(held)) < static_cast<std::int64_t>(held)) {
    return false;
  }
  format = wav::parseFormatChunk(std::span(bytes.data(), held), size);
  return true;
}

// Where the walk stands: the position of the next chunk's header, and that
// header when it was already read on the way there.
struct ChunkCursor {
  std::int64_t at = kRiffPreambleSize;
  ChunkHeader chunk{};
  bool headerHeld = false;
};

// Moves cursor on from a chunk of odd size whose body ends at end, to the
// next header, with or without the pad byte before it (padByteLeftOut),
// which is read here to tell. False when the file ends within it.
bool stepOverPadByte(const ReadFileBytes& read, std::int64_t end, std::int64_t fileSize,
                     ChunkCursor& cursor) {
  // (Every position is compared as a distance from fileSize: one near the
  // largest there is must not overflow.)
  if (end > fileSize - wav::kChunkHeaderSize) {
    cursor.at = end < fileSize ? end + 1 : fileSize;
    return true;
  }
  cursor.at = end + 1;
  ChunkHeader seen{};
  if (read(seen.data(), end, wav::kChunkHeaderSize) < wav::kChunkHeaderSize) return false;
  if (padByteLeftOut(seen)) {
    cursor.at = end;
    cursor.chunk = seen;
    cursor.headerHeld = true;
  } else if (cursor.at <= fileSize - wav::kChunkHeaderSize) {
    std::copy(seen.begin() + 1, seen.end(), cursor.chunk.begin());
    if (read(&cursor.chunk[wav::kChunkHeaderSize - 1], end + wav::kChunkHeaderSize, 1) < 1) {
      return false;
    }
    cursor.headerHeld = true;
  }
  return true;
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
  // The chunk at `at`, whose header is chunk, declares size bytes that run
  // past the end of the file.
  const auto failPastEnd = [&](const ChunkHeader& chunk, std::uint32_t size, std::int64_t at) {
    std::copy_n(chunk.begin(), layout.tag.size(), layout.tag.begin());
    layout.size = size;
    layout.at = at;
    return fail(WavLayout::Problem::ChunkPastEnd);
  };

  if (const auto problem = readPreamble(read, fileSize, layout);
      problem != WavLayout::Problem::None) {
    return fail(problem);
  }
  WalkBounds bounds;
  bounds.fileSize = fileSize;
  // (In 64 bits: a placeholder 0xFFFFFFFF plus 8 must not wrap around.)
  bounds.riffEnd = std::int64_t{wav::kChunkHeaderSize} +
                   static_cast<std::int64_t>(
                       static_cast<std::uint32_t>(readLE32(&layout.lead[wav::kRiffSizeAt])));

  std::int64_t formatAt = -1;
  // A data chunk met before any format chunk, in a file of known length: it
  // is taken when no data chunk follows the format chunk.
  std::int64_t earlyDataAt = -1;
  ChunkHeader earlyData{};
  ChunkCursor cursor;
  // Positions are compared as distances from fileSize, which for a stream
  // is the largest there is: no sum of a position and a size overflows.
  while (cursor.at <= fileSize - wav::kChunkHeaderSize) {
    if (!cursor.headerHeld &&
        read(cursor.chunk.data(), cursor.at, wav::kChunkHeaderSize) < wav::kChunkHeaderSize) {
      break;
    }
    cursor.headerHeld = false;
    const std::int64_t at = cursor.at;
    const ChunkHeader& chunk = cursor.chunk;
    const auto size = static_cast<std::uint32_t>(readLE32(&chunk[4]));
    const std::int64_t body = at + wav::kChunkHeaderSize;
    std::int64_t bodySize = size;

    if (layout.rf64 && at == kRiffPreambleSize && !readDs64(read, chunk, bounds)) {
      return fail(WavLayout::Problem::NoDs64);
    }

    if (holdsTag(chunk.data(), "data")) {
      if (formatAt >= 0) return withDataChunk(layout, at, chunk, formatAt, false, bounds);
      // Before any format chunk the samples are unknown: a file is walked on
      // for one, past a data chunk that it holds whole; a stream cannot come
      // back to the data.
      const std::uint64_t declared = declaredDataSize(layout.rf64, size, bounds);
      if (!layout.lengthKnown || declared > static_cast<std::uint64_t>(fileSize - body)) {
        return fail(WavLayout::Problem::DataBeforeFormat);
      }
      if (earlyDataAt < 0) {
        earlyDataAt = at;
        earlyData = chunk;
      }
      bodySize = static_cast<std::int64_t>(declared);
    }

    if (holdsTag(chunk.data(), "fmt ") && formatAt < 0) {
      // A format chunk too short for its 16 fields, or cut off by the end of
      // the file, describes nothing.
      if (size < wav::kFormatBodySize) {
        layout.size = size;
        return fail(WavLayout::Problem::ShortFormat);
      }
      if (wav::kFormatBodySize > fileSize - body) return failPastEnd(chunk, size, at);
      formatAt = at;
      if (!readFormatBody(read, body, size, fileSize, layout.format)) break;
    }
    if (bodySize > fileSize - body) {
      if (formatAt >= 0 && earlyDataAt >= 0) break;
      return failPastEnd(chunk, size, at);
    }
    const std::int64_t end = body + bodySize;  // where the pad byte belongs, when it is odd
    if ((bodySize & 1) == 0) {
      cursor.at = end;
    } else if (!stepOverPadByte(read, end, fileSize, cursor)) {
      break;
    }
  }
  if (formatAt >= 0 && earlyDataAt >= 0) {
    return withDataChunk(layout, earlyDataAt, earlyData, formatAt, true, bounds);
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
