#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace spq::test {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object is destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }
  // path() / name, as a string.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The names of the entries of directory (files, links, FIFOs, ...).
std::set<std::string> namesIn(const std::filesystem::path& directory);

}  // namespace spq::test
