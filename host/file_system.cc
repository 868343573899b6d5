#include "host/file_system.h"

namespace host {

void attach_file_system(Host&) {}

}  // namespace host
