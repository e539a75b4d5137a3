/*
 * Finds how many bytes data takes once compressed, by running the encoders in memory and counting
 * what they put out. The zstd size comes from one call into a buffer of worst-case size; the other
 * encoders stream, and their output is dropped once counted. Guards own the xz, gzip and FLAC
 * encoder states, so an exception frees them too. The last two functions fetch a file's bytes and
 * undo the coded form, so that a coded file can be measured as its packed file.
 */
#include "compressed_sizes.h"

#include <FLAC/stream_encoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <new>

#include "coded_decoder.h"
#include "coded_encoder.h"
#include "coded_format.h"
#include "file_error.h"
#include "input_file.h"
#include "memory_stream.h"
#include "wav_audio.h"

namespace spq {

namespace {

constexpr int kZstdLevel = 19;
constexpr std::uint32_t kXzPreset = 9;
constexpr int kGzipLevel = 9;
constexpr int kGzipWindowBits = 15 + 16;  // the largest window, in a gzip wrapper
constexpr int kGzipMemLevel = 8;          // zlib's default
constexpr unsigned kFlacLevel = 5;

// Compressed output is counted, then dropped, a piece at a time.
constexpr std::size_t kOutputPiece = 1 << 20;
// zlib counts its input in unsigned int.
constexpr std::size_t kZlibInputPiece = 1u << 30;

// Frames handed to the FLAC encoder per call.
constexpr int kFlacFrames = 4096;

}  // namespace

CompressedSizes& CompressedSizes::operator+=(const CompressedSizes& other) noexcept {
  zstd += other.zstd;
  xz += other.xz;
  gzip += other.gzip;
  return *this;
}

std::int64_t zstdSize(std::span<const std::uint8_t> bytes) {
  // With room for ZSTD_compressBound bytes the call cannot fail for want of output space, even
  // where the data does not shrink.
  std::vector<std::uint8_t> out(ZSTD_compressBound(bytes.size()));
  const std::size_t size =
      ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), kZstdLevel);
  if (ZSTD_isError(size)) {
    // Lack of memory comes back as an error code like any other, and is told apart so that callers
    // get std::bad_alloc for it.
    if (ZSTD_getErrorCode(size) == ZSTD_error_memory_allocation) throw std::bad_alloc();
    throw CompressionError(std::string("zstd: ") + ZSTD_getErrorName(size));
  }
  return static_cast<std::int64_t>(size);
}

std::int64_t xzSize(std::span<const std::uint8_t> bytes) {
  lzma_stream stream = LZMA_STREAM_INIT;
  const auto end = [](lzma_stream* s) { lzma_end(s); };
  // Set before the encoder starts, since lzma_end accepts a stream that is merely initialised; a
  // failed start is cleaned up as well.
  std::unique_ptr<lzma_stream, decltype(end)> guard(&stream, end);
  const lzma_ret started = lzma_easy_encoder(&stream, kXzPreset, LZMA_CHECK_CRC64);
  if (started == LZMA_MEM_ERROR) throw std::bad_alloc();
  if (started != LZMA_OK) throw CompressionError("xz: the encoder cannot start");

  std::vector<std::uint8_t> out(kOutputPiece);
  stream.next_in = bytes.data();
  stream.avail_in = bytes.size();
  std::int64_t size = 0;
  for (;;) {
    stream.next_out = out.data();
    stream.avail_out = out.size();
    // The whole input is given at once, so LZMA_FINISH is right from the first call. LZMA_OK then
    // means that there is more output to come, and the next round reuses the buffer: 2.5 MiB of
    // output may be counted as 1, 1 and 0.5 MiB.
    const lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
    size += static_cast<std::int64_t>(out.size() - stream.avail_out);
    if (ret == LZMA_STREAM_END) return size;
    if (ret == LZMA_MEM_ERROR) throw std::bad_alloc();
    if (ret != LZMA_OK) throw CompressionError("xz: the encoder failed");
  }
}

std::int64_t gzipSize(std::span<const std::uint8_t> bytes) {
  z_stream stream{};
  const int started = deflateInit2(&stream, kGzipLevel, Z_DEFLATED, kGzipWindowBits, kGzipMemLevel,
                                   Z_DEFAULT_STRATEGY);
  if (started == Z_MEM_ERROR) throw std::bad_alloc();
  if (started != Z_OK) throw CompressionError("gzip: the encoder cannot start");
  const auto end = [](z_stream* s) { deflateEnd(s); };
  std::unique_ptr<z_stream, decltype(end)> guard(&stream, end);

  std::vector<std::uint8_t> out(kOutputPiece);
  std::size_t given = 0;
  std::int64_t size = 0;
  for (;;) {
    // The next piece is given only when zlib has used up the last one, or unread input would be
    // skipped. An input of 2.5 GiB goes in as 1, 1 and 0.5 GiB. Once the last piece is given, each
    // call passes Z_FINISH, as zlib requires; an empty input does so from the start and still
    // yields a gzip header and trailer.
    if (stream.avail_in == 0 && given < bytes.size()) {
      const std::size_t piece = std::min(kZlibInputPiece, bytes.size() - given);
      // zlib does not write through next_in; its type lacks the const.
      stream.next_in = const_cast<Bytef*>(bytes.data() + given);
      stream.avail_in = static_cast<uInt>(piece);
      given += piece;
    }
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int ret = deflate(&stream, given == bytes.size() ? Z_FINISH : Z_NO_FLUSH);
    size += static_cast<std::int64_t>(out.size() - stream.avail_out);
    if (ret == Z_STREAM_END) return size;
    // Z_BUF_ERROR is not fatal: it says that the call ran out of room or input, and the next round
    // supplies an empty buffer.
    if (ret != Z_OK && ret != Z_BUF_ERROR) throw CompressionError("gzip: the encoder failed");
  }
}

std::int64_t codedSize(std::span<const std::uint8_t> packed) {
  class CountingSink : public coded::ByteSink {
   public:
    void write(std::span<const std::uint8_t> bytes) override {
      count += static_cast<std::int64_t>(bytes.size());
    }
    std::int64_t count = 0;
  };
  CountingSink sink;
  coded::CodedEncoder encoder(sink);
  encoder.write(packed);
  // Must come before count is read, so that whatever the encoder writes on finishing is included.
  encoder.finish();
  return sink.count;
}

CompressedSizes compressedSizes(std::span<const std::uint8_t> bytes) {
  return {zstdSize(bytes), xzSize(bytes), gzipSize(bytes)};
}

namespace {

// The write callback's tally of the stream's bytes.
FLAC__StreamEncoderWriteStatus countFlacBytes(const FLAC__StreamEncoder*, const FLAC__byte[],
                                              std::size_t bytes, std::uint32_t, std::uint32_t,
                                              void* size) {
  *static_cast<std::int64_t*>(size) += static_cast<std::int64_t>(bytes);
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

}  // namespace

std::optional<std::int64_t> flacSize(WavAudio& audio) {
  const int channels = audio.channels();
  // Turning away zero channels here also keeps the frame count below from dividing by zero.
  if (channels < 1 || channels > kFlacMaxChannels) return std::nullopt;
  if (!FLAC__format_sample_rate_is_valid(audio.sampleRate())) return std::nullopt;

  const auto remove = [](FLAC__StreamEncoder* e) { FLAC__stream_encoder_delete(e); };
  std::unique_ptr<FLAC__StreamEncoder, decltype(remove)> encoder(FLAC__stream_encoder_new(),
                                                                 remove);
  if (!encoder) throw std::bad_alloc();
  // Rounded up to whole frames: 5 values in 2 channels make (5 + 1) / 2 = 3 frames, the last
  // completed with a zero.
  const std::int64_t frames = (audio.sampleCount() + channels - 1) / channels;
  FLAC__StreamEncoder* e = encoder.get();
  FLAC__stream_encoder_set_channels(e, static_cast<std::uint32_t>(channels));
  FLAC__stream_encoder_set_bits_per_sample(e, 16);
  FLAC__stream_encoder_set_sample_rate(e, audio.sampleRate());
  FLAC__stream_encoder_set_compression_level(e, kFlacLevel);
  FLAC__stream_encoder_set_total_samples_estimate(e, static_cast<FLAC__uint64>(frames));

  std::int64_t size = 0;
  // The address of size reaches countFlacBytes as its client data. Without a seek callback the
  // encoder does not go back to rewrite STREAMINFO, so no byte is counted twice.
  const FLAC__StreamEncoderInitStatus init =
      FLAC__stream_encoder_init_stream(e, countFlacBytes, nullptr, nullptr, nullptr, &size);
  if (init == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR &&
      FLAC__stream_encoder_get_state(e) == FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR) {
    throw std::bad_alloc();
  }
  if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK) return std::nullopt;

  std::vector<std::int16_t> values(static_cast<std::size_t>(kFlacFrames) * channels);
  std::vector<FLAC__int32> wide(values.size());
  for (std::int64_t frame = 0; frame < frames; frame += kFlacFrames) {
    const auto count = static_cast<int>(std::min<std::int64_t>(kFlacFrames, frames - frame));
    const int n = count * channels;
    audio.read(frame * channels, n, values.data());
    // libFLAC takes 32-bit values whatever the bits per sample, so the 16-bit ones are widened
    // first.
    std::copy_n(values.begin(), n, wide.begin());
    if (!FLAC__stream_encoder_process_interleaved(e, wide.data(),
                                                  static_cast<std::uint32_t>(count))) {
      if (FLAC__stream_encoder_get_state(e) == FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR) {
        throw std::bad_alloc();
      }
      throw CompressionError("flac: the encoder failed");
    }
  }
  // Finishing encodes the samples still buffered for the last FLAC block, so size is complete only
  // after it.
  if (!FLAC__stream_encoder_finish(e)) throw CompressionError("flac: the encoder failed");
  return size;
}

std::vector<std::uint8_t> readWholeFile(const std::string& name) {
  InputFile in(name);
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 1 << 16> piece{};
  for (;;) {
    // The bytes gathered so far give the next offset, so short reads leave no gap, and the file's
    // size need not be known beforehand.
    const std::size_t n =
        in.readAt(static_cast<std::int64_t>(bytes.size()), piece.data(), piece.size());
    if (n == 0) break;
    bytes.insert(bytes.end(), piece.data(), piece.data() + n);
  }
  return bytes;
}

std::vector<std::uint8_t> packedFileBytes(std::vector<std::uint8_t> bytes) {
  // The length is tested first, so that hasCodedMagic gets at least as many bytes as the magic
  // has.
  if (bytes.size() < coded::kMagic.size() || !coded::hasCodedMagic(bytes)) return bytes;
  coded::MemorySource source(bytes);
  coded::CodedDecoder decoder(source);
  std::vector<std::uint8_t> packed;
  std::array<std::uint8_t, 1 << 16> piece{};
  while (const std::size_t n = decoder.read(piece)) {
    packed.insert(packed.end(), piece.data(), piece.data() + n);
  }
  return packed;
}

}  // namespace spq
