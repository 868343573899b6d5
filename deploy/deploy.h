// pwdeploy, the installer of Linux: runs pwboot on a medium's boot directory, tells from its
// last screen how the run ended, checks PWTEMP.BAT against the boot file, and installs it: the
// old boot file kept under a numbered backup name, the new one put in its place whole, the
// programmer copied beside it when given.
#pragma once

#include "deploy/options.h"

namespace deploy {

// The whole run; gives the exit status (0 installed, 1 cancelled or stopped by a check). A
// failure is thrown as Failure, a signal taken as Interrupted.
int deploy(const Options& options);

}  // namespace deploy
