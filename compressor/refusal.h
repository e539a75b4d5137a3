// The second line of spqpack's refusals ("not a WAV file: NAME", "not 16-bit
// PCM: NAME", "too long for a packed file: NAME"): what the file was found
// to hold and, where a tool can make a file spqpack takes, the command to
// run. Each begins with two blanks; bytes of the file are shown as names
// are (printableName), and the input name in a command is quoted for a
// POSIX shell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wav/wav_layout.h"

namespace spq {

// Why layout (of Kind::NotWav) is no WAV file.
std::string notWavDetail(const WavLayout& layout, std::string_view input);

// What layout (of Kind::NotPcm16) holds instead of 16-bit integer PCM.
std::string notPcm16Detail(const WavLayout& layout, std::string_view input);

// How much audio layout holds beyond what a packed file can state: held
// bytes, or none when a stream was found to hold more during the run.
std::string tooLongDetail(const WavLayout& layout, std::string_view input,
                          std::optional<std::int64_t> held);

// name as one word for a POSIX shell: as it is when it holds only letters,
// digits and "%+,-./:=@_", else in single quotes ($'...' with octal escapes
// when it holds a byte that printableName escapes, so the line stays
// printable); a name that begins with '-' gets "./" before it, so no tool
// takes it for an option.
std::string shellQuoted(std::string_view name);

// The name a conversion of input is suggested under: its file name up to
// the first '.', then suffix (song.wav, "-16bit.wav" -> song-16bit.wav), in
// the same directory.
std::string suggestedName(std::string_view input, std::string_view suffix);

}  // namespace spq
