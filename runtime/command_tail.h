// The program's command tail as the services hand it out.
#pragma once

#include "runtime/text.h"

namespace pw {

// Leading blanks dropped, cut at the first CR or NUL, letters a to z upper-cased; built afresh
// at every call.
String command_tail();

}  // namespace pw
