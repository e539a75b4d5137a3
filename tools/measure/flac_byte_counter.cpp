/*
 * Drives one libFLAC encoder and counts the bytes it passes to a callback. The constructor sets
 * the format and starts the stream; if usable() is then true, add() is called for each piece in
 * order and finish() once at the end. The count lives in bytes_, which the callback raises through
 * a pointer.
 */
#include "flac_byte_counter.h"

#include <FLAC/stream_encoder.h>

#include <new>

#include "compressed_sizes.h"

namespace spq {

namespace {

FLAC__StreamEncoderWriteStatus countBytes(const FLAC__StreamEncoder*, const FLAC__byte[],
                                          std::size_t bytes, std::uint32_t, std::uint32_t,
                                          void* count) {
  *static_cast<std::int64_t*>(count) += static_cast<std::int64_t>(bytes);
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// Reads the encoder's state, so it must be called before anything else changes that state.
[[noreturn]] void throwEncoderFailure(FLAC__StreamEncoder* encoder) {
  if (FLAC__stream_encoder_get_state(encoder) == FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR) {
    throw std::bad_alloc();
  }
  throw CompressionError("flac: the encoder failed");
}

}  // namespace

void FlacByteCounter::EncoderDeleter::operator()(FLAC__StreamEncoder* encoder) const noexcept {
  FLAC__stream_encoder_delete(encoder);
}

FlacByteCounter::FlacByteCounter(int channels, std::uint32_t sampleRate, unsigned level,
                                 std::int64_t frames)
    : encoder_(FLAC__stream_encoder_new()), channels_(channels) {
  if (!encoder_) throw std::bad_alloc();
  // Returning early leaves usable_ false, with the encoder allocated but not started.
  if (channels < 1 || channels > kFlacMaxChannels) return;
  if (!FLAC__format_sample_rate_is_valid(sampleRate)) return;
  FLAC__StreamEncoder* e = encoder_.get();
  FLAC__stream_encoder_set_channels(e, static_cast<std::uint32_t>(channels));
  FLAC__stream_encoder_set_bits_per_sample(e, 16);
  FLAC__stream_encoder_set_sample_rate(e, sampleRate);
  FLAC__stream_encoder_set_compression_level(e, level);
  FLAC__stream_encoder_set_total_samples_estimate(e, static_cast<FLAC__uint64>(frames));
  const FLAC__StreamEncoderInitStatus init =
      FLAC__stream_encoder_init_stream(e, countBytes, nullptr, nullptr, nullptr, &bytes_);
  // An encoder error throws; the other unsuccessful statuses only leave usable_ false.
  if (init == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR) throwEncoderFailure(e);
  usable_ = init == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
}

FlacByteCounter::~FlacByteCounter() = default;

void FlacByteCounter::add(const std::int16_t* values, int frames) {
  // Widens the values to 32 bits for libFLAC; the vector's memory is reused between calls. The
  // length passed below counts frames, not values.
  wide_.assign(values, values + static_cast<std::size_t>(frames) * channels_);
  if (!FLAC__stream_encoder_process_interleaved(encoder_.get(), wide_.data(),
                                                static_cast<std::uint32_t>(frames))) {
    throwEncoderFailure(encoder_.get());
  }
}

std::int64_t FlacByteCounter::finish() {
  // The last samples are encoded here, so bytes_ is read only afterwards.
  if (!FLAC__stream_encoder_finish(encoder_.get())) throwEncoderFailure(encoder_.get());
  return bytes_;
}

}  // namespace spq
