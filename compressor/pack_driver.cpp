#include "pack_driver.h"

namespace spq {

int runPack(int, char**) { return 0; }

}  // namespace spq
