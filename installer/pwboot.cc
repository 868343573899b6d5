#include "installer/pwboot.h"

namespace pwboot {

void run() {}

}  // namespace pwboot
