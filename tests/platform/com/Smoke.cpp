/*
 * An empty test that passes once the program links and starts.
 */
#include <gtest/gtest.h>
TEST(Smoke, Com) {}
