// The host settings kept in the host database: what a view writes is read back after the
// host starts again on the same file, texts with quotes and Chinese included.
#include <gtest/gtest.h>

#include <filesystem>

#include "ServicesFixture.h"
#include "TestDir.h"
#include "f_GlobalAccessIntf.h"

namespace {

using SettingsTest = ServicesTest;

WideString Read(const WideString& section, const WideString& key) {
    com::ComPtr<IUserSettings> settings;
    GetUserSettings(settings);
    WideString value;
    settings->ReadString(section, key, u"default", value);
    return value;
}

TEST_F(SettingsTest, ValuesOutliveTheHostAndUnknownKeysGiveTheDefault) {
    const testdir::TestDir dir;
    const std::string file = (dir / "settings.db").string();
    host::THostServiceOptions options;
    options.databasePath = file;
    Install(options);
    {
        com::ComPtr<IUserSettings> settings;
        GetUserSettings(settings);
        settings->WriteString(u"SCJY", u"DownloadXY1", u"1");
        settings->WriteString(u"ShowFrmYLJKHint", u"2024-05", u"it's \"1\" 是");
        settings->WriteString(u"SCJY", u"DownloadXY1", u"0");
    }
    EXPECT_EQ(Read(u"SCJY", u"DownloadXY1"), u"0");
    TearDown();
    SetUp();
    Install(options);
    EXPECT_EQ(Read(u"SCJY", u"DownloadXY1"), u"0");
    EXPECT_EQ(Read(u"ShowFrmYLJKHint", u"2024-05"), u"it's \"1\" 是");
    EXPECT_EQ(Read(u"ShowFrmYLJKHint", u"2024-06"), u"default");
    EXPECT_EQ(Read(u"scjy", u"DownloadXY1"), u"default") << "sections are compared exactly";
    TearDown();
}

} // namespace
