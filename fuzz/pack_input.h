// How the compressor's fuzz target reads its input: a command line and a WAV
// file in one byte string.
//
//   byte 0            its low 7 bits modulo 3: how many numbers follow the
//                     file name on the command line (none, redparam, both);
//                     its top bit: the rest is a recipe (riff_recipe.h) for
//                     the WAV file rather than the file itself
//   up to a '\n'      the redparam text
//   up to a '\n'      the factor text
//   the rest          the bytes of the WAV file, or its recipe
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_reader.h"

namespace spq::fuzz {

struct PackInput {
  int numbers = 0;
  std::string redparam;
  std::string factor;
  std::vector<std::uint8_t> wav;  // the file, or its recipe
  bool recipe = false;
};

inline PackInput decodePackInput(const std::uint8_t* data, std::size_t size) {
  ByteReader reader(data, size);
  PackInput input;
  const std::uint8_t first = reader.takeByte();
  input.numbers = (first & 0x7F) % 3;
  input.recipe = (first & 0x80) != 0;
  input.redparam = reader.takeLine();
  input.factor = reader.takeLine();
  input.wav = reader.takeRest();
  return input;
}

inline std::vector<std::uint8_t> encodePackInput(const PackInput& input) {
  std::vector<std::uint8_t> bytes{
      static_cast<std::uint8_t>(input.numbers | (input.recipe ? 0x80 : 0))};
  bytes.insert(bytes.end(), input.redparam.begin(), input.redparam.end());
  bytes.push_back('\n');
  bytes.insert(bytes.end(), input.factor.begin(), input.factor.end());
  bytes.push_back('\n');
  bytes.insert(bytes.end(), input.wav.begin(), input.wav.end());
  return bytes;
}

}  // namespace spq::fuzz
