// Texts that more than one program writes to standard error: spqpack,
// spqunpack, spqz and spqmeasure take them from here.
#pragma once

#include <string_view>

namespace spq::messages {

inline constexpr std::string_view kFileOpenError = "File open error: ";
inline constexpr std::string_view kFileReadError = "File read error: ";
inline constexpr std::string_view kFileWriteError = "File write error: ";
// Between a file error's name and the system's reason for it.
inline constexpr std::string_view kReasonSeparator = ": ";
inline constexpr std::string_view kOutOfMemory = "out of memory";
inline constexpr std::string_view kWouldOverwriteInput = "output would overwrite the input: ";
inline constexpr std::string_view kWarning = "warning: ";
inline constexpr std::string_view kStdinIsTerminal = "standard input is a terminal";
inline constexpr std::string_view kStdoutIsTerminal =
    "standard output is a terminal; -f writes the file there all the same";
// Follows the output's name when a terminating signal comes once the output
// is saved: the program ends by the signal, the new file in place.
inline constexpr std::string_view kSavedBeforeInterruption = ": saved before the interruption";
inline constexpr std::string_view kTruncated = " is truncated; missing data read as zeros";

// Follows "warning: " and the packed file's name, for spqpack --midpoint
// without -z and spqz -d of a coded file marked for the midpoint restore:
// the choice of restore is not kept in a .SPQ file.
inline constexpr std::string_view kMidpointNotRecorded =
    ": a .SPQ file cannot record the midpoint restore; restore it with \"spqunpack --midpoint\"";

}  // namespace spq::messages
