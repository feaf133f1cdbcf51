// The process-wide pump hook that the services call between steps.
#include <gtest/gtest.h>

#include "winapi/MessagePump.h"

namespace {
int g_pumped = 0;
void CountingPump() {
    ++g_pumped;
}
} // namespace

TEST(MessagePump, DoesNothingUntilSetThenRunsThePump) {
    auto previous = winapi::SetMessagePump(nullptr);
    g_pumped = 0;
    winapi::ProcessMessages();
    EXPECT_EQ(winapi::SetMessagePump(&CountingPump), nullptr);
    winapi::ProcessMessages();
    winapi::ProcessMessages();
    EXPECT_EQ(g_pumped, 2);
    EXPECT_EQ(winapi::SetMessagePump(previous), &CountingPump);
}
