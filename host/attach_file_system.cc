#include "host/attach_file_system.h"

#include <unistd.h>

#include <climits>

#include "host/files/host_file_system.h"
#include "host/host.h"
#include "host/settings.h"

namespace host {

namespace {
std::string working_directory() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer)) return buffer;
    return ".";
}
}  // namespace

void attach_file_system(Host& host) {
    host.files = make_host_file_system(
        [](const std::string& name) { return setting(name.c_str()); }, working_directory());
}

}  // namespace host
