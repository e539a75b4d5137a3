// What kind of WAV file a file is, found by walking its RIFF chunks.
//
// A RIFF WAVE file is "RIFF", a 32-bit size, "WAVE", then chunks: a 4-byte
// identifier, a 32-bit little-endian size, that many bytes of body and a pad
// byte when the size is odd (which some writers leave out: the next chunk's
// identifier is then found one byte early). Only "fmt " and "data" matter
// here; whatever comes before, between or after them (LIST, JUNK, bext,
// fact, cue ...) is stepped over. The walk is bounded by the end of the
// file, never by the RIFF size, which a stream writer leaves at a
// placeholder; the data chunk after the format chunk is the last thing
// read, and its declared size may exceed what the file holds. A data chunk
// before the format chunk is stepped over in a file and taken when no data
// chunk follows the format chunk.
//
// An RF64 file is read the same way: "RF64", 0xFFFFFFFF, "WAVE", then a
// "ds64" chunk whose 64-bit sizes stand for those fields that hold
// 0xFFFFFFFF, the data chunk's among them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "codec/wav_header.h"

namespace spq {

class WAVFile;

struct WavLayout {
  enum class Kind {
    Canonical,  // the 44-byte header of a 16-bit PCM file, data right after it
    Chunked,    // 16-bit PCM in any other chunk layout, WAVE_FORMAT_EXTENSIBLE or RF64
    NotWav,     // not RIFF/WAVE, or no format or no data chunk
    NotPcm16,   // a WAV file whose samples are not 16-bit integer PCM
  };

  // Why a file is no WAV file (Kind::NotWav).
  enum class Problem {
    None,
    Empty,             // no byte at all
    NotRiff,           // lead: its first bytes, not "RIFF" (nor "RF64")
    NotWave,           // tag: the RIFF form type, not "WAVE"
    TooShort,          // size: the bytes it holds, fewer than a header's 44
    NoDs64,            // an RF64 file whose first chunk is not "ds64"
    ShortFormat,       // size: what the "fmt " chunk declares, fewer than 16
    DataBeforeFormat,  // a "data" chunk before any "fmt " chunk, in a stream or to the end
    ChunkPastEnd,      // tag, size, at: a chunk that runs past the end of the file
    NoFormat,          // the chunks end with no "fmt " chunk
    NoData,            // the chunks end with a "fmt " chunk but no "data" chunk
  };

  Kind kind = Kind::NotWav;
  Problem problem = Problem::None;
  // The file's first 12 bytes, of which it holds size when NotRiff.
  std::array<std::uint8_t, 12> lead{};
  // A chunk identifier (NotWave: the form type).
  std::array<std::uint8_t, 4> tag{};
  std::int64_t size = 0;
  std::int64_t at = 0;

  // The header to store for the file's audio: for a canonical file its own
  // first 44 bytes; otherwise the canonical header made of the format
  // chunk's first 16 bytes, format tag 1, with sizes still to be set
  // (wav::withDataSize).
  wav::Header header{};
  // The first format chunk, when one was found.
  wav::FormatChunk format;
  bool rf64 = false;               // "RF64" with its sizes in a ds64 chunk
  std::int64_t dataOffset = 0;     // absolute position of the first audio byte
  std::uint64_t declaredSize = 0;  // the data chunk's size (an RF64 file's ds64 size), in bytes
  // Bytes of it that the file holds: at most declaredSize, or for a crashed
  // recording (untilEnd) all bytes to the end of the file. A stream's are
  // taken to be as many as declared (or without end), as its length is not
  // known.
  std::int64_t heldSize = 0;
  // A recording whose header was never finalised: its data chunk declares 0
  // bytes within a RIFF size that ends at or before the data, and bytes
  // follow it; or a file that goes on past the placeholder data size of a
  // program writing to a pipe, beyond the RIFF chunk that its sizes state.
  // Its audio is all whole frames to the end of the file.
  bool untilEnd = false;
  bool lengthKnown = true;  // false for a stream

  bool accepted() const noexcept { return kind == Kind::Canonical || kind == Kind::Chunked; }
  // 16-bit samples the data chunk declares, and those the file holds of them
  // (an odd last byte left out of both; a crashed recording's partial last
  // frame too).
  std::int64_t declaredSamples() const noexcept {
    return static_cast<std::int64_t>(declaredSize / 2);
  }
  std::int64_t heldSamples() const noexcept;
  // The samples that a header written before the end is reached states: a
  // stream read on past its placeholder size keeps that size until its end
  // is known.
  std::int64_t statedSamples() const noexcept {
    return untilEnd && !lengthKnown && declaredSize != 0 ? declaredSamples() : heldSamples();
  }
  bool complete() const noexcept { return heldSamples() == declaredSamples(); }
};

// Delivers count bytes of the file from the absolute offset into dest and
// returns how many the file held (the rest read as zeros). The walk asks
// only for bytes that lie within the file's size, when it has one.
using ReadFileBytes =
    std::function<std::int64_t(std::uint8_t* dest, std::int64_t offset, int count)>;

// Walks the chunks of a file of fileSize bytes, read through read. The
// pieces are read in increasing order of position, each at most once. A
// fileSize below 0 stands for a stream of unknown length: then the data
// chunk is taken to hold all it declares, and a stream that ends before its
// data chunk begins is no WAV file, as a file that does.
WavLayout walkWavLayout(const ReadFileBytes& read, std::int64_t fileSize);

// The same, on a file open in reader: its first 44 bytes are those that the
// reader captured on opening, the rest comes through readBytes, bounded by
// the file's size. A canonical file is thus examined without any further
// read, and a stream without going back.
WavLayout readWavLayout(WAVFile& reader);

}  // namespace spq
