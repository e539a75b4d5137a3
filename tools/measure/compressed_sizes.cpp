/*
 * Measures how many bytes zstd, xz, gzip, the coded form and FLAC make of some data, without
 * storing the result in a file. The first four are used through StreamSize: write() takes the
 * pieces in order, finish() is called once, and size() is the whole figure only after that. The
 * zstd, xz and gzip loops empty their encoder into a reused buffer and add up what arrived in it.
 * flacSize() instead reads its samples from a WavAudio itself and tallies them in libFLAC's write
 * callback.
 */
#include "compressed_sizes.h"

#include <FLAC/stream_encoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "spqz/coded_encoder.h"
#include "wav_audio.h"

namespace spq {

namespace {

constexpr int kZstdLevel = 19;
// zstd chooses its parameters by the content size when it knows it, and
// for a file the command-line tool tells it. Up to this many bytes are held
// before the frame starts, so that a sequence that ends within them, read
// from a file or a stream, is compressed at once with its size known, as
// one buffer; this is also the window of level 19, beyond which the
// parameters no longer depend on the size.
constexpr std::size_t kZstdHeldBytes = 8 << 20;
constexpr std::uint32_t kXzPreset = 9;
constexpr int kGzipLevel = 9;
constexpr int kGzipWindowBits = 15 + 16;  // the largest window, in a gzip wrapper
constexpr int kGzipMemLevel = 8;          // zlib's default
constexpr unsigned kFlacLevel = 5;

// Compressed output is counted, then dropped, a piece at a time.
constexpr std::size_t kOutputPiece = 1 << 16;
// zlib counts its input in unsigned int.
constexpr std::size_t kZlibInputPiece = 1u << 30;

// Frames handed to the FLAC encoder per call.
constexpr int kFlacFrames = 4096;

// Works in one of two modes: short input stays in held_ until finish(), while longer input is
// streamed. For pieces of 5 MiB and 4 MiB, the first is held; the second would make 9 MiB, so the
// held 5 MiB are compressed first and the 4 MiB follow directly.
class ZstdStream : public StreamSize {
 public:
  ZstdStream() : context_(ZSTD_createCCtx()), out_(kOutputPiece) {
    if (!context_) throw std::bad_alloc();
    check(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_compressionLevel, kZstdLevel));
  }

  void write(std::span<const std::uint8_t> bytes) override {
    // Exactly 8 MiB is still held. started_ has to be tested too: held_ is empty once streaming
    // begins, so a small later piece would otherwise be held and never compressed.
    if (!started_ && held_.size() + bytes.size() <= kZstdHeldBytes) {
      held_.insert(held_.end(), bytes.begin(), bytes.end());
      return;
    }
    if (!started_) {
      started_ = true;  // the size is not known: the frame does not state it
      compress(held_, ZSTD_e_continue);
      // Swapping with an empty vector gives the memory back; clear() would keep the capacity for
      // the rest of the stream.
      std::vector<std::uint8_t>().swap(held_);
    }
    compress(bytes, ZSTD_e_continue);
  }

  void finish() override {
    if (started_) {
      compress({}, ZSTD_e_end);
      return;
    }
    // All of it was held: compressed at once, as zstd compresses a file
    // of that size (a stream compresses in other steps, a few bytes apart).
    std::vector<std::uint8_t> out(ZSTD_compressBound(held_.size()));
    // ZSTD_compressBound() is the worst case for this length, so the output cannot run out of
    // room. The size is assigned, not added, as nothing was counted while the bytes were held. If
    // nothing was written, the empty frame still counts.
    size_ = static_cast<std::int64_t>(
        check(ZSTD_compress2(context_.get(), out.data(), out.size(), held_.data(), held_.size())));
    std::vector<std::uint8_t>().swap(held_);
  }

 private:
  // Passes a good result through, so a call can be wrapped where its value is used. Lack of memory
  // is told apart because callers expect std::bad_alloc for it.
  static std::size_t check(std::size_t result) {
    if (ZSTD_isError(result)) {
      if (ZSTD_getErrorCode(result) == ZSTD_error_memory_allocation) throw std::bad_alloc();
      throw CompressionError(std::string("zstd: ") + ZSTD_getErrorName(result));
    }
    return result;
  }

  // Compresses bytes; with ZSTD_e_end, also everything still buffered.
  void compress(std::span<const std::uint8_t> bytes, ZSTD_EndDirective directive) {
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    for (;;) {
      ZSTD_outBuffer out{out_.data(), out_.size(), 0};
      const std::size_t left = check(ZSTD_compressStream2(context_.get(), &out, &in, directive));
      size_ += static_cast<std::int64_t>(out.pos);
      // When continuing, the call is done once the input is taken; output that zstd still buffers
      // is counted in a later call. When ending, only 0 left means that the frame is complete and
      // flushed.
      if (directive == ZSTD_e_end ? left == 0 : in.pos == in.size) return;
    }
  }

  struct Free {
    void operator()(ZSTD_CCtx* context) const noexcept { ZSTD_freeCCtx(context); }
  };
  std::unique_ptr<ZSTD_CCtx, Free> context_;
  std::vector<std::uint8_t> out_;
  std::vector<std::uint8_t> held_;
  bool started_ = false;
};

// The object owns what liblzma allocates behind stream_, and the destructor frees it. A copy would
// free the same memory twice, hence the deleted copy operations.
class XzStream : public StreamSize {
 public:
  XzStream() : out_(kOutputPiece) {
    const lzma_ret started = lzma_easy_encoder(&stream_, kXzPreset, LZMA_CHECK_CRC64);
    if (started == LZMA_MEM_ERROR) throw std::bad_alloc();
    if (started != LZMA_OK) throw CompressionError("xz: the encoder cannot start");
  }
  ~XzStream() override { lzma_end(&stream_); }
  XzStream(const XzStream&) = delete;
  XzStream& operator=(const XzStream&) = delete;

  void write(std::span<const std::uint8_t> bytes) override { code(bytes, LZMA_RUN); }
  void finish() override { code({}, LZMA_FINISH); }

 private:
  // Feeds one piece and makes room for output before each lzma_code() call. LZMA_RUN ends when the
  // piece is taken, LZMA_FINISH only at LZMA_STREAM_END.
  void code(std::span<const std::uint8_t> bytes, lzma_action action) {
    stream_.next_in = bytes.data();
    stream_.avail_in = bytes.size();
    for (;;) {
      stream_.next_out = out_.data();
      stream_.avail_out = out_.size();
      const lzma_ret ret = lzma_code(&stream_, action);
      // Counted before ret is looked at, since the call that returns LZMA_STREAM_END can also
      // deliver the last bytes.
      size_ += static_cast<std::int64_t>(out_.size() - stream_.avail_out);
      if (ret == LZMA_STREAM_END) return;
      if (ret == LZMA_MEM_ERROR) throw std::bad_alloc();
      if (ret != LZMA_OK) throw CompressionError("xz: the encoder failed");
      if (action == LZMA_RUN && stream_.avail_in == 0) return;
    }
  }

  lzma_stream stream_ = LZMA_STREAM_INIT;
  std::vector<std::uint8_t> out_;
};

// Not copyable: zlib's internal state belongs to this one z_stream and refers back to it.
class GzipStream : public StreamSize {
 public:
  GzipStream() : out_(kOutputPiece) {
    const int started = deflateInit2(&stream_, kGzipLevel, Z_DEFLATED, kGzipWindowBits,
                                     kGzipMemLevel, Z_DEFAULT_STRATEGY);
    if (started == Z_MEM_ERROR) throw std::bad_alloc();
    if (started != Z_OK) throw CompressionError("gzip: the encoder cannot start");
  }
  ~GzipStream() override { deflateEnd(&stream_); }
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  void write(std::span<const std::uint8_t> bytes) override {
    // Splitting keeps each length within zlib's unsigned int: 2.5 GiB goes in as 1 GiB, 1 GiB and
    // 0.5 GiB. An empty span makes no deflate() call.
    while (!bytes.empty()) {
      const std::size_t piece = std::min(kZlibInputPiece, bytes.size());
      deflateSome(bytes.first(piece), Z_NO_FLUSH);
      bytes = bytes.subspan(piece);
    }
  }
  void finish() override { deflateSome({}, Z_FINISH); }

 private:
  void deflateSome(std::span<const std::uint8_t> bytes, int flush) {
    // zlib does not write through next_in; its type lacks the const.
    stream_.next_in = const_cast<Bytef*>(bytes.data());
    stream_.avail_in = static_cast<uInt>(bytes.size());
    // With 150,000 bytes left to deliver at Z_FINISH, the rounds count 65,536, 65,536 and 18,928
    // bytes, and the last returns Z_STREAM_END.
    for (;;) {
      stream_.next_out = out_.data();
      stream_.avail_out = static_cast<uInt>(out_.size());
      const int ret = deflate(&stream_, flush);
      size_ += static_cast<std::int64_t>(out_.size() - stream_.avail_out);
      if (ret == Z_STREAM_END) return;
      // Z_BUF_ERROR only says that no progress was possible. It can come up when the round before
      // took all input and filled the buffer exactly.
      if (ret != Z_OK && ret != Z_BUF_ERROR) throw CompressionError("gzip: the encoder failed");
      // A full output buffer may mean that more is waiting, so another round is made even when the
      // input is used up.
      if (flush == Z_NO_FLUSH && stream_.avail_in == 0 && stream_.avail_out != 0) return;
    }
  }

  z_stream stream_{};
  std::vector<std::uint8_t> out_;
};

class CodedStream : public StreamSize {
 public:
  CodedStream() : encoder_(sink_) {}
  void write(std::span<const std::uint8_t> bytes) override {
    encoder_.write(bytes);
    // size() is not virtual and reads size_, so the sink's count is copied there after each call.
    size_ = sink_.count;
  }
  void finish() override {
    encoder_.finish();
    size_ = sink_.count;
  }

 private:
  class CountingSink : public spqz::ByteSink {
   public:
    void write(std::span<const std::uint8_t> bytes) override {
      count += static_cast<std::int64_t>(bytes.size());
    }
    std::int64_t count = 0;
  };
  // Must stay declared before encoder_, whose constructor is handed this sink: members are built
  // in the order of declaration.
  CountingSink sink_;
  spqz::CodedEncoder encoder_;
};

}  // namespace

CompressedSizes& CompressedSizes::operator+=(const CompressedSizes& other) noexcept {
  zstd += other.zstd;
  xz += other.xz;
  gzip += other.gzip;
  return *this;
}

std::unique_ptr<StreamSize> zstdStream() { return std::make_unique<ZstdStream>(); }
std::unique_ptr<StreamSize> xzStream() { return std::make_unique<XzStream>(); }
std::unique_ptr<StreamSize> gzipStream() { return std::make_unique<GzipStream>(); }
std::unique_ptr<StreamSize> codedStream() { return std::make_unique<CodedStream>(); }

CompressorStreams::CompressorStreams() : zstd(zstdStream()), xz(xzStream()), gzip(gzipStream()) {}

// Does not finish the streams; call finish() on each of them first, or the sizes lack what the
// encoders still hold.
CompressedSizes CompressorStreams::sizes() const noexcept {
  return {zstd->size(), xz->size(), gzip->size()};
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
  if (channels < 1 || channels > kFlacMaxChannels) return std::nullopt;
  if (!FLAC__format_sample_rate_is_valid(audio.sampleRate())) return std::nullopt;

  const auto remove = [](FLAC__StreamEncoder* e) { FLAC__stream_encoder_delete(e); };
  std::unique_ptr<FLAC__StreamEncoder, decltype(remove)> encoder(FLAC__stream_encoder_new(),
                                                                 remove);
  if (!encoder) throw std::bad_alloc();
  // Rounded up so that an incomplete last frame counts: 7 values in 2 channels give (7 + 1) / 2 =
  // 4 frames.
  const std::int64_t frames = (audio.sampleCount() + channels - 1) / channels;
  FLAC__StreamEncoder* e = encoder.get();
  FLAC__stream_encoder_set_channels(e, static_cast<std::uint32_t>(channels));
  FLAC__stream_encoder_set_bits_per_sample(e, 16);
  FLAC__stream_encoder_set_sample_rate(e, audio.sampleRate());
  FLAC__stream_encoder_set_compression_level(e, kFlacLevel);
  FLAC__stream_encoder_set_total_samples_estimate(e, static_cast<FLAC__uint64>(frames));

  std::int64_t size = 0;
  // No seek callback is given, so libFLAC does not go back to rewrite STREAMINFO at the end, and
  // those bytes are not tallied twice.
  const FLAC__StreamEncoderInitStatus init =
      FLAC__stream_encoder_init_stream(e, countFlacBytes, nullptr, nullptr, nullptr, &size);
  if (init == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR &&
      FLAC__stream_encoder_get_state(e) == FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR) {
    throw std::bad_alloc();
  }
  // Other than lack of memory, a refused start is taken as audio that FLAC cannot hold, not as an
  // error.
  if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK) return std::nullopt;

  std::vector<std::int16_t> values(static_cast<std::size_t>(kFlacFrames) * channels);
  std::vector<FLAC__int32> wide(values.size());
  // 10,000 frames go in as 4096, 4096 and 1808.
  for (std::int64_t frame = 0; frame < frames; frame += kFlacFrames) {
    const auto count = static_cast<int>(std::min<std::int64_t>(kFlacFrames, frames - frame));
    const int n = count * channels;
    // Positions and lengths here are in values, not frames. Because frames was rounded up, the
    // last read can ask for up to channels - 1 values past the end.
    audio.read(frame * channels, n, values.data());
    std::copy_n(values.begin(), n, wide.begin());
    if (!FLAC__stream_encoder_process_interleaved(e, wide.data(),
                                                  static_cast<std::uint32_t>(count))) {
      if (FLAC__stream_encoder_get_state(e) == FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR) {
        throw std::bad_alloc();
      }
      throw CompressionError("flac: the encoder failed");
    }
  }
  // Finishing encodes the samples libFLAC still holds and calls the tally again, so size is
  // complete only after this.
  if (!FLAC__stream_encoder_finish(e)) throw CompressionError("flac: the encoder failed");
  return size;
}

}  // namespace spq
