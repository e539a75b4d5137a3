// What libFLAC makes of samples, made the plain one-shot way (a file written
// by libFLAC itself), for tests that check the meter's FLAC sizes. Header
// only: its tests link libFLAC, the other tests need not.
#pragma once

#include <FLAC/stream_encoder.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace spq::test {

// The size of the file at path that libFLAC writes at level for interleaved
// 16-bit samples of channels at rate.
inline std::int64_t flacFileSize(const std::vector<std::int16_t>& samples, int channels, int rate,
                                 unsigned level, const std::string& path) {
  FLAC__StreamEncoder* e = FLAC__stream_encoder_new();
  FLAC__stream_encoder_set_channels(e, channels);
  FLAC__stream_encoder_set_bits_per_sample(e, 16);
  FLAC__stream_encoder_set_sample_rate(e, rate);
  FLAC__stream_encoder_set_compression_level(e, level);
  EXPECT_EQ(FLAC__stream_encoder_init_file(e, path.c_str(), nullptr, nullptr),
            FLAC__STREAM_ENCODER_INIT_STATUS_OK);
  const std::vector<FLAC__int32> wide(samples.begin(), samples.end());
  EXPECT_TRUE(FLAC__stream_encoder_process_interleaved(e, wide.data(), wide.size() / channels));
  EXPECT_TRUE(FLAC__stream_encoder_finish(e));
  FLAC__stream_encoder_delete(e);
  return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

}  // namespace spq::test
