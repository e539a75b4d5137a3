// spqz's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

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

struct ParsedOptions {
  ConvertOptions options;
  std::string error;  // empty when the command line is sound
};

// Options may be grouped ("-dk"); -o takes the rest of its argument or the
// next one; "--" ends the options, and "-" alone is a file name.
ParsedOptions parseConvertOptions(int argc, char** argv);

}  // namespace spq
