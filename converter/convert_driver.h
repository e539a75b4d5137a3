#pragma once

namespace spq {

// Runs spqz with its command line (convert_messages.h has its usage and
// help); returns the exit status. Calls console::prepare() first.
int runConvert(int argc, char** argv);

}  // namespace spq
