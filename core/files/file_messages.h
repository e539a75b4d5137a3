// The texts that the files layer writes itself or hands up: the start of
// the report of a failed open, read or write, before the file's name, and
// the notice of an output saved before a signal ended the run.
#pragma once

#include <string_view>

namespace spq::messages {

inline constexpr std::string_view kFileOpenError = "File open error: ";
inline constexpr std::string_view kFileReadError = "File read error: ";
inline constexpr std::string_view kFileWriteError = "File write error: ";
// Between a file error's name and the system's reason for it.
inline constexpr std::string_view kReasonSeparator = ": ";
// Follows the output's name when a terminating signal comes once the output
// is saved: the program ends by the signal, the new file in place.
inline constexpr std::string_view kSavedBeforeInterruption = ": saved before the interruption";

}  // namespace spq::messages
