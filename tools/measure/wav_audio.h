// The meter's one way of reading a WAV file's audio: its format (channels,
// sample rate) and its 16-bit samples. Everything in spqmeasure that looks at
// a WAV file's samples goes through this class, so the meter always reads
// audio the way spqpack does.
#pragma once

#include <cstdint>
#include <string>

#include "wav/wav_file.h"
#include "wav/wav_layout.h"

namespace spq {

class WavAudio {
 public:
  // Values read per call of WAVFile::readSamples.
  static constexpr std::int16_t kChunk = 8192;

  // Opens name and reads its header. Throws FileError (Open) carrying name when
  // it cannot be opened, std::bad_alloc when memory runs out.
  explicit WavAudio(const std::string& name);

  // What the file was found to be: spqpack packs only Canonical and Chunked.
  WavLayout::Kind kind() const noexcept { return kind_; }

  // The channel count and sample rate that the format chunk states; 0 for a
  // file that spqpack refuses (no WAV file, or not 16-bit PCM).
  int channels() const noexcept { return channels_; }
  std::uint32_t sampleRate() const noexcept { return sampleRate_; }

  // 16-bit values of audio, all channels together, that the data chunk
  // holds (at most what it declares); 0 for a file that spqpack refuses.
  std::int64_t sampleCount() const noexcept { return sampleCount_; }

  // Reads count values from value number first on into dest. Values past
  // sampleCount(), and those the file lacks, read as zeros.
  void read(std::int64_t first, int count, std::int16_t* dest);

  // True when the file holds less audio than its data chunk declares; then
  // declaredBytes() and heldBytes() say how much (as spqpack's warning does).
  bool holdsLess() const noexcept { return short_; }
  std::uint64_t declaredBytes() const noexcept { return declaredBytes_; }
  std::int64_t heldBytes() const noexcept { return heldBytes_; }
  // True once a read has met the end of the file before sampleCount(): the
  // file was cut while it was read.
  bool endedEarly() const noexcept { return file_.truncated(); }

 private:
  WAVFile file_;
  WavLayout::Kind kind_ = WavLayout::Kind::NotWav;
  int channels_ = 0;
  std::uint32_t sampleRate_ = 0;
  std::int64_t sampleCount_ = 0;
  std::uint64_t declaredBytes_ = 0;
  std::int64_t heldBytes_ = 0;
  bool short_ = false;
};

}  // namespace spq
