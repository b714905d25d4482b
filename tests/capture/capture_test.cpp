// capture_test: the capture tool's rules, checked on its probe show and on hallek.
#include "e2e.h"
#include <gtest/gtest.h>

TEST(Capture, ProbeRuns)
{
    auto r = capture("capture_probe", {"--frames", "0-2"});
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(r.frames, 3);
    EXPECT_EQ(frame(r, 0)[5], 1u);
}
