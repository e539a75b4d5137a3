#include "replace_rule.h"

#include <sys/stat.h>

#include "files/file_error.h"
#include "files/output_file.h"
#include "packed/damaged_input.h"
#include "packed/packed_file.h"
#include "packed/restored_name.h"
#include "program/replace_question.h"

namespace spq {
namespace {

// Whether the regular file name is a packed or coded file whose stored name
// has the last component of storedName's.
bool storesSameName(const std::string& name, std::string_view storedName) {
  try {
    const PackedFile existing(name);
    const ParsedPackedHeader& parsed = existing.header();
    return parsed.legal() &&
           restoredNameFor(parsed.header.storedName()) == restoredNameFor(storedName);
  } catch (const FileError&) {
  } catch (const DamagedInput&) {
  }
  // What cannot be read as a packed file holds something else.
  return false;
}

}  // namespace

SavingDecision savingFor(const std::string& name, std::string_view storedName, bool force) {
  struct stat entry {};
  if (::lstat(name.c_str(), &entry) != 0) return {Saving::Free, std::nullopt};
  checkSavable(name);
  if (force) return {Saving::Replace, std::nullopt};
  const EntryIdentity judged{entry.st_dev, entry.st_ino};
  if (S_ISREG(entry.st_mode) && storesSameName(name, storedName)) {
    return {Saving::Replace, judged};
  }
  if (mayReplaceAfterAsking(name)) return {Saving::Replace, judged};
  return {Saving::Refused, std::nullopt};
}

bool stillAsJudged(const SavingDecision& decision, const std::string& name) {
  return !decision.judged || entryIdentity(name) == decision.judged;
}

}  // namespace spq
