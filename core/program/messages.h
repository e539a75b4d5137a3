// Texts that more than one program writes to standard error: spqpack,
// spqunpack, spqz and spqmeasure take them from here.
#pragma once

#include <string_view>

#include "files/file_messages.h"

namespace spq::messages {

inline constexpr std::string_view kOutOfMemory = "out of memory";
inline constexpr std::string_view kWouldOverwriteInput = "output would overwrite the input: ";
inline constexpr std::string_view kWarning = "warning: ";
inline constexpr std::string_view kStdinIsTerminal = "standard input is a terminal";
inline constexpr std::string_view kStdoutIsTerminal =
    "standard output is a terminal; -f writes the file there all the same";
inline constexpr std::string_view kTruncated = " is truncated; missing data read as zeros";

// Follows "warning: " and the packed file's name, for spqpack --midpoint
// without -z and spqz -d of a coded file marked for the midpoint restore:
// the choice of restore is not kept in a .SPQ file.
inline constexpr std::string_view kMidpointNotRecorded =
    ": a .SPQ file cannot record the midpoint restore; restore it with \"spqunpack --midpoint\"";

}  // namespace spq::messages
