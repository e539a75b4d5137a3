/*
 * Gives each test its own scratch directory, deleted with the object, and lists a directory's
 * entries by name.
 */
#include "temp_dir.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace spq::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "spq-test-XXXXXX").string();
  // Replaces the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overloads report failures without throwing, which a destructor must not do.
  std::error_code ignored;
  // Tests may leave read-only entries behind; make them removable first.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::set<std::string> namesIn(const std::filesystem::path& directory) {
  std::set<std::string> found;
  // Lists one level only, without "." and "..".
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    found.insert(entry.path().filename().string());
  }
  return found;
}

}  // namespace spq::test
