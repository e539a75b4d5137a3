// Descriptors 0 to 2, which the programs may find closed when they start.
//
// A closed one is held on /dev/null, so that no file the program opens
// takes its number and receives console text, or is read as the input.
// Which were closed stays known: standard input or output that carries a
// file (spqpack -, spqunpack -c) must then fail, not read an empty file
// from /dev/null or write the result into it.
#pragma once

#include <string>
#include <string_view>

namespace spq {

// Holds every closed one of descriptors 0 to 2 on /dev/null. Call first in
// a program, once.
void holdStandardStreams() noexcept;

// True when descriptor fd (0, 1 or 2) was closed when the program started.
bool standardStreamWasClosed(int fd) noexcept;

// The argument that stands for standard input, and the names under which
// the standard streams are shown in messages.
inline constexpr std::string_view kStandardInputArgument = "-";
inline constexpr std::string_view kStandardInputName = "standard input";
inline constexpr std::string_view kStandardOutputName = "standard output";

// An input's name as messages show it: "standard input" for "-", any other
// name as typed.
inline std::string shownInputName(const std::string& name) {
  return name == kStandardInputArgument ? std::string(kStandardInputName) : name;
}

}  // namespace spq
