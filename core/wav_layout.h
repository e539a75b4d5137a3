// What kind of WAV file a file is, found by walking its RIFF chunks.
//
// A RIFF WAVE file is "RIFF", a 32-bit size, "WAVE", then chunks: a 4-byte
// identifier, a 32-bit little-endian size, that many bytes of body and a pad
// byte when the size is odd. Only "fmt " and "data" matter here; whatever
// comes before, between or after them (LIST, JUNK, bext, fact, cue ...) is
// stepped over. The walk is bounded by the end of the file, never by the
// RIFF size, which a stream writer leaves at a placeholder; the data chunk
// is the last thing read, and its declared size may exceed what the file
// holds.
#pragma once

#include <cstdint>
#include <functional>

#include "wav_header.h"

namespace spq {

class WAVFile;

struct WavLayout {
  enum class Kind {
    Canonical,  // the 44-byte header of a 16-bit PCM file, data right after it
    Chunked,    // 16-bit PCM in any other chunk layout, or WAVE_FORMAT_EXTENSIBLE
    NotWav,     // not RIFF/WAVE, or no format or no data chunk
    NotPcm16,   // a WAV file whose samples are not 16-bit integer PCM
  };

  Kind kind = Kind::NotWav;
  // The header to store for the file's audio: for a canonical file its own
  // first 44 bytes; otherwise the canonical header made of the format
  // chunk's first 16 bytes, format tag 1, with sizes still to be set
  // (wav::withDataSize).
  wav::Header header{};
  // The first format chunk, when one was found.
  wav::FormatChunk format;
  std::int64_t dataOffset = 0;     // absolute position of the first audio byte
  std::uint32_t declaredSize = 0;  // the data chunk's size field, in bytes
  std::int64_t heldSize = 0;       // bytes of it that the file holds: at most declaredSize

  bool accepted() const noexcept { return kind == Kind::Canonical || kind == Kind::Chunked; }
  // 16-bit samples the data chunk declares, and those the file holds of them
  // (an odd last byte left out of both).
  std::int64_t declaredSamples() const noexcept { return declaredSize / 2; }
  std::int64_t heldSamples() const noexcept { return heldSize / 2; }
  bool complete() const noexcept { return heldSamples() == declaredSamples(); }
};

// Delivers count bytes of the file from the absolute offset into dest and
// returns whether the file held them all (the rest read as zeros). The walk
// asks only for bytes that lie within the file's size, when it has one.
using ReadFileBytes = std::function<bool(std::uint8_t* dest, std::int64_t offset, int count)>;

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
