// The current host: a service that finds none installed stops at once, saying why.
#include "host/host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace host {
namespace {

TEST(HostDeathTest, CurrentWithoutAnInstalledHostAbortsWithAMessage) {
    set_current(nullptr);
    EXPECT_EQ(current_or_null(), nullptr);
    EXPECT_DEATH(current(), "no host is installed");
}

// The message is one whole line, and nothing else reaches standard error.
TEST(HostDeathTest, TheMessageIsOneLine) {
    set_current(nullptr);
    EXPECT_DEATH(current(), ::testing::Eq("host::current(): no host is installed "
                                          "(host::set_current was not called)\n"));
}

TEST(Host, CurrentIsTheInstalledHost) {
    Host installed;
    set_current(&installed);
    EXPECT_EQ(&current(), &installed);
    set_current(nullptr);
}

}  // namespace
}  // namespace host
