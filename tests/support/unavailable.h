// Tests that need what a machine may not give (the superuser, mount namespaces, /dev/fuse):
// where it cannot be had they fail and say why, so that nothing is left untested unnoticed,
// unless PW_ALLOW_SKIP is set (a build as an ordinary user, the Debian package's build), when
// they skip with the same reason.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// In a test body or SetUp: `reason` empty goes on, else the skip or the failure.
#define PW_SKIP_OR_FAIL_UNLESS_AVAILABLE(reason)                                             \
    do {                                                                                     \
        const std::string& pw_unavailable_reason = (reason);                                 \
        if (!pw_unavailable_reason.empty()) {                                                \
            if (std::getenv("PW_ALLOW_SKIP")) GTEST_SKIP() << pw_unavailable_reason;         \
            FAIL() << pw_unavailable_reason << " (PW_ALLOW_SKIP=1 skips this test instead)"; \
        }                                                                                    \
    } while (false)
