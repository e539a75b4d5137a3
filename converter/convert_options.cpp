#include "convert_options.h"

#include <string_view>

#include "convert_messages.h"
#include "files/printable_name.h"
#include "program/command_line.h"
#include "program/packed_scan.h"

namespace spq {
namespace {

struct LongOption {
  std::string_view name;
  bool ConvertOptions::*flag;
};

constexpr LongOption kLongOptions[] = {
    {"--decompress", &ConvertOptions::decode}, {"--stdout", &ConvertOptions::toStdout},
    {"--keep", &ConvertOptions::keep},         {"--force", &ConvertOptions::force},
    {"--quiet", &ConvertOptions::quiet},       {"--help", &ConvertOptions::help},
    {"--version", &ConvertOptions::version},   {"--list", &ConvertOptions::list},
    {"--test", &ConvertOptions::test},
};

bool ConvertOptions::*shortFlag(char letter) {
  switch (letter) {
    case 'd':
      return &ConvertOptions::decode;
    case 'c':
      return &ConvertOptions::toStdout;
    case 'k':
      return &ConvertOptions::keep;
    case 'f':
      return &ConvertOptions::force;
    case 'q':
      return &ConvertOptions::quiet;
    case 'h':
      return &ConvertOptions::help;
    case 'l':
      return &ConvertOptions::list;
    case 't':
      return &ConvertOptions::test;
    default:
      return nullptr;
  }
}

}  // namespace

ParsedOptions parseConvertOptions(int argc, char** argv) {
  ParsedOptions parsed;
  ConvertOptions& o = parsed.options;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      o.files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--midpoint" || arg == "--no-midpoint") {
      o.midpoint = arg == "--midpoint";
      continue;
    }
    if (arg == "--threads" || arg.starts_with("-j")) {
      const bool attached = arg.starts_with("-j") && arg.size() > 2;
      if (!attached && i + 1 == argc) {
        return {o, std::string(arg == "--threads" ? "--threads" : "-j") + " needs a number"};
      }
      const std::string_view value = attached ? arg.substr(2) : std::string_view(argv[++i]);
      o.threads = threadCount(value);
      if (!o.threads) {
        return {o, std::string(arg.starts_with("-j") ? "-j" : "--threads") +
                       " needs a number from 0 to 64, not \"" + printableName(value) + '"'};
      }
      continue;
    }
    if (arg.starts_with("--")) {
      if (arg == "--output") {
        if (i + 1 == argc) return {o, std::string(convert_messages::kNoOutputName)};
        o.output = argv[++i];
        continue;
      }
      bool known = false;
      for (const LongOption& option : kLongOptions) {
        if (arg == option.name) {
          o.*option.flag = true;
          known = true;
        }
      }
      if (!known) return {o, std::string(convert_messages::kUnknownOption) + printableName(arg)};
      continue;
    }
    for (std::size_t j = 1; j < arg.size(); ++j) {
      if (arg[j] == 'o') {
        if (j + 1 < arg.size()) {
          o.output = std::string(arg.substr(j + 1));
        } else if (i + 1 < argc) {
          o.output = argv[++i];
        } else {
          return {o, std::string(convert_messages::kNoOutputName)};
        }
        break;
      }
      bool ConvertOptions::*flag = shortFlag(arg[j]);
      if (flag == nullptr) {
        return {o, std::string(convert_messages::kUnknownOption) + "-" +
                       printableName(arg.substr(j, 1))};
      }
      o.*flag = true;
    }
  }
  if (const auto fault = examinationFault(o.list, o.test, o.output || o.toStdout)) {
    parsed.error = *fault;
  } else if (o.output && o.toStdout) {
    parsed.error = convert_messages::kStdoutAndOutput;
  } else if (o.output && o.files.size() > 1) {
    parsed.error = convert_messages::kOutputForOneFile;
  } else if (o.toStdout && !o.decode && o.files.size() > 1) {
    parsed.error = convert_messages::kCodedStdoutForOneFile;
  }
  return parsed;
}

}  // namespace spq
