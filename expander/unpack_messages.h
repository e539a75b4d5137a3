// Texts that spqunpack alone writes. The texts it shares with the other
// programs are in core/program/messages.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace spq::unpack_messages {

// kHelp repeats these two lines as literal text instead of using this constant, so a change to the
// usage must be made in both places. Here the second line has no newline after it, while in kHelp
// a newline follows it.
inline constexpr std::string_view kUsage =
    "spqunpack infile.spq\n"
    "spqunpack [options] infile.spq...";
// This is the first of two lines and names no file; the name and the reason come from
// illegalFileDetail. kHelp quotes the words, so they cannot change here alone.
inline constexpr std::string_view kIllegalFile = "illegal .spq file";
// The line after it: the file's name, shown, and what it is (file_kind.h,
// empty when nothing is known of it).
inline std::string illegalFileDetail(std::string_view name, std::string_view kind) {
  // All the branches below extend this prefix: two spaces of indent, the name and a colon. With
  // the name take1.wav and the kind "a WAV file" the result is "  take1.wav: a WAV file; spqpack
  // packs it", the example that kHelp quotes. The name is converted first because operator+ does
  // not join a std::string_view to a std::string in C++20.
  std::string text = "  " + std::string(name) + ": ";
  // The kinds are told apart by their exact wording, so these literals must match the phrases
  // passed in letter for letter. If one side is reworded, nothing fails to compile: the test is
  // simply false and the last return shows the bare kind without the advice to use spqpack.
  if (kind == "a WAV file") return text + std::string(kind) + "; spqpack packs it";
  // Its magic, but not the whole header (a coded file: restoring that).
  if (kind == "a packed file" || kind == "a coded file") {
    // The kind itself is left out here, since calling the file a packed file would contradict the
    // line above it: the result is "  song.spq: cut short in its header of 136 bytes". The 136 is
    // plain text, made up of 4 bytes of magic, 80 of name, 8 of factor and 44 of WAV header, and
    // does not follow a change of the header's size.
    return text + "cut short in its header of 136 bytes";
  }
  // The empty kind must be caught before the last return, which would otherwise leave the line
  // ending in a colon with no reason after it.
  if (kind.empty()) return text + "neither a packed nor a coded file";
  // A kind without a branch of its own is shown word for word, so a new phrase needs no change
  // here unless it should carry advice.
  return text + std::string(kind);
}
// The progress line that shows the samples the packed file holds.
inline std::string size(std::int64_t samples) { return "size = " + std::to_string(samples); }
// Follow "warning: " and the packed file's name, for a file that ends before
// its declared samples: restored of declared restored, and the header says so.
inline std::string endsEarly(std::int64_t restored, std::int64_t declared) {
  // The text starts with a space, not a colon, because the file's name is the subject of the
  // sentence: 700 restored of 1100 declared reads "song.spq ends early; 700 of its 1100 samples
  // restored". The numbers are printed as given. Nothing here checks that restored is the smaller,
  // so swapped arguments would go unnoticed.
  return " ends early; " + std::to_string(restored) + " of its " + std::to_string(declared) +
         " samples restored, values missing from a block as zeros, and the WAV header says so";
}
// The same when the restored file went to standard output with a header
// that could not be restated and still states stated samples.
inline std::string endsEarlyOnStandardOutput(std::int64_t restored, std::int64_t declared,
                                             std::int64_t stated) {
  // Three counts are needed because they can differ: restored is what was written, padding
  // included or not as the caller counts it, declared comes from the packed file, and stated is
  // what the WAV header already sent claims. With 512, 1100 and 1100, the reader learns that the
  // header promises 588 samples more than were restored. All three have the same type, so their
  // order matters at the call.
  return " ends early; " + std::to_string(restored) + " of its " + std::to_string(declared) +
         " samples restored in whole blocks, the last padded with zeros; the WAV header written "
         "to standard output states " +
         std::to_string(stated) + " samples";
}
// Follows "warning: " and the packed file's name: the Samples saturated.
inline std::string saturatedSamples(std::int64_t count) {
  // Unlike the two texts above, this one begins with a colon, since the file is not the subject of
  // the sentence. A count of 0 still gives a full sentence, so whether to warn at all must be
  // settled before the call. The noun has no singular form: a count of 1 reads "1 samples were
  // saturated". The range is literal text and matches 16-bit signed samples.
  return ": " + std::to_string(count) + " samples were saturated to the 16-bit range -32768..32767";
}
// kUsage and kHelp spell the name out and do not use this constant, so renaming the program means
// changing all three.
inline constexpr std::string_view kProgramName = "spqunpack";
// A packed file of a run over several whose stored name an earlier one
// restored, all three as shown.
inline std::string restoredEarlier(std::string_view packed, std::string_view restored,
                                   std::string_view earlier) {
  // This line carries the packed file's name itself, where the warnings above expect it to be
  // written before them. With b.spq, song.wav and a.spq it reads "b.spq: song.wav was restored
  // from a.spq in this run; not restored again". The three parameters share one type, so exchanged
  // names would compile and blame the wrong file.
  return std::string(packed) + ": " + std::string(restored) + " was restored from " +
         std::string(earlier) + " in this run; not restored again";
}

// Begins with the usage lines exactly as a bare "spqunpack" prints them.
inline constexpr std::string_view kHelp =
    "spqunpack infile.spq\n"
    "spqunpack [options] infile.spq...\n"
    "\n"
    "Recreates a 16-bit PCM WAV file from a packed .SPQ file made by spqpack:\n"
    "each stored block of 512 transform coefficients is dequantised with the\n"
    "stored step, inverse transformed and rounded back to 512 samples. One '*'\n"
    "is printed per block.\n"
    "\n"
    "Arguments:\n"
    "  infile.spq  the packed file to read, as typed; it is never changed.\n"
    "              \"-\" reads standard input; a pipe or FIFO is read once,\n"
    "              front to back. A coded file (.SPQZ, by its magic) is\n"
    "              restored as the packed file it stands for; a damaged one\n"
    "              gives \"NAME: damaged .SPQZ file: ...\", status 1.\n"
    "  Several files are restored in turn, each as a run of its own would; a\n"
    "  file that fails is reported with its name and the next is still\n"
    "  restored (status 1 at the end); a name that an earlier file of the run\n"
    "  restored is not written again; \"-\", -c and -o are refused with\n"
    "  several files, and each progress line begins with its file's name.\n"
    "  A file that is no packed file gives \"illegal .spq file\" and a second\n"
    "  line that says what it is (\"take1.wav: a WAV file; spqpack packs it\").\n"
    "\n"
    "Output:\n"
    "  The WAV file is created in the current directory under the name stored\n"
    "  in the packed file, cut to its last component (the text after its last\n"
    "  '/' or '\\'), so a packed file cannot choose where it is written. The\n"
    "  file is restored first, under a hidden name beside it. An existing file\n"
    "  of that name that holds the very bytes restored is kept as it is (status\n"
    "  0); one that holds anything else is replaced only with -f or, when\n"
    "  standard input and standard error are terminals, after a yes to \"NAME\n"
    "  exists; replace it? [y/N]\" (any other answer gives \"not replaced:\n"
    "  NAME\", status 1); otherwise \"NAME: exists; -f replaces it\", status 1,\n"
    "  and the old file stays as it was. No packed file that the run names\n"
    "  is ever replaced. The file is renamed\n"
    "  only when complete: after a failure or Ctrl-C the name holds what it\n"
    "  held before. A link there is replaced, never followed.\n"
    "\n"
    "  A packed file that ends before the blocks its header declares is\n"
    "  restored as far as it holds blocks (the values a block cut short lacks\n"
    "  as zeros), never beyond them, with a warning; the restored header then\n"
    "  states the samples written, so the WAV file stays valid. \"size = \"\n"
    "  shows the samples the file holds as it is opened (for a stream, those\n"
    "  its header declares); when fewer are restored, the warning after the\n"
    "  progress line gives their number. Samples that come out beyond the 16-bit\n"
    "  range (full-scale audio packed with a small step) are saturated to\n"
    "  -32768..32767, and a warning gives their number.\n"
    "\n"
    "Exit status:\n"
    "  0  every WAV file was recreated (also from a truncated packed file) or\n"
    "     found already as restored; with -l every file was listed, with -t\n"
    "     every file is sound\n"
    "  1  no argument; not a packed file; a file that cannot be opened,\n"
    "     read, created or written; the output would overwrite the input; an\n"
    "     existing file not replaced; a terminal as standard input or (without\n"
    "     -f) standard output for the WAV file; a faulty option; out of memory;\n"
    "     with -l, a file not listed (unreadable, no packed or coded file); with\n"
    "     -t, a file damaged, cut short or unreadable\n"
    "  File errors read \"File open error: NAME: REASON\" (and read, write),\n"
    "  REASON being the system's: No such file or directory, Is a directory,\n"
    "  Permission denied, No space left on device, File too large, ...\n"
    "  Ended by a signal that would end it (SIGINT, SIGTERM, SIGHUP, SIGQUIT,\n"
    "  SIGUSR1, the real-time signals, ...), it removes its unfinished file\n"
    "  and ends by that signal; one that comes once the file is saved first\n"
    "  says \"NAME: saved before the interruption\".\n"
    "\n"
    "Options (anywhere on the line; a value follows as the next argument, after\n"
    "'=' (--output=x.wav) or attached to a short option (-j4, -ox.wav); short\n"
    "options are not grouped. An argument that begins with '-' and is no option\n"
    "is refused (\"unknown option: ARG\"); \"--\" ends the options, so \"-- -h\"\n"
    "or \"./-h\" unpacks a file named -h):\n"
    "  -c, --stdout       write the WAV file to standard output (not to a\n"
    "                     terminal, unless -f is given)\n"
    "  -o, --output NAME  write the WAV file to NAME, as typed, directories\n"
    "                     included, instead of under the stored name; -o -\n"
    "                     writes to standard output, as -c does\n"
    "  -f, --force        replace an existing file without asking; write\n"
    "                     binary data to a terminal all the same\n"
    "  -q, --quiet        no progress marks and no \"size = \" line; warnings\n"
    "                     and errors still shown\n"
    "  -j, --threads N    decode on N threads, 1 to 64; 0: every core the process\n"
    "                     may run on (default: those, at most 16); the WAV file\n"
    "                     is the same for every N; give -j 1 when many files\n"
    "                     are restored at once (xargs -P, GNU parallel)\n"
    "      --midpoint     restore each stored value v at the middle of the steps\n"
    "                     it stands for, sign(v) * (|v| + 0.5) * factor (0 and\n"
    "                     +-32767 as they are): closer to the original, 1 to 6 dB\n"
    "                     more SNR; use it for files packed with --snr DB\n"
    "                     --midpoint. The default, the format's own restore\n"
    "                     v * factor, gives the bytes of every implementation;\n"
    "                     a .SPQZ marked by spqpack -z --midpoint or spqz\n"
    "                     --midpoint is restored at the midpoint without it\n"
    "      --no-midpoint  the format's own restore, also of a marked .SPQZ; of\n"
    "                     the two, the last one wins\n"
    "  -l, --list FILE... list the packed and coded files, one line each (stored\n"
    "                     name, channels, rate, duration, factor, sizes, ratio,\n"
    "                     complete or cut short), a line of totals for several;\n"
    "                     nothing is restored. Not with -o or -c\n"
    "  -t, --test FILE... test the files without writing anything: a .SPQ by its\n"
    "                     magic, header and length, a .SPQZ decoded whole with its\n"
    "                     CRC-32; a line per damaged or cut file, status 1 if any\n"
    "  -h, --help         show this text\n"
    "      --version      show the program's version\n"
    "\n"
    "Progress goes to standard error when the WAV file goes to standard output.\n"
    "There nothing is written twice: a stream that ends before the samples its\n"
    "header declares is restored in whole blocks (the last padded with up to\n"
    "511 zero samples) under the header it declared, and a warning says so.\n"
    "Pipelines: zstd -dc song.SPQ.zst | spqunpack -o song.restored.wav -";

}  // namespace spq::unpack_messages
