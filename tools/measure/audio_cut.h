// The start of a WAV file's audio as a canonical WAV file of its own: what
// spqsweep measures on by default, since compressing a long packed file at
// the strongest settings takes minutes.
#pragma once

#include <cstdint>
#include <string>

namespace spq {

enum class CutResult { kWritten, kNoFormat, kTooLong };

// Writes output: a canonical 44-byte header of a 16-bit PCM file with
// input's channel count and sample rate, then input's values (read by
// WavAudio) of its first seconds of audio, whole frames, or all of them when
// it is shorter. Writing nothing: kNoFormat when input's header gives no
// channel count or sample rate, kTooLong when those values take more than
// the 0xFFFFFFFF bytes that the header's data size can state. An output name
// that is a symbolic link to standard output is written to standard output.
// Throws FileError, std::bad_alloc.
CutResult cutAudio(const std::string& input, double seconds, const std::string& output);

}  // namespace spq
