/*
 * Checks that the platform layer links and reports a nonzero process id.
 */
#include <gtest/gtest.h>

#include "platform/Platform.h"

TEST(Smoke, Builds) {
    EXPECT_NE(platform::ProcessId(), 0u);
}
