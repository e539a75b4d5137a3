// Texts that spqpack alone writes. The texts that both programs share are
// in messages.h.
#pragma once

#include <string_view>

namespace spq::pack_messages {

inline constexpr std::string_view kUsage = "spqpack infile.wav [redparam factor]";
inline constexpr std::string_view kNotWavFile = "not .wav file";
// Follows "warning: " and the input name.
inline constexpr std::string_view kNotCanonical =
    " is not a canonical 16-bit PCM WAV file; its bytes from offset 44 are read as 16-bit samples";

// An argument that gives redparam or factor follows "warning: ", the argument
// and one of these two, then the number's role, its value and kIsUsed.
inline constexpr std::string_view kNotWhollyANumber = " is not wholly a decimal number; ";
inline constexpr std::string_view kBeyondDoubleRange = " is beyond the range of a double; ";
inline constexpr std::string_view kRedparamRole = "redparam ";
inline constexpr std::string_view kFactorRole = "factor ";
inline constexpr std::string_view kIsUsed = " is used";
// Follows "warning: " and an argument after the third.
inline constexpr std::string_view kIgnored =
    " is ignored; spqpack takes one file and at most two numbers";
// Follows "warning: ", the input name, ": " and the count.
inline constexpr std::string_view kLimited =
    " coefficient parts were limited to +-32767; a larger factor avoids it";

inline constexpr std::string_view kProgramName = "spqpack";

// Begins with the usage line exactly as a bare "spqpack" prints it.
inline constexpr std::string_view kHelp =
    "spqpack infile.wav [redparam factor]\n"
    "\n"
    "Packs a 16-bit PCM WAV file into a .SPQ file. The samples are cut into\n"
    "blocks of 512; each block is transformed (complex DFT), coefficients whose\n"
    "magnitude is below redparam * 10 are set to zero, and the real and imaginary\n"
    "parts of the rest are quantised to 16-bit integers with the step factor.\n"
    "spqunpack recreates the WAV file from the .SPQ file.\n"
    "\n"
    "Arguments:\n"
    "  infile.wav  the WAV file; its name must contain a '.'. The first 44 bytes\n"
    "              are taken as the header, the samples as starting at byte 44.\n"
    "  redparam    reduction parameter, a decimal number (default 1.0); larger\n"
    "              values zero more coefficients, 0 or less zeroes none\n"
    "  factor      quantisation step, a decimal number (default 1.0); a value of\n"
    "              0 or less, or no number, is replaced by 1.0\n"
    "  --help      (as the only argument) show this text\n"
    "  --version   (as the only argument) show the version\n"
    "\n"
    "Output: the input name up to its first '.' followed by \".SPQ\" (song.wav ->\n"
    "song.SPQ, a.b.wav -> a.SPQ, dir.d/x.wav -> dir.SPQ). An existing file of that\n"
    "name is replaced, unless it is the input itself.\n"
    "\n"
    "Progress: one '*' per block on standard output.\n"
    "\n"
    "Exit status: 0 when the file was packed (warnings included), 1 on a usage\n"
    "error, a name without '.', a file that cannot be opened or written, an\n"
    "output that would overwrite the input, or lack of memory.";

}  // namespace spq::pack_messages
