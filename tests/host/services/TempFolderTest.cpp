// The host's temporary files: each host keeps them in a private folder of its own under the
// system's temporary folder (here the test's, through TMPDIR), and nothing is left there once
// the host has stopped.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BureauScript.h"
#include "ServicesFixture.h"
#include "TestDir.h"
#include "f_GlobalAccessIntf.h"
#include "rtl/WideString.h"

namespace {

namespace fs = std::filesystem;

class TempFolderTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        setenv("TMPDIR", tmp_.c_str(), 1);
    }
    void TearDown() override {
        ServicesTest::TearDown();
        unsetenv("TMPDIR");
    }
    // Whether path lies inside folder (below it, not the folder itself).
    static bool Inside(const fs::path& path, const fs::path& folder) {
        const fs::path rel = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(folder));
        return !rel.empty() && rel != "." && *rel.begin() != "..";
    }

    testdir::TestDir dir_;
    const fs::path tmp_ = dir_ / "tmp";
};

TEST_F(TempFolderTest, EveryTemporaryFileOfAHostIsInItsOwnFolderWhichGoesAtTheStop) {
    fs::create_directories(tmp_);
    Install();
    const fs::path temp = rtl::U8(services_->Folders().GetTempDir());
    EXPECT_TRUE(Inside(temp, tmp_)) << temp;
    EXPECT_EQ(fs::status(temp).permissions() & fs::perms::all, fs::perms::owner_all) << "private to the user";

    // The names a plug-in asks for (the export's notice) lie in it and never repeat.
    com::ComPtr<IBaseFuncs> funcs;
    GetBaseFuncs(funcs);
    const std::string first = rtl::U8(funcs->GetTempFileName(u".~tmp"));
    const std::string second = rtl::U8(funcs->GetTempFileName(u".~tmp"));
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        EXPECT_TRUE(Inside(name, temp)) << name;
        EXPECT_EQ(fs::path(name).extension(), ".~tmp");
        std::ofstream(name) << "保存成功。";
    }

    // So do prints until the program names a folder of the user's, and the files of a
    // file-exchange answer.
    EXPECT_TRUE(Inside(services_->Portal().OutputFolder(), temp)) << services_->Portal().OutputFolder();
    services_->Bureau().Script("6043", bureau::script::ReplyFiles({{"SB_HEAD.xml", "<head/>"}}));
    com::ComPtr<INetRequest> request;
    services_->FileNet().NewRequest(u"6043", &request);
    ASSERT_EQ(services_->FileNet().Send(request.Get()), 0);
    EXPECT_TRUE(Inside(services_->FileNet().ResponseFolder(), temp)) << services_->FileNet().ResponseFolder();

    request = nullptr;
    funcs = nullptr;
    TearDown();
    EXPECT_FALSE(fs::exists(temp)) << "the stopped host's folder is gone";
    EXPECT_TRUE(fs::is_empty(tmp_)) << fs::directory_iterator(tmp_)->path();

    // The next host has a folder of its own, so no name of the last one is met again.
    Install();
    EXPECT_NE(rtl::U8(services_->Folders().GetTempDir()), temp.string());
    EXPECT_FALSE(Inside(rtl::U8(services_->Funcs().GetTempFileName(u".~tmp")), temp));
}

TEST_F(TempFolderTest, AHostWithoutServicesHasPrivateFoldersThatGoWithIt) {
    fs::create_directories(tmp_);
    std::string before;
    for (int run = 0; run < 2; ++run) {
        fs::path temp, reports;
        {
            host::THost bare;
            const std::string asked = rtl::U8(bare.GlobalAccess().SysConfig().GetTempDir());
            EXPECT_EQ(rtl::U8(bare.GlobalAccess().SysConfig().GetTempDir()), asked) << "one folder";
            EXPECT_NE(asked, before) << "not the last host's";
            before = asked;
            temp = asked;
            EXPECT_TRUE(Inside(temp, tmp_)) << temp;
            EXPECT_TRUE(fs::is_directory(temp));
            // Prints of a host that was given no output folder.
            reports = bare.GlobalAccess().PortalPlatform().OutputFolder();
            EXPECT_TRUE(Inside(reports, tmp_)) << reports;
            std::ofstream(reports / "r.pdf") << "%PDF-";
        }
        EXPECT_FALSE(fs::exists(temp));
        EXPECT_FALSE(fs::exists(reports));
        EXPECT_TRUE(fs::is_empty(tmp_)) << fs::directory_iterator(tmp_)->path();
    }
}

} // namespace
