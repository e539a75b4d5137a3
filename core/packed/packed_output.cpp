/*
 * Sends packed bytes either straight to the output or through a coder that writes their coded form
 * to that same output. The choice is fixed at construction: a null encoder_ means the plain form,
 * and the methods branch on it. Writes come first, then any replaced header bytes or held data
 * size, and last a commit, which ends the coded form before saving.
 */
#include "packed/packed_output.h"

#include "packed/output_file_sink.h"
#include "spqz/coded_encoder.h"
#include "threads/segment_threads.h"

namespace spq {

class PackedOutput::Encoder {
 public:
  Encoder(OutputFile& output, bool midpoint, int segmentWorkers)
      : output_(output),
        sink_(output),
        threads_(segmentWorkers),
        encoder_(sink_, {spqz::kVersion, midpoint}, &threads_) {}
  void write(std::span<const std::uint8_t> bytes) { encoder_.write(bytes); }
  void restate(std::int64_t offset, std::span<const std::uint8_t> bytes) {
    encoder_.restate(static_cast<std::size_t>(offset), bytes);
    restated_ = true;
  }
  void recordHeldDataSize(std::uint32_t size) noexcept { encoder_.recordHeldDataSize(size); }
  // The header restated is put in place once the coder has given the
  // output all its bytes.
  void finish() {
    encoder_.finish();
    // The whole header goes to its place in the coded file, not to the packed offset given to
    // restate. With nothing restated no overwrite is asked for, as standard output could not do
    // it.
    if (restated_) output_.overwrite(encoder_.codedHeaderOffset(), encoder_.header());
  }
  BatchWorkers& workers() noexcept { return threads_.workers(); }

 private:
  OutputFile& output_;
  bool restated_ = false;
  // The sink and the threads stand before encoder_, which is built on both and so must be
  // destroyed first.
  OutputFileSink sink_;
  SegmentThreads threads_;
  spqz::CodedEncoder encoder_;
};

PackedOutput::PackedOutput(OutputFile& output, bool coded, bool midpoint, int segmentWorkers)
    : output_(output),
      encoder_(coded ? std::make_unique<Encoder>(output, midpoint, segmentWorkers) : nullptr) {}

PackedOutput::~PackedOutput() = default;

void PackedOutput::write(std::span<const std::uint8_t> bytes) {
  if (encoder_) {
    encoder_->write(bytes);
  } else {
    output_.write(bytes);
  }
}

BatchWorkers* PackedOutput::workers() noexcept { return encoder_ ? &encoder_->workers() : nullptr; }

void PackedOutput::overwrite(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  if (encoder_) {
    encoder_->restate(offset, bytes);
  } else {
    output_.overwrite(offset, bytes);
  }
}

void PackedOutput::recordHeldDataSize(std::uint32_t size) noexcept {
  if (encoder_) encoder_->recordHeldDataSize(size);
}

void PackedOutput::commit() {
  // If ending the coded form throws, the output is not committed.
  if (encoder_) encoder_->finish();
  output_.commit();
}

bool PackedOutput::commitUnlessTaken() {
  if (encoder_) encoder_->finish();
  return output_.commitUnlessTaken();
}

}  // namespace spq
