#include "packed/packed_output.h"

#include "packed/output_file_sink.h"
#include "spqz/coded_encoder.h"
#include "threads/segment_threads.h"

namespace spq {

class PackedOutput::Encoder {
 public:
  Encoder(OutputFile& output, bool midpoint, int segmentWorkers)
      : sink_(output),
        threads_(segmentWorkers),
        encoder_(sink_, {spqz::kVersion, midpoint}, &threads_) {}
  void write(std::span<const std::uint8_t> bytes) { encoder_.write(bytes); }
  void finish() { encoder_.finish(); }
  BatchWorkers& workers() noexcept { return threads_.workers(); }

 private:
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

void PackedOutput::commit() {
  if (encoder_) encoder_->finish();
  output_.commit();
}

bool PackedOutput::commitUnlessTaken() {
  if (encoder_) encoder_->finish();
  return output_.commitUnlessTaken();
}

}  // namespace spq
