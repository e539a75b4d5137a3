// What kind of file a name holds, as the second line of a refusal tells
// it: "a directory", "a WAV file", "a FLAC file", so that a user who gave
// one program another's file is told what it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace spq {

// The audio format that a file beginning with lead (its first bytes, up to
// 12) holds, for formats other than WAV: "a FLAC file", "an Ogg file", "an
// MP3 file", "an AIFF file", ...; empty when none is known.
std::string otherAudioKind(std::span<const std::uint8_t> lead);

// What name is: "a directory", "a FIFO", "a device", "an empty file", "a
// WAV file", "a packed file", "a coded file", a compressed file with the
// command that decompresses it ("a zstd-compressed file; zstd -d gives what
// it holds"), or otherAudioKind of its first bytes; empty for a regular file of none of these, or
// one that cannot be looked at (it is never opened in a way that waits).
std::string fileKind(const std::string& name);

}  // namespace spq
