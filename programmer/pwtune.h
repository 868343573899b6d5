// pwtune, the card programmer.
#pragma once

#include "runtime/program.h"

namespace pwtune {

inline constexpr pw::ProgramInfo program_info{"PWTUNE  ", false};

// The program's statements, from the first to the end.
void run();

}  // namespace pwtune
