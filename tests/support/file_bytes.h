#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace spq::test {

using Bytes = std::vector<std::uint8_t>;

// The whole content of a file; fails the current test when it cannot be read.
Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);
bool fileExists(const std::string& path);

}  // namespace spq::test
