// spqz's command line.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "program/option_parser.h"

namespace spq {

struct ConvertOptions {
  bool decode = false;    // -d: .SPQZ to packed file
  bool toStdout = false;  // -c
  bool keep = false;      // -k
  bool force = false;     // -f
  bool quiet = false;     // -q
  bool list = false;      // -l, --list: list the files, write nothing
  bool test = false;      // -t, --test: test the files, write nothing
  bool help = false;      // -h, --help
  bool version = false;   // --version
  bool midpoint = false;  // --midpoint, --no-midpoint (the last wins): mark the coded file
  std::optional<std::string> output;  // -o NAME
  std::optional<int> threads;         // -j N, --threads N: 0 to 64, 0 every core
  std::vector<std::string> files;
};

// Options may be grouped as gzip's are ("-dk"); -o takes the rest of its
// argument or the next one; "--" ends the options, and "-" alone is a file
// name. A fault: an unknown option, -o without a name, and options that do
// not go together or not with several files.
std::variant<ConvertOptions, CommandLineFault> parseConvertOptions(int argc, char** argv);

}  // namespace spq
