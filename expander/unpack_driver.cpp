#include "unpack_driver.h"

namespace spq {

int runUnpack(int, char**) { return 0; }

}  // namespace spq
