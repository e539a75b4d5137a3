// The question asked before an existing file that holds something else is
// replaced, as gzip and xz ask it: only of a person at a terminal; a script
// is refused instead, and -f replaces without asking.
#pragma once

#include <string>
#include <string_view>

namespace spq {

inline constexpr std::string_view kReplacePrompt = " exists; replace it? [y/N] ";
inline constexpr std::string_view kNotReplaced = "not replaced: ";
// Follows the name of an existing file that a run without a terminal does
// not replace.
inline constexpr std::string_view kExistsForceReplaces = ": exists; -f replaces it";

// True when the run may replace name, which holds something else than the
// run would save there: when both standard input and standard error are
// terminals, asks "NAME exists; replace it? [y/N] " on standard error and
// reads one line from standard input: "y" or "yes", in any case, is a yes.
// Otherwise false, with the reason on standard error: "not replaced: NAME"
// after any other answer or the end of the input, "NAME: exists; -f
// replaces it" without a terminal to ask at.
bool mayReplaceAfterAsking(const std::string& name);

// Whether answer, a line without its newline, says yes.
bool isYes(std::string_view answer);

}  // namespace spq
