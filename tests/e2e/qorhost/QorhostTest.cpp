// The host program as a user starts it, on database files in a temporary folder: two hosts
// at once, a kill at any point and the next start, damaged or unfit files, a bad path. What
// each run leaves is read from the files afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BureauLedger.h"
#include "HostDatabaseLock.h"
#include "TestDir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every start of the program goes through here, so that a flag all runs need is added once.
std::vector<std::string> QorhostCommand(const std::vector<std::string>& args) {
    // The console roads; without the flag the program is the desktop client.
    std::vector<std::string> command = {std::string(QOR_BIN_DIR) + "qorhost", "--console"};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

struct TProcess {
    pid_t pid = -1;
    fs::path out, err;
};

struct TResult {
    int exit = -1;
    std::string out, err;
};

class QorhostTest : public ::testing::Test {
protected:
    testdir::TestDir dir_;
    const fs::path folder_ = dir_.Path();

    std::string Db(const std::string& name = "host.db") const { return (folder_ / name).string(); }

    TProcess Start(const std::vector<std::string>& args) {
        TProcess p;
        const std::string tag = std::to_string(++runs_);
        p.out = folder_ / ("out" + tag);
        p.err = folder_ / ("err" + tag);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, p.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, p.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> command = QorhostCommand(args);
        std::vector<char*> argv;
        for (auto& a : command)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // The program's own folders under the test's, so that no user file is touched.
        std::vector<std::string> env = testdir::OwnFolders(folder_);
        env.push_back("QT_QPA_PLATFORM=offscreen");
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (entry.rfind("ASAN_", 0) == 0 || entry.rfind("LSAN_", 0) == 0 ||
                entry.rfind("UBSAN_", 0) == 0 || entry.rfind("PATH=", 0) == 0)
                env.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&p.pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return p;
    }
    TResult Wait(const TProcess& p) {
        int status = 0;
        ::waitpid(p.pid, &status, 0);
        TResult r;
        r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = Read(p.out);
        r.err = Read(p.err);
        return r;
    }
    TResult Run(const std::vector<std::string>& args) { return Wait(Start(args)); }

    // Rows of a select on a database file, columns joined by "|".
    std::vector<std::string> Select(const std::string& path, const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            ADD_FAILURE() << "cannot open " << path;
            return rows;
        }
        sqlite3_exec(
            db, sql.c_str(),
            [](void* out, int n, char** values, char**) {
                std::string row;
                for (int i = 0; i < n; ++i)
                    row += (i ? "|" : "") + std::string(values[i] ? values[i] : "");
                static_cast<std::vector<std::string>*>(out)->push_back(row);
                return 0;
            },
            &rows, nullptr);
        sqlite3_close(db);
        return rows;
    }

    // The bureau's payments as its file remembers them.
    // The payments of one request code (or every one), in the order the bureau took them.
    std::vector<bureau::TPayment> Payments(const std::string& database, const std::string& code = "J100") {
        if (!fs::exists(database + "-bureau")) return {};
        std::vector<bureau::TPayment> found;
        for (auto& p : bureau::TLedger::Open(database + "-bureau", bureau::TLedger()).payments)
            if (code.empty() || p.code == code) found.push_back(std::move(p));
        return found;
    }

    // Money moved once: no declaration sent to the bureau twice, and every payment the bureau
    // took is the serial number of its declaration's row.
    void ExpectPaidOnce(const std::string& database) {
        std::map<std::string, int> sent;
        std::set<std::string> stored;
        for (const auto& row : Select(database, "select YBLSH from QOR_SCJY_JKZB"))
            stored.insert(row);
        for (const auto& payment : Payments(database, "")) {
            for (const auto& sbxh : payment.sbxhs)
                EXPECT_EQ(++sent[payment.code + sbxh], 1) << "sent twice: " << sbxh;
            // Agreement payments carry the row's serial number; a voucher or card payment is
            // booked under its e-ticket or order number, and the withholding debit (6044)
            // answers in the same exchange without one.
            if (payment.code == "J100") {
                EXPECT_TRUE(stored.count(payment.yblsh))
                    << "a sent serial number was lost: " << payment.yblsh;
            }
        }
        // Every withholding line the bureau debited is stored as debited, or its batch still
        // waits for the bureau ("003") when the run died inside the exchange: never payable again.
        std::set<std::string> debitedBatches;
        for (const auto& row :
             Select(database, "select WYSBH from JKZB where KKFHDM in ('000', '001', '003')"))
            debitedBatches.insert(row);
        for (const auto& payment : Payments(database, "6044"))
            for (const auto& line : payment.sbxhs)
                EXPECT_TRUE(debitedBatches.count(line.substr(0, line.find('/'))))
                    << "a debit was not stored: " << line;
    }

    int runs_ = 0;
};

} // namespace

TEST_F(QorhostTest, TwoHostsStartedTogetherPayEachDeclarationOnce) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const std::string db = Db("together" + std::to_string(attempt) + ".db");
        TProcess a = Start({db});
        TProcess b = Start({db});
        TResult ra = Wait(a), rb = Wait(b);
        for (const TResult* r : {&ra, &rb}) {
            if (r->exit == 0) continue;
            EXPECT_EQ(r->exit, 1) << r->err;
            EXPECT_NE(r->err.find("\"" + db + "\" is in use by another qorhost"), std::string::npos)
                << r->err;
        }
        EXPECT_TRUE(ra.exit == 0 || rb.exit == 0) << ra.err << rb.err;
        EXPECT_TRUE(fs::is_empty(folder_ / "tmp")) << "a run left temporary files";
        ExpectPaidOnce(db);
        // Two by agreement, one voucher paid at the bank, one card-network order.
        EXPECT_EQ(Select(db, "select count(*) from QOR_SCJY_JKZB where JKZT = 1"),
                  std::vector<std::string>{"4"});
    }
}

TEST_F(QorhostTest, SecondHostStopsAtOnceNamingTheFile) {
    auto lock = host::TDatabaseLock::Acquire(Db());
    auto start = std::chrono::steady_clock::now();
    TResult r = Run({Db()});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("qorhost: The database \"" + Db() +
                         "\" is in use by another qorhost; only one may run on a database at a time."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(fs::file_size(Db()), 0u) << "nothing written to the file of the other host";
}

TEST_F(QorhostTest, KilledAnywhereThenStartedAgainPaysNothingTwice) {
    // How long one run takes here, so that the kills land all over it.
    auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(Run({Db("timing.db")}).exit, 0);
    const auto span =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
    std::mt19937 random(20241226);
    for (int attempt = 0; attempt < 20; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const std::string db = Db("killed" + std::to_string(attempt) + ".db");
        TProcess p = Start({db});
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (span.count() + 1)));
        ::kill(p.pid, SIGKILL);
        Wait(p);

        TResult again = Run({db});
        ASSERT_EQ(again.exit, 0) << again.err;
        EXPECT_EQ(Select(db, "pragma integrity_check"), std::vector<std::string>{"ok"});
        if (fs::exists(db + "-bureau")) {
            EXPECT_EQ(Select(db + "-bureau", "pragma integrity_check"), std::vector<std::string>{"ok"});
        }
        ExpectPaidOnce(db);
        // Whatever the kill left waiting got its feedback; the two owed by agreement, the
        // voucher's and the card order's declarations are paid.
        EXPECT_EQ(Select(db, "select SBXH, JKZT from QOR_SCJY_JKZB where JKZT <> 0 order by SBXH"),
                  (std::vector<std::string>{"10013701000000500001|1", "10013701000000500002|1",
                                            "10013701000000500011|1", "10013701000000500012|1"}));
    }
}

TEST_F(QorhostTest, DamagedOrUnfitDatabaseIsRefusedAndLeftAsItWas) {
    auto make = [&](const std::string& path, const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    const std::string jkzbColumns =
        "KJYWRID INTEGER, NSRID TEXT, SKSSQQ TEXT, SKSSQZ TEXT, BBLB INTEGER, SBLX INTEGER, "
        "SBXH TEXT, JKLX INTEGER, JKZT INTEGER, JKSJ TEXT, JKFKXX TEXT, ";
    struct Case {
        const char* name;
        std::function<void(const std::string&)> arrange;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"corrupt",
         [&](const std::string& path) {
             ASSERT_EQ(Run({path}).exit, 0);
             std::string bytes = Read(path);
             // The header of the second page: no longer a page of a table.
             for (size_t i = 4096; i < bytes.size() && i < 4096 + 64; ++i)
                 bytes[i] = '\x5a';
             std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
         },
         "is damaged"},
        {"truncated",
         [&](const std::string& path) {
             ASSERT_EQ(Run({path}).exit, 0);
             fs::resize_file(path, 4096 + 512);
         },
         "is damaged"},
        {"not a database", [](const std::string& path) { std::ofstream(path) << std::string(5000, 'q'); },
         "is damaged: file is not a database"},
        {"payment table without its key",
         [&](const std::string& path) {
             make(path, "CREATE TABLE QOR_SCJY_JKZB (" + jkzbColumns +
                            "YBLSH TEXT, SFXYDJUUID TEXT, DYCS INTEGER, YHDDZSPHM TEXT)");
         },
         "does not fit this program: table QOR_SCJY_JKZB lacks the unique key (KJYWRID, NSRID, SKSSQQ, "
         "SKSSQZ, "
         "BBLB, SBLX)"},
        {"payment table without a column",
         [&](const std::string& path) {
             make(
                 path,
                 "CREATE TABLE QOR_SCJY_JKZB (" + jkzbColumns +
                     "SFXYDJUUID TEXT, DYCS INTEGER, YHDDZSPHM TEXT, UNIQUE (KJYWRID, NSRID, SKSSQQ, SKSSQZ, "
                     "BBLB, SBLX))");
         },
         "does not fit this program: table QOR_SCJY_JKZB has no column YBLSH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string db = Db(std::string(c.name) + ".db");
        c.arrange(db);
        const std::string before = Read(db);
        for (const auto& args : {std::vector<std::string>{db}, std::vector<std::string>{"--reset", db}}) {
            TResult r = Run(args);
            EXPECT_EQ(r.exit, 1) << r.out;
            EXPECT_NE(r.err.find("\"" + db + "\" " + c.reason), std::string::npos) << r.err;
            EXPECT_EQ(r.out.find("Nothing to pay"), std::string::npos);
            EXPECT_TRUE(Read(db) == before) << "the refused file was changed";
        }
    }
}

TEST_F(QorhostTest, UnusableDatabasePathIsRefused) {
    struct Case {
        std::string path;
        int exit;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", 2, "qorhost: the database path is empty"},
        {folder_.string(), 1, "Cannot use the database \"" + folder_.string() + "\""},
        {(folder_ / "missing" / "host.db").string(), 1,
         "Cannot use the database \"" + (folder_ / "missing" / "host.db").string() + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TResult r = Run({c.path});
        EXPECT_EQ(r.exit, c.exit);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(folder_ / "data" / "qorhost" / "qorhost.db"))
            << "the default database was used";
    }
}

TEST_F(QorhostTest, ResetStartsTheHostAndTheBureauAgainAndTheLogFileHasTheRun) {
    ASSERT_EQ(Run({Db()}).exit, 0);
    ASSERT_EQ(Payments(Db()).size(), 2u);
    // A payment left waiting by a run that stopped: the next start asks its feedback first.
    TResult again = Run({Db()});
    ASSERT_EQ(again.exit, 0);
    EXPECT_NE(again.out.find("Nothing may be paid now"), std::string::npos) << again.out;
    TResult reset = Run({"--reset", Db()});
    ASSERT_EQ(reset.exit, 0) << reset.err;
    ExpectPaidOnce(Db());
    EXPECT_EQ(Payments(Db()).size(), 2u) << "the ledger started again and took the two new payments";
    EXPECT_EQ(Select(Db(), "select count(*) from QOR_SCJY_JKZB where JKZT = 1"),
              std::vector<std::string>{"4"});
    const std::string log = Read(folder_ / "state" / "qorhost" / "qorhost.log");
    EXPECT_NE(log.find("TSCJYTaxPayManager.PayTax_SFXY"), std::string::npos);
}

TEST_F(QorhostTest, ALogOnADeviceThatRefusesWritesIsSaidOnceAndTheRunGoesOn) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const fs::path log = folder_ / "state" / "qorhost" / "qorhost.log";
    fs::create_directories(log.parent_path());
    fs::create_symlink("/dev/full", log);
    TResult r = Run({Db()});
    EXPECT_EQ(r.exit, 0) << r.err;
    const std::string said = "qorhost: the log file " + log.string() +
                             " cannot be written (No space left on device); the log is lost from here on\n";
    const size_t at = r.err.find(said);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << "said once";
    ExpectPaidOnce(Db());
}
