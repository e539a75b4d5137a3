#include "program/option_parser.h"

#include "files/printable_name.h"

namespace spq {
namespace {

constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kLongPrefix = "--";
constexpr std::size_t kShortLength = 2;  // "-j"

// An argument that begins with '-' as an option does: "-" alone is
// standard input.
bool looksLikeOption(std::string_view argument) {
  return argument.size() > 1 && argument.front() == '-';
}

// One pass over argv by one program's rules.
class ArgumentReader {
 public:
  ArgumentReader(const OptionRules& rules, int argc, char** argv, const OptionTaker& take)
      : rules_(rules), argc_(argc), argv_(argv), take_(take) {}

  std::variant<ReadArguments, CommandLineFault> read() {
    bool optionsEnded = false;
    for (next_ = 1; next_ < argc_; ++next_) {
      const std::string_view argument = argv_[next_];
      if (optionsEnded || !looksLikeOption(argument) ||
          (rules_.optionsBeforeFiles && !read_.positional.empty())) {
        read_.positional.emplace_back(argument);
        continue;
      }
      if (argument == kEndOfOptions) {
        optionsEnded = true;
        continue;
      }
      std::optional<CommandLineFault> fault;
      if (const OptionSpec* exact = find(argument)) {
        fault = takeOption(*exact, std::nullopt);
        optionsEnded = exact->endsOptions;
      } else if (argument.starts_with(kLongPrefix)) {
        fault = readLong(argument);
      } else if (rules_.groupsShortOptions) {
        fault = readGroup(argument);
      } else {
        fault = readShort(argument);
      }
      if (fault) return *fault;
    }
    return std::move(read_);
  }

 private:
  const OptionSpec* find(std::string_view spelling) const {
    for (const OptionSpec& option : rules_.options) {
      if (option.spelling == spelling) return &option;
    }
    return nullptr;
  }

  // "--output=x" where '=' gives values, or an unknown option.
  std::optional<CommandLineFault> readLong(std::string_view argument) {
    const std::size_t equals = argument.find('=');
    if (!rules_.valueAfterEquals || equals == std::string_view::npos) {
      return unknownOption(argument);
    }
    const std::string_view spelling = argument.substr(0, equals);
    const OptionSpec* option = find(spelling);
    if (option == nullptr) return unknownOption(spelling);
    return takeOption(*option, argument.substr(equals + 1));
  }

  // "-j4": a short option that takes a value, the value attached. Anything
  // else is left to the program as an argument like an option.
  std::optional<CommandLineFault> readShort(std::string_view argument) {
    const OptionSpec* option = find(argument.substr(0, kShortLength));
    if (option == nullptr || option->value.empty()) {
      read_.optionLike.push_back(read_.positional.size());
      read_.positional.emplace_back(argument);
      return std::nullopt;
    }
    return takeOption(*option, argument.substr(kShortLength));
  }

  // "-dk", "-kNAME": letter by letter until one that takes a value.
  std::optional<CommandLineFault> readGroup(std::string_view argument) {
    for (std::size_t letter = 1; letter < argument.size(); ++letter) {
      const std::string spelling = std::string{'-', argument[letter]};
      const OptionSpec* option = find(spelling);
      if (option == nullptr) return unknownOption(spelling);
      if (!option->value.empty()) {
        const std::string_view rest = argument.substr(letter + 1);
        return takeOption(*option,
                          rest.empty() ? std::nullopt : std::optional<std::string_view>(rest));
      }
      if (auto fault = takeOption(*option, std::nullopt)) return fault;
    }
    return std::nullopt;
  }

  // Hands option to the program with its value: typed with it, or else the
  // next argument for one that takes a value.
  std::optional<CommandLineFault> takeOption(const OptionSpec& option,
                                             std::optional<std::string_view> typedValue) {
    const std::string shown(option.shownAs.empty() ? option.spelling : option.shownAs);
    if (!option.program.empty() && option.program != rules_.program) {
      return CommandLineFault{shown + " is an option of " + std::string(option.program) +
                              ", not of " + std::string(rules_.program)};
    }
    if (option.value.empty()) {
      if (typedValue) return CommandLineFault{shown + " takes no value"};
      take_(option.id, {});
      return std::nullopt;
    }
    // "--output=" names nothing, as "-o" at the end of the line does.
    if ((!typedValue && next_ + 1 == argc_) || (typedValue && typedValue->empty())) {
      return CommandLineFault{shown + " needs " + std::string(option.value)};
    }
    const std::string_view value = typedValue ? *typedValue : std::string_view(argv_[++next_]);
    if (!take_(option.id, value)) {
      return CommandLineFault{shown + " needs " + std::string(option.value) +
                              std::string(option.range) + ", not \"" + printableName(value) + '"'};
    }
    return std::nullopt;
  }

  const OptionRules& rules_;
  const int argc_;
  char** const argv_;
  const OptionTaker& take_;
  int next_ = 1;  // the argument being read
  ReadArguments read_;
};

}  // namespace

CommandLineFault unknownOption(std::string_view spelling) {
  return CommandLineFault{"unknown option: " + printableName(spelling)};
}

std::variant<ReadArguments, CommandLineFault> readArguments(const OptionRules& rules, int argc,
                                                            char** argv, const OptionTaker& take) {
  return ArgumentReader(rules, argc, argv, take).read();
}

}  // namespace spq
