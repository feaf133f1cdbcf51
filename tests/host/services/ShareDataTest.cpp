// The host's record of module calls and log lines stays bounded over a long desktop session.
#include <gtest/gtest.h>

#include <string>

#include "HostShareData.h"

TEST(ShareDataTest, ALongSessionKeepsTheNewestLinesOnly) {
    com::ComPtr<host::THostShareData> share(new host::THostShareData);
    for (int i = 0; i < 50000; ++i)
        share->WriteLog(("line " + std::to_string(i)).c_str());

    EXPECT_LE(share->LogLines().size(), 20000u);
    EXPECT_GE(share->LogLines().size(), 10000u);
    EXPECT_EQ(share->LogLines().back(), "line 49999");
    EXPECT_EQ(share->Calls().back(), "WriteLog(line 49999)");
    EXPECT_LE(share->Calls().size(), 20000u);
    // What is kept is the newest run, in order.
    const auto& lines = share->LogLines();
    EXPECT_EQ(lines.front(), "line " + std::to_string(50000 - lines.size()));
}
