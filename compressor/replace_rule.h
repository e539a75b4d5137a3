// Whether spqpack may save its packed file under a name that something
// holds already. Packing the same recording again replaces its packed file;
// anything else there (a WAV file named with -o, the packed file of another
// recording whose name was cut at the same '.') is kept unless -f is given
// or the user says yes at a terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/saved_name.h"

namespace spq {

enum class Saving {
  Free,     // nothing holds the name: saved only if nothing takes it meanwhile
  Replace,  // what the name holds may be replaced
  Refused,  // kept; the reason is written on standard error
};

// What was decided about an output name.
struct SavingDecision {
  Saving saving = Saving::Free;
  // The entry judged replaceable by what it holds or by the user's yes;
  // none with force, which replaces whatever is there.
  std::optional<EntryIdentity> judged;
};

// How the output name may be saved for a run that stores storedName: Free
// when nothing is there; Replace with force, for a packed or coded file that
// stores a name of the same last component (restoredNameFor), or after a
// yes at a terminal; Refused otherwise. Throws FileError (Open) as
// OutputFile would for a name that cannot be saved (a directory, a device),
// before any question.
SavingDecision savingFor(const std::string& name, std::string_view storedName, bool force);

// Whether name may be replaced now, as decision allows: false when another
// entry has taken the place of the one judged.
bool stillAsJudged(const SavingDecision& decision, const std::string& name);

}  // namespace spq
