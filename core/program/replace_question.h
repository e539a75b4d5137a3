// The question asked before an existing file is replaced, as gzip and xz
// ask it: only of a person at a terminal, so that scripts go on as before.
#pragma once

#include <string>
#include <string_view>

namespace spq {

inline constexpr std::string_view kReplacePrompt = " exists; replace it? [y/N] ";
inline constexpr std::string_view kNotReplaced = "not replaced: ";

// True when the run may go on and replace whatever name holds. When a file
// (or a link) exists at name and both standard input and standard error are
// terminals, asks "NAME exists; replace it? [y/N] " on standard error and
// reads one line from standard input: "y" or "yes", in any case, is a yes;
// anything else, or the end of the input, is a no.
bool mayReplace(const std::string& name);

// Whether answer, a line without its newline, says yes.
bool isYes(std::string_view answer);

}  // namespace spq
