// The current host: a service that finds none installed stops at once, saying why.
#include "host/host.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(HostDeathTest, CurrentWithoutAnInstalledHostAbortsWithAMessage) {
    set_current(nullptr);
    EXPECT_EQ(current_or_null(), nullptr);
    EXPECT_DEATH(current(), "no host is installed");
}

TEST(Host, CurrentIsTheInstalledHost) {
    Host installed;
    set_current(&installed);
    EXPECT_EQ(&current(), &installed);
    set_current(nullptr);
}

}  // namespace
}  // namespace host
