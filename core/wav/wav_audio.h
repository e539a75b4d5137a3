// The programs' one way of reading a WAV file's audio: the file opened, its
// chunks walked (wav_layout.h), then its 16-bit samples counted from the data
// chunk's first byte, wherever the walk found it. spqpack, its step search
// and the meter all read audio through this class, so they read the same
// samples of the same file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "wav/wav_file.h"
#include "wav/wav_layout.h"

namespace spq {

class WavAudio {
 public:
  // Values read at most per call of readSamples by default (read takes any
  // count, in pieces of the chunk given on opening, at least 1).
  static constexpr std::int16_t kChunk = 8192;

  // Picks the constructor that opens the file without walking its chunks:
  // for a caller that has something to settle between opening the file and
  // reading past its first 44 bytes (spqpack: that the output would not
  // replace it). walk() then comes before any other read.
  struct OpenOnly {};
  static constexpr OpenOnly kOpenOnly{};

  // Opens name, reads its header and walks its chunks. Throws FileError
  // (Open) carrying name when it cannot be opened, FileError (Read) when it
  // cannot be read, std::bad_alloc when memory runs out.
  explicit WavAudio(const std::string& name, std::int16_t chunk = kChunk);
  WavAudio(const std::string& name, std::int16_t chunk, OpenOnly);

  // Walks the chunks once (later calls return what the first found) and
  // takes the samples to start at the data chunk's first byte. Throws
  // FileError (Read) when the file cannot be read.
  const WavLayout& walk();
  // What the walk found; before it, a file of Kind::NotWav.
  const WavLayout& layout() const noexcept { return layout_; }

  // What the file was found to be: spqpack packs only Canonical and Chunked.
  WavLayout::Kind kind() const noexcept { return layout_.kind; }

  // The channel count and sample rate that the format chunk states; 0 for a
  // file that spqpack refuses (no WAV file, or not 16-bit PCM).
  int channels() const noexcept;
  std::uint32_t sampleRate() const noexcept;

  // 16-bit values of audio, all channels together, that the data chunk
  // holds (at most what it declares); 0 for a file that spqpack refuses.
  std::int64_t sampleCount() const noexcept;

  // Reads min(count, the chunk given on opening) values from value number
  // first of the data on into dest; returns how many the file delivered (the rest
  // read as zeros). Reads past sampleCount() as far as the file goes: a
  // stream may hold less, or more, than its header says.
  int readSamples(std::int64_t first, int count, std::int16_t* dest) {
    return file_.readSamples(first, count, dest);
  }

  // Reads count values from value number first on into dest. Values past
  // sampleCount(), and those the file lacks, read as zeros.
  void read(std::int64_t first, int count, std::int16_t* dest);

  // True when the file holds less audio than its data chunk declares; then
  // declaredBytes() and heldBytes() say how much (as spqpack's warning does).
  // A recording whose header was never finalised, or a stream saved past
  // its placeholder size, holds all its audio to the end: nothing is missing.
  bool holdsLess() const noexcept {
    return layout_.accepted() && !layout_.complete() && !layout_.untilEnd;
  }
  std::uint64_t declaredBytes() const noexcept;
  std::int64_t heldBytes() const noexcept;
  // True once a read has met the end of the file before what was asked for:
  // the file was cut while it was read.
  bool endedEarly() const noexcept { return file_.truncated(); }

  // Length of the file in bytes, as found when it was opened; -1 when it has
  // none (a pipe, a device).
  std::int64_t fileSize() const noexcept { return file_.fileSize(); }
  // What the system tells of the open file now (InputFile::status).
  struct stat status() const {
    return file_.status();
  }

  // Reads the file afresh, as a new reader of it would (FileReader::readAgain):
  // each pass over a file that can be read again sees it as it is then.
  void readAgain() noexcept { file_.readAgain(); }

  // True when reading the next count samples would wait for a stream to
  // deliver more.
  bool wouldWait(int count) const noexcept { return file_.wouldWait(count); }

 private:
  WAVFile file_;
  WavLayout layout_;
  bool walked_ = false;
};

}  // namespace spq
