/*
 * Keeps a uniquely named base directory for the object's lifetime and switches the whole process's
 * current directory into work_ and back. previous_ is non-empty only between enter() and leave(),
 * which must alternate.
 */
#include "private_directory.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "fuzz_support.h"

namespace spq::fuzz {

namespace fs = std::filesystem;

PrivateDirectory::PrivateDirectory() {
  std::string pattern = (fs::temp_directory_path() / "spq-fuzz-XXXXXX").string();
  // mkdtemp overwrites the X's in pattern with the name it chose, so base_ is set afterwards.
  require(mkdtemp(pattern.data()) != nullptr, "a private directory can be created");
  base_ = pattern;
  work_ = base_ / "work";
  fs::create_directory(work_);
}

PrivateDirectory::~PrivateDirectory() {
  std::error_code ignored;
  // Still entered: step out before the current directory is deleted.
  if (!previous_.empty()) fs::current_path(previous_, ignored);
  fs::remove_all(base_, ignored);
}

void PrivateDirectory::enter() {
  previous_ = fs::current_path();
  fs::current_path(work_);
}

void PrivateDirectory::leave() {
  fs::current_path(previous_);
  previous_.clear();
}

std::set<std::string> PrivateDirectory::entries() const {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(work_))
    names.insert(entry.path().filename().string());
  return names;
}

bool PrivateDirectory::nothingBesideWork() const {
  for (const auto& entry : fs::directory_iterator(base_)) {
    // Iteration yields base_ / name, the way work_ was spelled, so comparing paths suffices.
    if (entry.path() != work_) return false;
  }
  return true;
}

void PrivateDirectory::clear() {
  for (const auto& entry : fs::directory_iterator(base_)) {
    if (entry.path() != work_) fs::remove_all(entry.path());
  }
  // work_ itself stays, as only the constructor creates it.
  for (const auto& entry : fs::directory_iterator(work_)) fs::remove_all(entry.path());
}

}  // namespace spq::fuzz
