#include "host/display.h"

namespace host {

void attach_console(Host&) {}

}  // namespace host
