// pwboot, the boot installer.
#pragma once

#include "runtime/program.h"

namespace pwboot {

inline constexpr pw::ProgramInfo program_info{"PWBOOT  ", true};

// The program's statements, from the first to the end.
void run();

}  // namespace pwboot
