/*
 * Formats one integer to show that the library links and runs.
 */
#include <gtest/gtest.h>

#include "rtl/Format.h"

TEST(Smoke, Format) { EXPECT_EQ(rtl::Format("%d", {1}), "1"); }
