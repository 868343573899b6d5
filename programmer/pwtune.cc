#include "programmer/pwtune.h"

namespace pwtune {

void run() {}

}  // namespace pwtune
