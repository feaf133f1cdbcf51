// The host's one start-up, in this process: a refused start of the desktop client is told in a
// real box naming the file and what to do, and ends with 1; a started host prints its reports
// to this user's folder beside the database and says where; the card-network address is the
// host setting.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "DesktopClient.h"
#include "HostDesktopUIService.h"
#include "HostLists.h"
#include "Startup.h"
#include "TestDir.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary so that two reads of one file can be compared byte for byte. A file that is
// empty or cannot be opened gives an empty string, not an error.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives a test its own folder and points the user's data and state folders into it. The
// environment belongs to the whole process, so it is put back in TearDown, while dir_ still
// exists.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host's own folders under the test's, so that no user file is touched.
        for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            // The value is copied at once because a later setenv may invalidate the pointer from
            // getenv. An unset variable is kept as nullopt, which is not the same as one set to an
            // empty text.
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        setenv("XDG_STATE_HOME", (folder_ / "state").c_str(), 1);
    }
    // A variable that was unset before must be unset again; setting it to "" would leave later
    // tests in the process with another environment.
    void TearDown() override {
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    // Builds a path and creates nothing, so a test can still tell whether the start made the file.
    std::string Db(const std::string& name = "host.db") const { return (folder_ / name).string(); }

    // Must stay declared before folder_, which is initialised from it.
    testdir::TestDir dir_;
    const fs::path folder_ = dir_.Path();
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Presses "确定" in the box that the start shows, once it is open (looked for every 20 ms, at
// most `tries` times), and keeps its text.
void AnswerTheBox(QString* seen, int tries = 500) {
    // The wait runs on the event loop, so it has to be queued before the call that blocks in the
    // box. With 500 tries of 20 ms it gives up after about ten seconds. The pointer is kept by the
    // pending timer, so the string must outlive it.
    QTimer::singleShot(20, [seen, tries] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // A box that exists but is not yet shown is passed over, and a later try finds it.
            if (!box || !box->isVisible()) continue;
            *seen = box->text();
            // The text has been taken by now, since the click may close the box and let the
            // blocked start return.
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("确定")) b->click();
            return;
        }
        // The timer fires once, so another look has to be queued with one try fewer.
        if (tries > 0) AnswerTheBox(seen, tries - 1);
    });
}

TEST_F(StartupTest, ARefusedStartOfTheDesktopClientIsToldInABoxAndEndsWithOne) {
    const std::string foreign = Db("foreign.db");
    {
        sqlite3* db = nullptr;
        sqlite3_open(foreign.c_str(), &db);
        // SQLite writes the file when a statement needs it, so the table both creates the file and
        // makes it a real database that is not the host's.
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes (x TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const std::string busy = Db("busy.db");
    // Held until the test ends, so that the first case meets a database already in use.
    auto held = host::TDatabaseLock::Acquire(busy);
    struct Case {
        std::string path, says;
    };
    // The expected texts begin with the closing quotation mark. Joined to “ and the path below,
    // they prove that the box names exactly this file and goes straight on with the reason.
    const std::vector<Case> cases = {
        {busy, "”正被另一个 qorhost 使用，同一数据库同时只能运行一个 qorhost。\n请先关闭另一个 qorhost"},
        {foreign, "”不是 qorhost 的数据库，无法使用。\n文件保持原样，未作任何改动。请用 --db 指定"},
        {folder_.string(), "”：这是一个文件夹，不是文件。\n请用 --db 指定一个可以读写的文件路径。"},
        {(folder_ / "missing" / "host.db").string(), "”：它所在的文件夹不存在。\n请用 --db 指定"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A folder or a missing path has no bytes to compare; the empty text makes the check after
        // the start skip it.
        const std::string before = fs::is_regular_file(c.path) ? Read(c.path) : "";
        com::ComPtr<host::THostDesktopUIService> ui(new host::THostDesktopUIService());
        QString seen;
        // Armed before the start, because RunDesktopClient does not come back until the box is
        // answered.
        AnswerTheBox(&seen);
        qorhost::TDesktopOptions options;
        options.database = c.path;
        EXPECT_EQ(qorhost::RunDesktopClient(options, ui.Get()), 1);
        EXPECT_NE(seen.toStdString().find("“" + c.path + c.says), std::string::npos) << seen.toStdString();
        if (!before.empty()) {
            // Compared inside EXPECT_TRUE so that a failure prints the message and not the binary
            // content of two databases.
            EXPECT_TRUE(Read(c.path) == before) << "the refused file was changed";
        }
    }
    // A refusal must leave nothing behind: neither the missing folder made on the way nor a
    // fallback to the default database under XDG_DATA_HOME.
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
    EXPECT_FALSE(fs::exists(folder_ / "data" / "qorhost" / "qorhost.db")) << "the default database was used";
}

TEST_F(StartupTest, APrintGoesToTheUsersFolderBesideTheDatabaseAndTellsWhere) {
    com::ComPtr<host::THostUIService> ui(new host::THostUIService());
    qorhost::TStartOptions options;
    options.database = Db();
    options.ui = ui.Get();
    auto run = qorhost::THostRun::Start(options);
    // The output folder comes from the place of the database: host.db in folder_ gives
    // folder_/output. The log goes under XDG_STATE_HOME instead.
    EXPECT_EQ(run->OutputFolder(), (folder_ / "output").string());
    EXPECT_TRUE(fs::exists(Db() + "-bureau")) << "the bureau's ledger beside the database";
    EXPECT_TRUE(fs::exists(folder_ / "state" / "qorhost" / "qorhost.log"));

    com::ComPtr<host::TStringList> params(new host::TStringList());
    params->SetValue("NSRMC", "x");
    WideString error;
    auto& portal = run->Host().GlobalAccess().PortalPlatform();
    ASSERT_TRUE(portal.PrintReport(u"rpt_ScjyTaxPayYHJKPZ.rav", u"", u"", 1, 0, 0, nullptr, params.Get(),
                                   error, nullptr))
        << rtl::U8(error);
    const std::string pdf = portal.Prints().back().pdfPath;
    EXPECT_EQ(fs::path(pdf).parent_path(), folder_ / "output" / "reports");
    // The mask drops bits other than permissions. Folders must be 0700 and the PDF 0600, so that
    // other users can neither list nor read the reports.
    for (const fs::path& made : {folder_ / "output", folder_ / "output" / "reports"})
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::mask, fs::perms::owner_all) << made;
    EXPECT_EQ(fs::status(pdf).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
    // Stops the test here when nothing was shown, since back() on an empty list is undefined.
    ASSERT_FALSE(ui->Calls().empty());
    EXPECT_EQ(ui->Calls().back().kind, "ShowMessage");
    EXPECT_NE(ui->Calls().back().text.find(pdf), std::string::npos) << ui->Calls().back().text;
}

// Before any view can pay, each payment left waiting is asked by the road it went: an agreement
// payment by its serial number (J101), a card-network one by the result query (J147), which a
// J101 would only have the bureau refuse and the item made payable.
TEST_F(StartupTest, WhatAnEarlierRunLeftWaitingIsAskedFirstByItsOwnRoadWithProgressShown) {
    // Taken from the first run because the debit row inserted below has to carry this agent's
    // number.
    int32_t agent = 0;
    {
        // The first run fills a new database and ends with this block. It must be gone before the
        // rows are edited and the second start opens the same file.
        qorhost::TStartOptions first;
        first.database = Db();
        auto run = qorhost::THostRun::Start(first);
        EXPECT_TRUE(run->StartupFeedback().empty()) << "nothing waits on a new database";
        EXPECT_EQ(run->Services().Bureau().ReceivedCount("J101"), 0u);
        agent = run->Services().Agent().GetKJYWRID();
    }
    {
        // Besides, a withholding debit over the file exchange left sent: no serial number.
        const std::string sql =
            "UPDATE QOR_SCJY_JKZB SET JKLX = 1, JKZT = 5, YBLSH = 'Y-LOST' "
            "WHERE SBXH = '10013701000000500001'; "
            "UPDATE QOR_SCJY_JKZB SET JKLX = 2, JKZT = 6 WHERE SBXH = '10013701000000500002'; "
            "INSERT INTO JKZB (KJYWRID, WYSBH, KKFHDM) VALUES (" +
            std::to_string(agent) + ", 'W-LEFT', '003')";
        sqlite3* db = nullptr;
        sqlite3_open(Db().c_str(), &db);
        // SQLITE_OK shows that the three statements ran, not that the updates matched a row. The
        // request counts after the second start show that.
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    com::ComPtr<host::THostUIService> ui(new host::THostUIService());
    qorhost::TStartOptions options;
    options.database = Db();
    options.ui = ui.Get();
    // The bodies of the requests are read below, not just their number.
    options.keepRequests = true;
    auto run = qorhost::THostRun::Start(options);
    auto& bureau = run->Services().Bureau();
    // Exactly one request, and checked with ASSERT because the next line indexes it. The serial
    // number in the body ties it to the first updated row.
    ASSERT_EQ(bureau.Received("J101").size(), 1u);
    EXPECT_NE(bureau.Received("J101")[0].body.find("Y-LOST"), std::string::npos);
    ASSERT_EQ(bureau.Received("J147").size(), 1u);
    EXPECT_NE(bureau.Received("J147")[0].body.find("10013701000000500002"), std::string::npos);
    EXPECT_TRUE(bureau.Received("J100").empty()) << "nothing is paid at the start";
    const auto& progress = ui->ProgressView().Calls();
    EXPECT_NE(std::find(progress.begin(), progress.end(), "Show(正在获取缴款反馈信息,100,进度)"),
              progress.end());
    // The progress view is hidden again once Start returns, so the asking was finished within the
    // start.
    EXPECT_FALSE(ui->ProgressView().Visible());
    EXPECT_NE(run->StartupFeedback().find("本次共获取1条缴款记录反馈"), std::string::npos)
        << run->StartupFeedback();
    // Matches the beginning of a log entry, not a part of it. A plain "FeedBack" would also match
    // "FeedBack_YB", so the debit step is named with its bracket.
    auto logged = [&](const std::string& step) {
        for (const auto& entry : run->Host().Debugger().Messages("Host"))
            if (entry.rfind("start-up feedback: " + step, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(logged("FeedBack_SFXY (payments sent before)"));
    EXPECT_TRUE(logged("FeedBack (debits sent before)")) << "the file-exchange debit was not asked";
    EXPECT_FALSE(logged("FeedBack_YB")) << "no asynchronous payment waits";
}

TEST_F(StartupTest, TheCardNetworkAddressIsTheHostSetting) {
    struct Case {
        const char* setting; // nullptr: not set
        std::string host;
        int32_t port;
    };
    // An empty host means that the setting is refused. Without a port the scheme decides: http
    // gives 80 and https 443. Refused are another scheme, a port above 65535, a path and an
    // address without a host.
    const std::vector<Case> cases = {
        {nullptr, "https://127.0.0.1", 8443},
        {"https://pay.example.cn:9443", "https://pay.example.cn", 9443},
        {"http://10.0.0.7", "http://10.0.0.7", 80},
        {"https://pay.example.cn", "https://pay.example.cn", 443},
        {"ftp://pay.example.cn:21", "", 0},
        {"http://pay.example.cn:99999", "", 0},
        {"http://pay.example.cn/path", "", 0},
        {"http://", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(not set)");
        // The case's place in the vector names its database, so the third case uses 2.db and no
        // setting leaks into the next case.
        const std::string db = Db(std::to_string(&c - cases.data()) + ".db");
        // The setting is written through a run that is a temporary: it ends with the statement,
        // before the second start opens the same database.
        if (c.setting) {
            qorhost::TStartOptions first;
            first.database = db;
            qorhost::THostRun::Start(first)->Services().Settings().WriteString(
                rtl::W(qorhost::kPaymentAddressSection), rtl::W(qorhost::kPaymentAddressKey),
                rtl::W(c.setting));
        }
        qorhost::TStartOptions options;
        options.database = db;
        auto run = qorhost::THostRun::Start(options);
        WideString host, second;
        // Started at -1, which no case expects, so a port left unwritten cannot pass for an
        // answer.
        int32_t port = -1, fourth = -1;
        const bool given =
            run->Host().GlobalAccess().PortalPlatform().GetProxyAddress(host, second, port, fourth, u"");
        EXPECT_EQ(given, !c.host.empty());
        EXPECT_EQ(rtl::U8(host), c.host);
        if (given) {
            EXPECT_EQ(port, c.port);
        }
    }
}

} // namespace
