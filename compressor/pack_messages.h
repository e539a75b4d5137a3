// Texts that spqpack alone writes. The texts it shares with the other
// programs are in core/program/messages.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace spq::pack_messages {

// The two lines are joined by one newline and the text ends without one, so whatever prints it
// supplies the last line break. kHelp repeats these lines as its own literals instead of building
// on this constant, so a change here must be made there too, or the two stop matching.
inline constexpr std::string_view kUsage =
    "spqpack infile.wav [redparam factor]\n"
    "spqpack [options] infile.wav...";
// Concerns the name alone, one without a '.', and says nothing of the contents; a file whose
// contents are not WAV gets kNotRiffWave instead. kHelp quotes these words, so keep them the same
// in both places.
inline constexpr std::string_view kNotWavFile = "not .wav file";
// The line after it: the input's name, shown, and what it is (file_kind.h,
// empty when nothing is known of it); found: whether anything has the name.
inline std::string notWavFileDetail(std::string_view name, std::string_view kind, bool found) {
  // The two leading spaces indent this line under the one before it. Each return below extends
  // this prefix, so the name "somedir" with the kind "a directory" gives "  somedir: a directory".
  std::string text = "  " + std::string(name) + ": ";
  // Tested before kind, so a name that nothing has gets this answer whatever kind holds. Past this
  // point an empty kind can only mean that something exists but is not recognised.
  if (!found) return text + "no such file";
  // Compares with the exact wording that the caller passes as kind. With any other wording for a
  // directory, the text would fall through to the last return and advise -o, which cannot make a
  // directory packable.
  if (kind == "a directory") return text + std::string(kind);
  // A std::string rather than a view, so that operator+ accepts it in both returns below. It is
  // built only after the two early returns, which do not need it.
  const std::string noDot =
      "its file name has no '.' to put .SPQ in place of; -o names the packed file";
  // Without this case an unrecognised file would read "  notes: , but its file name has no '.'";
  // here the reason follows the colon directly.
  if (kind.empty()) return text + noDot;
  return text + std::string(kind) + ", but " + noDot;
}
// Each is followed by the input name.
inline constexpr std::string_view kNotRiffWave = "not a WAV file: ";
// For a file that is WAV but holds other samples, such as 24-bit or float, where kNotRiffWave is
// for one that is not WAV at all. The colon and space belong to the text, so the name is appended
// as it is.
inline constexpr std::string_view kNotPcm16 = "not 16-bit PCM: ";
// The limit is 0xFFFFFFFF bytes of audio, 4294967295, the largest size that a 32-bit field of a
// WAV header can state.
inline constexpr std::string_view kTooLong = "too long for a packed file: ";
// Follows "warning: " and the input name.
inline constexpr std::string_view kNotCanonical =
    " is not laid out as a canonical 44-byte WAV header; only its audio is kept, and its header is "
    "stored in canonical form";
// Follow "warning: " and the input name, for an input that holds other
// audio than its data chunk declares: the declared and held bytes, those
// packed, and what the stored header says of them.
inline std::string shortInput(std::uint64_t declared, std::int64_t held, std::int64_t packed) {
  // declared is unsigned and the other two are signed; std::to_string picks its overload by type,
  // so a declared size above the signed range still prints as a positive number. With 1000, 600
  // and 600 the text is " declares 1000 bytes of audio but holds 600; 600 were packed and the
  // stored header says so". held and packed are separate because they may differ, for instance
  // when only whole frames are packed.
  return " declares " + std::to_string(declared) + " bytes of audio but holds " +
         std::to_string(held) + "; " + std::to_string(packed) +
         " were packed and the stored header says so";
}
// The same when the packed file went where its header could not be
// restated (standard output), shown as writtenTo, and still
// states stated bytes.
inline std::string shortInputUnrestated(std::uint64_t declared, std::int64_t held,
                                        std::int64_t packed, std::string_view writtenTo,
                                        std::int64_t stated) {
  // Standard output is written once, front to back, so a header already sent cannot be corrected
  // when the stream ends early. The text therefore gives both the bytes packed and the size the
  // header still declares, instead of claiming, as shortInput does, that the header is right.
  return " declares " + std::to_string(declared) + " bytes of audio but holds " +
         std::to_string(held) + "; " + std::to_string(packed) +
         " were packed, but the header written to " + std::string(writtenTo) + " declares " +
         std::to_string(stated);
}
// Follows the packed file's name for its coded form (song.SPQ -> song.SPQZ).
inline constexpr std::string_view kCodedSuffix = "Z";
// The name stored for audio read from standard input, unless --name gives one.
inline constexpr std::string_view kStdinStoredName = "stdin.wav";

// Follow "warning: " and an argument that gives redparam or factor (role
// "redparam" or "factor"), with the value used instead.
inline std::string notWhollyANumber(std::string_view role, std::string_view used) {
  // Does no parsing or formatting: used arrives as text, already in the form to be shown. For the
  // argument "1,5" with role "factor" and used "1" the line ends " is not wholly a decimal number;
  // factor 1 is used".
  return " is not wholly a decimal number; " + std::string(role) + " " + std::string(used) +
         " is used";
}
// Separate from notWhollyANumber because the argument may be a perfectly formed decimal number,
// such as 1e400, and still exceed the largest finite double, about 1.8e308.
inline std::string beyondDoubleRange(std::string_view role, std::string_view used) {
  return " is beyond the range of a double; " + std::string(role) + " " + std::string(used) +
         " is used";
}
// Follow "warning: ": a number given that is replaced, and the value used.
inline std::string factorNotAStep(std::string_view given, std::string_view used) {
  // Here the given value is part of the text, so the caller puts only "warning: " before it and
  // not the argument as well. Given "-2" and used "1.0" it reads "factor -2 is not a step; 1.0 is
  // used".
  return "factor " + std::string(given) + " is not a step; " + std::string(used) + " is used";
}
// Coefficients are zeroed when their magnitude is below redparam * 10, and no magnitude is below
// 0. A negative redparam and 0 thus both zero nothing, and the replacement leaves the packed
// coefficients as they would have been.
inline std::string redparamBelowZero(std::string_view given, std::string_view used) {
  return "redparam " + std::string(given) + " is below 0; " + std::string(used) + " is used";
}
// The role words are for the role parameter of notWhollyANumber and beyondDoubleRange.
// factorNotAStep and redparamBelowZero spell the same words inside their literals, so a change of
// term has to reach those as well.
inline constexpr std::string_view kRedparamRole = "redparam";
inline constexpr std::string_view kFactorRole = "factor";
// A number among the files of a run over several, as shown.
inline std::string numberAmongFiles(std::string_view number) {
  // The opening quote is a char joined to a std::string, since a char and a string_view have no
  // operator+; the closing quote starts the next literal. This is a refusal and not a warning:
  // with a number among several files nothing is packed.
  return '"' + std::string(number) +
         "\" is a number among files; give the numbers of several files with --redparam and "
         "--factor";
}
// Two inputs of a run over several, and the output both would be packed to,
// as shown.
inline std::string sharedOutput(std::string_view first, std::string_view second,
                                std::string_view output) {
  // Such clashes arise because an output name keeps the file name only up to its first '.':
  // take.1.wav and take.2.wav both give take.SPQ, and the second would replace the first.
  return std::string(first) + " and " + std::string(second) + " would both be packed to " +
         std::string(output);
}
// Follows "warning: " and the input name: the name spqunpack will restore,
// as shown.
inline std::string nameShortened(std::string_view restoredName) {
  // The limit counts bytes, not characters: a name of 30 characters that take three bytes each in
  // UTF-8 is 90 bytes long and is shortened. The 80 is written out here and again in kHelp, so
  // both must follow any change of the stored field's size.
  return ": its file name is longer than the 80 bytes a packed file stores; spqunpack will "
         "restore it as " +
         std::string(restoredName);
}
// Follows "warning: " and the input name: the coefficient parts limited.
inline std::string limitedParts(std::int64_t count) {
  // A part is stored as a number of steps, so a larger step makes that number smaller: a part of
  // 400 is 40000 steps of 0.01, over the limit, but 20000 steps of 0.02. The text begins with a
  // colon and so joins the input name without a space.
  return ": " + std::to_string(count) +
         " coefficient parts were limited to +-32767; a larger factor avoids it";
}

// --snr DB. The step's line: "--snr 40: step 0.00061, predicted 40.21 dB,
// measured 40.07 dB, 3 passes over song.wav".
inline constexpr std::string_view kSnrOption = "--snr ";
// The pieces from kSnrOption to kSnrPasses are joined in the order they are declared, with a value
// between each two and the input name last. Spaces, commas and units are inside the pieces, so the
// values go in bare.
inline constexpr std::string_view kSnrStep = ": step ";
// Carries no unit for the figure after it; that comes at the start of kSnrMeasured.
inline constexpr std::string_view kSnrPredicted = ", predicted ";
// The leading " dB" closes the predicted figure and the rest introduces the measured one, so this
// piece cannot be dropped or moved on its own.
inline constexpr std::string_view kSnrMeasured = " dB, measured ";
// Gives the measured figure its unit and leads on to the pass count. It differs from kSnrDecibels
// and kSnrAtMostEnd only in the punctuation after the unit.
inline constexpr std::string_view kSnrDecibelsAfter = " dB, ";
// Comes between the pass count and the input name, hence the space at both ends.
inline constexpr std::string_view kSnrPasses = " passes over ";
// Followed by the input name.
inline constexpr std::string_view kSnrNeedsFile = "--snr needs a file it can read twice: ";
// "cannot reach 40 dB: song.wav is silent", "cannot reach 90 dB: song.wav
// (at most 86.93 dB)".
inline constexpr std::string_view kSnrCannotReach = "cannot reach ";
// Follows the requested DB value after kSnrCannotReach and precedes the input name; what comes
// after the name is either kSnrSilent or the pair kSnrAtMost and kSnrAtMostEnd.
inline constexpr std::string_view kSnrDecibels = " dB: ";
// Silence has no signal energy to set against the error, so there is no best figure to offer and
// this ending takes the place of the "at most" one.
inline constexpr std::string_view kSnrSilent = " is silent";
// The figure after it is the SNR that the smallest usable step gives, which tells the user the
// highest DB worth asking for with this file.
inline constexpr std::string_view kSnrAtMost = " (at most ";
// Closes the bracket that kSnrAtMost opens, so the two are used together, with the figure between
// them.
inline constexpr std::string_view kSnrAtMostEnd = " dB)";
// Follows the input name: the audio that --snr searched its step on is not
// what the packing read (the file was cut or written to meanwhile).
inline constexpr std::string_view kChangedWhileRead = ": changed while it was read; pack it again";

// kUsage, kHelp and the pipeline examples spell the name out in their own literals, so changing it
// here alone does not change them.
inline constexpr std::string_view kProgramName = "spqpack";

// Begins with the usage lines exactly as a bare "spqpack" prints them.
inline constexpr std::string_view kHelp =
    "spqpack infile.wav [redparam factor]\n"
    "spqpack [options] infile.wav...\n"
    "\n"
    "Packs a 16-bit PCM WAV file into a .SPQ file. The samples are cut into\n"
    "blocks of 512; each block is transformed (complex DFT), coefficients whose\n"
    "magnitude is below redparam * 10 are set to zero, and the real and imaginary\n"
    "parts of the rest are quantised to 16-bit integers with the step factor.\n"
    "spqunpack recreates the WAV file from the .SPQ file.\n"
    "\n"
    "Several files: spqpack *.wav packs each file in turn, with --redparam and\n"
    "--factor for every one, as a run of its own would.\n"
    "\n"
    "Arguments:\n"
    "  infile.wav  a 16-bit PCM WAV file, any channel count and sample rate;\n"
    "              its file name (after the last '/') must contain a '.',\n"
    "              unless -c or -o names the output; \"-\" reads standard input\n"
    "  redparam    reduction parameter, a decimal number (default 1.0); larger\n"
    "              values zero more coefficients; one below 0 is replaced by 0,\n"
    "              which zeroes none either, with a warning\n"
    "  factor      quantisation step, a decimal number (default 1.0); a value of\n"
    "              0 or less is replaced by 1.0, with a warning\n"
    "  A second or third argument that does not begin as a number (take2.wav)\n"
    "  makes a run over several files: every argument must then be an existing\n"
    "  file (a missing one, or a number among them, is named and nothing is\n"
    "  done), no two may give one output (take.1.wav and take.2.wav both give\n"
    "  take.SPQ), \"-\", -c, -o and --name are refused, and each progress line\n"
    "  begins with its file's name. A file that fails is reported and the next\n"
    "  is still packed; the run ends with status 1 then.\n"
    "\n"
    "Options (anywhere on the line; a value follows as the next argument, after\n"
    "'=' (--output=x.SPQ) or attached to a short option (-j4, -ox.SPQ); short\n"
    "options are not grouped. An argument that begins with '-' and is no option\n"
    "is refused (\"unknown option: ARG\"), except a number given as redparam or\n"
    "factor (-1, -0.5); \"--\" ends the options, so \"-- -h.wav\" or \"./-h.wav\"\n"
    "packs a file named -h.wav):\n"
    "  -c, --stdout       write the packed file to standard output (not to a\n"
    "                     terminal, unless -f is given)\n"
    "  -o, --output NAME  write the packed file to NAME, directories included;\n"
    "                     -o - writes to standard output, as -c does\n"
    "  -f, --force        replace an existing file that holds something else\n"
    "                     without asking; write binary data to a terminal\n"
    "      --redparam R   redparam for every file (instead of the argument)\n"
    "      --factor F     factor for every file (instead of the argument)\n"
    "  -q, --quiet        no progress marks; warnings, errors and the --snr\n"
    "                     result line still shown\n"
    "  -j, --threads N    encode on N threads, 1 to 64; 0: every core the process\n"
    "                     may run on (default: those, at most 16); the packed\n"
    "                     file is the same for every N (with -z, so are the\n"
    "                     coded form's segments); give -j 1 when many\n"
    "                     files are packed at once (xargs -P, GNU parallel)\n"
    "  -z, --coded        write the coded form, NAME.SPQZ, a losslessly coded\n"
    "                     packed file (spqunpack reads it as the .SPQ file)\n"
    "      --name NAME    the name stored for spqunpack to restore under\n"
    "                     (default: the input name; stdin.wav for \"-\")\n"
    "      --snr DB       choose the factor so that the restored file's SNR over\n"
    "                     the whole file is at least DB decibels (see below);\n"
    "                     redparam 0 unless given, and no factor argument\n"
    "      --midpoint     with --snr: the step for spqunpack --midpoint, which\n"
    "                     restores closer to the original (a larger step for the\n"
    "                     same SNR); with -z the .SPQZ is marked so that\n"
    "                     spqunpack restores it so; a .SPQ file cannot record it\n"
    "                     (a warning says so): restore it with --midpoint\n"
    "      --no-midpoint  the step for the standard restore (the default); of\n"
    "                     the two, the last one wins\n"
    "  -h, --help         show this text\n"
    "      --version      show the version\n"
    "\n"
    "A number argument that begins as a number but is not wholly one (1,5 or\n"
    "1e, say) or lies beyond a double's range (1e400) is warned of with the\n"
    "value used.\n"
    "\n"
    "Output: the -o name, or standard output with -c or for the input \"-\";\n"
    "otherwise next to the input, its file name up to the first '.' followed\n"
    "by \".SPQ\" (song.wav -> song.SPQ, a.b.wav -> a.SPQ, ../d/x.wav ->\n"
    "../d/x.SPQ, dir.d/x.wav -> dir.d/x.SPQ). An existing file of that name is\n"
    "replaced only when it is the packed (or coded) file of a recording of the\n"
    "same file name (packing it again), never when it is the input; anything\n"
    "else is kept: \"NAME: exists; -f replaces it\", status 1, or at a terminal\n"
    "the question \"NAME exists; replace it? [y/N]\"; -f replaces it. A name\n"
    "of up to 80 bytes is stored in it as typed, a longer one as its file name\n"
    "alone; a file name longer than 80\n"
    "bytes keeps its extension and whole UTF-8 characters of its stem, with a\n"
    "warning naming what spqunpack will restore. The file is written under a\n"
    "hidden name beside it and renamed only when complete: after a failure or\n"
    "Ctrl-C the name holds what it held before. A link there is replaced, never\n"
    "followed.\n"
    "\n"
    "Target SNR (--snr DB): the file is read several times and nothing is\n"
    "written until the step is found. The coefficients' quantisation errors\n"
    "predict a step; packing and restoring the whole file in memory verifies it,\n"
    "and the step is moved down (or up) until the measured SNR meets DB, as\n"
    "close above it as a few passes allow. One line on standard error tells the\n"
    "step, the predicted and the measured SNR and the passes (-q keeps it);\n"
    "\"spqpack song.wav 0 STEP\" with that step packs the same bytes. Refused,\n"
    "with nothing created: standard input or a pipe (\"--snr needs a file it can\n"
    "read twice\"), a silent file, a DB above what the smallest usable step\n"
    "gives (\"cannot reach DB dB: NAME (at most M dB)\"), and a file cut or\n"
    "written to between the search and the packing (\"NAME: changed while it\n"
    "was read; pack it again\").\n"
    "\n"
    "Clipping: stored parts are limited to +-32767 steps. A factor of 512/32767\n"
    "(just above 1/64) or more keeps every coefficient of full-scale audio in\n"
    "range; with a smaller one a warning gives the number of limited parts.\n"
    "\n"
    "WAV input: the file's chunks are walked to \"fmt \" and \"data\"; others\n"
    "(LIST, JUNK, bext, fact, ...) are skipped, also after an odd-sized chunk\n"
    "whose pad byte was left out; a data chunk before the fmt chunk is taken\n"
    "from a file, not a stream. Accepted: integer PCM in 16-bit samples, format\n"
    "tag 1 (9 to 16 bits) or WAVE_FORMAT_EXTENSIBLE with the PCM sub-format and\n"
    "at most 16 valid bits. A file in any layout but the canonical 44-byte\n"
    "header keeps only its audio, and its header is stored in canonical form (a\n"
    "warning says so).\n"
    "Refused, with nothing created: no RIFF WAVE file or no fmt or data chunk\n"
    "(\"not a WAV file\"), other samples such as 8, 24 or 32 bits, float, A-law,\n"
    "mu-law, ADPCM or MP3 (\"not 16-bit PCM\"), more than 0xFFFFFFFF bytes of audio\n"
    "(\"too long for a packed file\"). A second line says what was found and\n"
    "what to run, for example\n"
    "  it holds 24-bit integer PCM; convert it with: sox in.wav -b 16 -e\n"
    "  signed-integer in-16bit.wav\n"
    "(ffmpeg -i in.wav -c:a pcm_s16le in-16bit.wav where sox cannot convert).\n"
    "A file that holds less audio than its header declares (cut short, or\n"
    "written to a pipe) is packed as far as it goes, with a warning, and the\n"
    "stored header states what was packed. So is a crashed recording (data size\n"
    "0, RIFF size ending before the data): its whole frames to the end of the\n"
    "file. RF64 files are read with their ds64 sizes.\n"
    "\n"
    "Progress: one '*' per block on standard output (on standard error when the\n"
    "packed file goes to standard output; none with -q).\n"
    "\n"
    "Pipelines: spqpack -c song.wav | zstd -19 -o song.SPQ.zst\n"
    "           ffmpeg -i song.flac -f wav - | spqpack --name song.wav - > song.SPQ\n"
    "On standard output nothing is written twice: when a stream ends before its\n"
    "declared size, the header keeps that size and a warning says so. A write\n"
    "that fails there (a closed pipe) ends the run with status 1.\n"
    "\n"
    "File errors: \"File open error: NAME: REASON\" (and read, write), REASON\n"
    "being the system's: No such file or directory, Is a directory, Permission\n"
    "denied, No space left on device, File too large (ulimit -f), ...\n"
    "\n"
    "A name without '.' is refused with \"not .wav file\" and a second line that\n"
    "says what the file is (\"somedir: a directory\").\n"
    "\n"
    "Exit status: 0 when every file was packed (warnings included), 1 on a usage\n"
    "error, a name without '.', a file that is no 16-bit PCM WAV file or is too\n"
    "long for a packed file, a file that cannot be opened, read or written, an\n"
    "output that would overwrite the input, an existing file kept, a terminal\n"
    "as standard input or\n"
    "(without -f) standard output for the packed file, a faulty option, or lack\n"
    "of memory. Ended by a signal that would end it (SIGINT, SIGTERM, SIGHUP,\n"
    "SIGQUIT, SIGUSR1, the real-time signals, ...), it removes its unfinished\n"
    "file and ends by that signal; one that comes once the file is saved\n"
    "first says \"NAME: saved before the interruption\".";

}  // namespace spq::pack_messages
