// Byte images of the files the programs read, built inside the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file_bytes.h"

namespace spq::test {

// A canonical 44-byte header of a mono 44.1 kHz 16-bit PCM WAV file whose
// data chunk claims dataSize bytes.
Bytes wavHeader(std::int32_t dataSize);

// A canonical WAV file holding samples; its header claims dataSize bytes
// (by default exactly the samples' 2 * size).
Bytes wavImage(const std::vector<std::int16_t>& samples,
               std::optional<std::int32_t> dataSize = std::nullopt);

// A packed file: magic (by default "SPQ "), the name field (name cut or
// zero-padded to 80 bytes), factor, the 44-byte WAV header, then the stored
// 16-bit values.
Bytes packedImage(const std::string& name, double factor, const Bytes& wavHeader44,
                  const std::vector<std::int16_t>& values, const std::string& magic = "SPQ ");

// Appends value as two little-endian bytes.
void appendLE16(Bytes& bytes, std::int16_t value);

}  // namespace spq::test
