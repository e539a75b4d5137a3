// The size of a FLAC stream that libFLAC makes of 16-bit audio handed to it
// a piece at a time: the stream is counted as it is written and dropped, so
// a file of any length is measured in a few megabytes.
#pragma once

#include <FLAC/stream_encoder.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace spq {

class FlacByteCounter {
 public:
  // An encoder at level (0 to 8, as the flac program's -0 to -8) for
  // channels interleaved at sampleRate, told to expect frames frames (the
  // STREAMINFO block and the frames are counted; no other metadata). Throws
  // std::bad_alloc when memory runs out.
  FlacByteCounter(int channels, std::uint32_t sampleRate, unsigned level, std::int64_t frames);
  ~FlacByteCounter();
  FlacByteCounter(const FlacByteCounter&) = delete;
  FlacByteCounter& operator=(const FlacByteCounter&) = delete;

  // False when FLAC cannot hold the format (no channel or more than 8, a
  // sample rate that FLAC refuses): nothing may be added then.
  bool usable() const noexcept { return usable_; }

  // Encodes frames frames of interleaved values. Throws std::bad_alloc when
  // memory runs out, CompressionError when the encoder fails otherwise.
  void add(const std::int16_t* values, int frames);

  // Ends the stream; its size in bytes. Throws as add().
  std::int64_t finish();

 private:
  struct EncoderDeleter {
    void operator()(FLAC__StreamEncoder* encoder) const noexcept;
  };

  std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder_;
  int channels_ = 0;
  bool usable_ = false;
  // Written by libFLAC's callback, which holds its address: the counter
  // cannot move.
  std::int64_t bytes_ = 0;
  std::vector<std::int32_t> wide_;  // the values as libFLAC takes them
};

}  // namespace spq
