// A directory of its own for a target that runs a whole program: the program
// runs inside work(), and anything that appears beside work() was written
// outside the place where the program may write.
//
//   <temp>/spq-fuzz-XXXXXX/        base, holding nothing but
//   <temp>/spq-fuzz-XXXXXX/work/   the program's working directory
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace spq::fuzz {

class PrivateDirectory {
 public:
  // Creates base and work under the system's temporary directory.
  PrivateDirectory();
  // Removes both with everything in them.
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  const std::filesystem::path& work() const noexcept { return work_; }

  // Makes work() the current directory until leave().
  void enter();
  void leave();

  // Names of the entries in work().
  std::set<std::string> entries() const;
  // True when base holds work() and nothing else.
  bool nothingBesideWork() const;
  // Empties work() and removes anything beside it, for the next input.
  void clear();

 private:
  std::filesystem::path base_;
  std::filesystem::path work_;
  std::filesystem::path previous_;
};

}  // namespace spq::fuzz
