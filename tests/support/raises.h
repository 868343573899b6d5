// Test helpers for run-time failures.
#pragma once

#include <gtest/gtest.h>

#include "runtime/errors.h"

namespace pw::testing {

// The error code that the call raised, or 0 when it returned.
template <typename Call>
int raised_code(Call&& call) {
    try {
        call();
    } catch (const UntrappedFailure& raised) {
        return raised.failure.code;
    }
    return 0;
}

}  // namespace pw::testing

#define EXPECT_RAISES(code, statement) \
    EXPECT_EQ(::pw::testing::raised_code([&] { statement; }), (code)) << #statement
