// Texts that spqz writes. The messages it shares with the other programs
// are in core/program/messages.h.
#pragma once

#include <string>
#include <string_view>

namespace spq::convert_messages {

// parseConvertOptions hands this name to the option parser in kRules. The texts below that open
// with ": " hold no name of their own: the caller puts a file's name directly in front.
inline constexpr std::string_view kProgramName = "spqz";
// The same line opens kHelp, spelled out a second time there, so a change to the options has to be
// made in both. It shows short spellings where there are any and leaves out --no-midpoint, --help
// and --version.
inline constexpr std::string_view kUsage =
    "spqz [-d] [-c] [-k] [-f] [-q] [-j N] [--midpoint] [-l | -t] [-o NAME] [file...]";
// Holds only while --help remains a spelling in the option table of convert_options.cpp.
inline constexpr std::string_view kTryHelp = "spqz --help shows the options";
// Given for two or more files. With -o and no file at all the command line passes, since standard
// input is then the one input.
inline constexpr std::string_view kOutputForOneFile = "-o names the output of one file only";
// Tested before the number of files, so "-c -o x a b" gets this text and not the one above. The
// test asks only whether -o was given, so "-c -o -" is refused too, although both ask for standard
// output.
inline constexpr std::string_view kStdoutAndOutput = "-c and -o cannot be used together";
// Coded files one after another are no coded file: -d reads one and calls
// the rest invalid coded data.
inline constexpr std::string_view kCodedStdoutForOneFile =
    "-c codes one file only: several coded files in one stream cannot be restored";
// After the file's name.
inline constexpr std::string_view kAlreadyCoded = ": already a .SPQZ file; -f codes it again";
// Speaks of the name, where kAlreadyCoded speaks of the file itself. Put after a name it reads
// "song.SPQZ: already has the .SPQZ suffix; unchanged".
inline constexpr std::string_view kAlreadyHasSuffix = ": already has the .SPQZ suffix; unchanged";
// Restoring gets the output's name by taking the Z off a name ending in .SPQZ. A name such as
// "song.bin" gives nothing to take off, so the user has to say where the output goes.
inline constexpr std::string_view kUnknownSuffix =
    ": has no .SPQZ suffix; -o NAME or -c says where to write";
// A warning and no failure: any file is coded exactly as it is, and restoring gives the same bytes
// back. As a warning it is left out under -q.
inline constexpr std::string_view kNotPacked =
    ": not a packed file (no SPQ magic); coded byte for byte as it is";
// Followed by ": " and the system's reason.
inline constexpr std::string_view kNotRemoved = ": could not be removed";
// A plain conversion ends by removing its input, which is done to regular files only. With -k or
// -c nothing is removed, so the kind of file no longer stands in the way.
inline constexpr std::string_view kNotRegularFile =
    ": not a regular file; -k or -c converts it and keeps it";
// "It" is the input. The output holds what was read, so removing an input that changed meanwhile
// could lose the only copy of the newer data.
inline constexpr std::string_view kChangedWhileRead = ": changed while it was read; it is kept";
// After the output's name.
inline constexpr std::string_view kOutputExists = ": already exists; -f replaces it";
// An input of a run whose output an earlier input wrote ("song" and
// "song.SPQ" both code to song.SPQZ), all three as shown.
inline std::string writtenEarlier(std::string_view input, std::string_view output,
                                  std::string_view earlier) {
  // For input "song.SPQ", output "song.SPQZ" and earlier "song" this gives "song.SPQ: song.SPQZ
  // was written from song in this run; not written again". Each view is copied into a string
  // before it is joined, so the result owns its text and the views need to live only for the call.
  return std::string(input) + ": " + std::string(output) + " was written from " +
         std::string(earlier) + " in this run; not written again";
}
// Followed by ": " and the system's reason.
inline constexpr std::string_view kTimesNotKept = ": could not take the input's times";
// A whole message, with no file name before it. It concerns coded data only, which is binary and
// unreadable on a screen; -f, otherwise the option to replace an output, overrides it.
inline constexpr std::string_view kTerminalOutput =
    "coded data is not written to a terminal; -f writes it all the same";

// Begins with the usage line.
inline constexpr std::string_view kHelp =
    "spqz [-d] [-c] [-k] [-f] [-q] [-j N] [--midpoint] [-l | -t] [-o NAME] [file...]\n"
    "\n"
    "Codes packed .SPQ files made by spqpack into the smaller .SPQZ form, or\n"
    "restores them: the restored packed file is the original byte for byte.\n"
    "\n"
    "  spqz song.SPQ        writes song.SPQZ and removes song.SPQ\n"
    "  spqz -d song.SPQZ    writes song.SPQ and removes song.SPQZ\n"
    "\n"
    "Options:\n"
    "  -d, --decompress  restore .SPQZ files to packed files\n"
    "  -c, --stdout      write to standard output; the input is kept (coding:\n"
    "                    one file only)\n"
    "  -o NAME, --output NAME, --output=NAME\n"
    "                    write to NAME (one input file only); -o - writes\n"
    "                    to standard output, as -c does\n"
    "  -k, --keep        keep the input file\n"
    "  -f, --force       replace an existing output file; code a file that\n"
    "                    is already coded; write coded data to a terminal\n"
    "  -q, --quiet       leave out warnings\n"
    "  -j, --threads N   code or restore the segments of a .SPQZ on N threads,\n"
    "                    1 to 64;\n"
    "                    0: every core the process may run on (default: those,\n"
    "                    at most 16); the bytes are the same for every N\n"
    "  --midpoint        mark the .SPQZ as made for the midpoint restore, so\n"
    "                    that spqunpack restores it at the midpoint (as\n"
    "                    spqpack -z --midpoint marks it); a .SPQ cannot record\n"
    "                    it: spqz -d of a marked file warns\n"
    "  --no-midpoint     an unmarked .SPQZ (the default); the last one wins\n"
    "  -l, --list        list the files (stored name, channels, rate, duration,\n"
    "                    factor, packed and coded sizes, ratio, complete or cut\n"
    "                    short), totals for several; nothing is written\n"
    "  -t, --test        test the files, writing nothing: a .SPQ by its magic,\n"
    "                    header and length, a .SPQZ decoded whole with its check;\n"
    "                    a line on standard error per damaged or cut file\n"
    "  -h, --help        show this text\n"
    "  --version         show the program's version\n"
    "  --                end of the options\n"
    "\n"
    "Names: coding appends Z to a name ending in .SPQ (z after .spq) and\n"
    ".SPQZ to any other; restoring removes the Z of a name ending in .SPQZ.\n"
    "An output that an earlier file of the run wrote is not written again\n"
    "(song and song.SPQ both give song.SPQZ), also with -f.\n"
    "With no file, standard input goes to standard output.\n"
    "\n"
    "Any file is coded exactly as it is, also a packed file cut short and one\n"
    "that is no packed file (a warning says so). The output is written under\n"
    "a hidden name beside it and renamed only when complete: after a failure\n"
    "or Ctrl-C the name holds what it held before. The input is removed only\n"
    "after its output is complete, and only when it is a regular file that\n"
    "did not change while it was read. The output takes its permission bits,\n"
    "its access and modification times and, when run as root, its owner and\n"
    "group.\n"
    "A damaged .SPQZ file (truncated, check failed) is reported with its name\n"
    "and leaves no output.\n"
    "\n"
    "Exit status:\n"
    "  0  every file was converted\n"
    "  1  a wrong option; a file that cannot be read, written or decoded; an\n"
    "     output that exists (without -f); out of memory; with -l, a file that\n"
    "     is no packed or coded file; with -t, a file damaged or cut short";

}  // namespace spq::convert_messages
