// The output names that spqz derives from its input names.
#pragma once

#include <optional>
#include <string>

namespace spq {

// True when name ends in ".SPQZ", in any case.
bool hasCodedSuffix(const std::string& name);

// The coded file's name: name with Z appended when it ends in ".SPQ" in any
// case (z when its last letter is small), else with ".SPQZ" appended.
std::string codedNameFor(const std::string& name);

// The packed file's name: name without its last letter when it ends in
// ".SPQZ" in any case; nothing otherwise.
std::optional<std::string> packedNameForCoded(const std::string& name);

}  // namespace spq
