/*
 * Derives the coded name from the packed one and back from the end of the name alone, without
 * looking at any file; both directions share one suffix test that ignores case.
 */
#include "coded_name.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace spq {
namespace {

bool endsWithNoCase(std::string_view name, std::string_view suffix) {
  // Without this, name.end() minus the suffix's length would point before the start of a shorter
  // name.
  if (name.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(),
                    name.end() - static_cast<std::ptrdiff_t>(suffix.size()), [](char a, char b) {
                      return std::toupper(static_cast<unsigned char>(a)) ==
                             std::toupper(static_cast<unsigned char>(b));
                    });
}

}  // namespace

bool hasCodedSuffix(const std::string& name) { return endsWithNoCase(name, ".SPQZ"); }

std::string codedNameFor(const std::string& name) {
  if (endsWithNoCase(name, ".SPQ")) {
    return name + (std::islower(static_cast<unsigned char>(name.back())) ? "z" : "Z");
  }
  return name + ".SPQZ";
}

std::optional<std::string> packedNameForCoded(const std::string& name) {
  if (!hasCodedSuffix(name)) return std::nullopt;
  // song.wav, coded as song.wav.SPQZ, comes back as song.wav.SPQ, not as song.wav.
  return name.substr(0, name.size() - 1);
}

}  // namespace spq
