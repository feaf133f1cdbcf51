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

enum class TMode { Console, Desktop };

// Every start of the program goes through here, so that a flag all runs need is added once.
std::vector<std::string> QorhostCommand(const std::vector<std::string>& args, TMode mode) {
    // The console roads; without the flag the program is the desktop client.
    std::vector<std::string> command = {std::string(QOR_BIN_DIR) + "qorhost"};
    if (mode == TMode::Console) command.push_back("--console");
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

    TProcess Start(const std::vector<std::string>& args, TMode mode = TMode::Console) {
        TProcess p;
        const std::string tag = std::to_string(++runs_);
        p.out = folder_ / ("out" + tag);
        p.err = folder_ / ("err" + tag);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, p.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, p.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> command = QorhostCommand(args, mode);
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
        running_.insert(p.pid);
        return p;
    }
    // A test that stops half-way leaves no host running: a desktop client waits for ever.
    void TearDown() override {
        for (pid_t pid : running_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    TResult Wait(const TProcess& p) {
        int status = 0;
        ::waitpid(p.pid, &status, 0);
        running_.erase(p.pid);
        TResult r;
        r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = Read(p.out);
        r.err = Read(p.err);
        return r;
    }
    TResult Run(const std::vector<std::string>& args, TMode mode = TMode::Console) {
        return Wait(Start(args, mode));
    }
    // The desktop client without a screen: its boxes are recorded and printed on stderr.
    TResult Headless(const std::string& db) {
        return Run(
            {"--db", db, "--screenshot", (folder_ / ("shot" + std::to_string(runs_ + 1) + ".png")).string()},
            TMode::Desktop);
    }
    // The desktop client with its window (offscreen) until it is killed.
    TProcess Desktop(const std::string& db) { return Start({"--db", db}, TMode::Desktop); }

    // Waits, bounded, until the condition holds; false when it never did.
    static bool WaitFor(const std::function<bool()>& condition,
                        std::chrono::seconds bound = std::chrono::seconds(120)) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return condition();
    }
    // The log file of every run of the test, and how many starts it tells of as finished.
    std::string Log() const { return Read(folder_ / "state" / "qorhost" / "qorhost.log"); }
    size_t StartsLogged() const {
        const std::string log = Log();
        size_t count = 0;
        for (size_t at = log.find("start-up finished:"); at != std::string::npos;
             at = log.find("start-up finished:", at + 1))
            ++count;
        return count;
    }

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
    std::set<pid_t> running_;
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

TEST_F(QorhostTest, KilledAnywhereOnTheWithholdingRoadThenStartedTwiceLeavesNothingWaitingAndPaysOnce) {
    const fs::path log = folder_ / "state" / "qorhost" / "qorhost.log";
    // The withholding road begins with the first line its manager logs; the log is flushed line
    // by line, so a run's progress can be seen from outside.
    auto onTheRoad = [&](const TProcess& p) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < bound) {
            if (Read(log).find("TTaxPayG3Manager.") != std::string::npos) return true;
            if (::waitpid(p.pid, nullptr, WNOHANG) == p.pid) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    fs::remove(log);
    TProcess timing = Start({Db("timing.db")});
    ASSERT_TRUE(onTheRoad(timing));
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait(timing).exit, 0);
    const auto span =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
    // What the bureau's seed owes on the agent's four withholding declarations.
    const std::map<std::string, std::string> owed = {{"W370102202405000001", "151.50"},
                                                     {"W370102202405000002", "200.00"},
                                                     {"W370102202405000003", "100.00"},
                                                     {"W370102202405000004", "1000.00"}};
    std::mt19937 random(20270104);
    for (int attempt = 0; attempt < 50; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const std::string db = Db("withholding" + std::to_string(attempt) + ".db");
        fs::remove(log);
        TProcess p = Start({db});
        if (onTheRoad(p)) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % (span.count() + 1)));
            ::kill(p.pid, SIGKILL);
        }
        Wait(p);
        for (int start = 0; start < 2; ++start) {
            TResult again = Run({db});
            ASSERT_EQ(again.exit, 0) << again.err;
        }
        EXPECT_EQ(Select(db, "pragma integrity_check"), std::vector<std::string>{"ok"});
        ExpectPaidOnce(db);
        // Every batch has the bureau's verdict: none waits, none is undetermined.
        EXPECT_EQ(Select(db, "select WYSBH, KKFHDM from JKZB where KKFHDM in ('003', '004')"),
                  std::vector<std::string>{});
        // Nothing debited twice: each levy line in one paid payment of the bureau at most, and
        // what the bureau took on each declaration is what it owed.
        auto ledger = bureau::TLedger::Open(db + "-bureau", bureau::TLedger());
        std::map<std::string, int> lines;
        rtl::Currency taken;
        for (const auto& payment : ledger.payments) {
            if (payment.code != "6044" && payment.code != "J026" && payment.code != "J053") continue;
            if (payment.state != "paid") continue;
            taken += payment.amount;
            for (const auto& line : payment.sbxhs)
                EXPECT_EQ(++lines[line], 1) << "debited twice: " << line;
        }
        EXPECT_EQ(rtl::FormatMoney(taken, 2), "1451.50");
        // The owed amounts match the bureau: it owes nothing more, and each batch is stored as
        // debited with what it owed.
        for (const auto& [wysbh, amount] : owed) {
            SCOPED_TRACE(wysbh);
            const bureau::TDeclaration* d = nullptr;
            for (const auto& declaration : ledger.declarations)
                if (declaration.wysbh == wysbh) d = &declaration;
            ASSERT_TRUE(d);
            EXPECT_EQ(rtl::FormatMoney(d->Owed(), 2), "0.00");
            EXPECT_EQ(
                Select(db, "select KKFHDM, printf('%.2f', SJSE) from JKZB where WYSBH = '" + wysbh + "'"),
                std::vector<std::string>{"000|" + amount});
            EXPECT_EQ(Select(db, "select JKZT from SBZB where WYSBH = '" + wysbh + "'"),
                      std::vector<std::string>{"1"});
        }
    }
}

TEST_F(QorhostTest, AWriteThatFailsOnTheWithholdingRoadStopsItWithTheDatabasesReason) {
    const std::string db = Db();
    ASSERT_EQ(Run({db}).exit, 0);
    auto exec = [&](const std::string& sql) {
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(handle);
        sqlite3_close(handle);
    };
    // A debit left waiting by a run that died in the exchange, and a disk that takes no write.
    exec("UPDATE JKZB SET KKFHDM = '003' WHERE WYSBH = 'W370102202405000001'");
    exec("CREATE TRIGGER Full BEFORE UPDATE ON JKZB BEGIN SELECT RAISE(ABORT, 'database or disk is full'); "
         "END");
    TResult stopped = Run({db});
    EXPECT_EQ(stopped.exit, 1);
    EXPECT_NE(stopped.err.find("database or disk is full"), std::string::npos) << stopped.err;
    EXPECT_EQ(Select(db, "select KKFHDM from JKZB where WYSBH = 'W370102202405000001'"),
              std::vector<std::string>{"003"});
    // With room again, the next start gives it its verdict: the bureau took the debit.
    exec("DROP TRIGGER Full");
    ASSERT_EQ(Run({db}).exit, 0);
    EXPECT_EQ(Select(db, "select KKFHDM, printf('%.2f', SJSE) from JKZB where WYSBH = 'W370102202405000001'"),
              std::vector<std::string>{"000|151.50"});
    ExpectPaidOnce(db);
}

TEST_F(QorhostTest, DamagedForeignOrIncompleteDatabaseIsRefusedInEveryModeAndLeftAsItWas) {
    auto make = [&](const std::string& path, const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    // A database of a run of the host, then changed as the case says.
    auto used = [&](const std::string& sql) {
        return [&, sql](const std::string& path) {
            ASSERT_EQ(Run({path}).exit, 0);
            if (!sql.empty()) make(path, sql);
        };
    };
    const std::string jkzbColumns =
        "KJYWRID INTEGER, NSRID TEXT, SKSSQQ TEXT, SKSSQZ TEXT, BBLB INTEGER, SBLX INTEGER, "
        "SBXH TEXT, JKLX INTEGER, JKZT INTEGER, JKSJ TEXT, JKFKXX TEXT, YBLSH TEXT, SFXYDJUUID TEXT, "
        "DYCS INTEGER, YHDDZSPHM TEXT";
    struct Case {
        const char* name;
        std::function<void(const std::string&)> arrange;
        std::string reason; // after the quoted path, on stderr
        std::string box;    // after the file's name in the desktop client's box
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
         "is damaged", "已损坏，无法使用"},
        {"truncated",
         [&](const std::string& path) {
             ASSERT_EQ(Run({path}).exit, 0);
             fs::resize_file(path, 4096 + 512);
         },
         "is damaged", "已损坏，无法使用"},
        {"not a database", [](const std::string& path) { std::ofstream(path) << std::string(5000, 'q'); },
         "is damaged: file is not a database", "已损坏，无法使用"},
        {"another program's database",
         [&](const std::string& path) {
             make(path,
                  "CREATE TABLE customers (id INTEGER, name TEXT); INSERT INTO customers VALUES (1, 'x')");
         },
         "is not a qorhost database: it holds the tables customers of another program",
         "不是 qorhost 的数据库，无法使用"},
        {"another program's mark",
         [&](const std::string& path) { make(path, "PRAGMA application_id = 1234; CREATE TABLE t (x)"); },
         "is not a qorhost database: it carries the mark of another program (application_id 1234)",
         "不是 qorhost 的数据库，无法使用"},
        {"our tables and another program's, unmarked",
         used("CREATE TABLE extra (x); PRAGMA application_id = 0"),
         "is not a qorhost database: it holds the tables extra of another program",
         "不是 qorhost 的数据库，无法使用"},
        // Made again, they would be seeded as unpaid and debited a second time.
        {"marked, without the withholding tables", used("DROP TABLE SBZB; DROP TABLE JKZB; DROP TABLE JKMX"),
         "lacks the tables JKZB, JKMX, SBZB", "缺少数据表 JKZB, JKMX, SBZB，无法使用"},
        {"unmarked, without a table", used("DROP TABLE SFXY; PRAGMA application_id = 0"),
         "lacks the tables SFXY", "缺少数据表 SFXY，无法使用"},
        {"payment table without its key",
         used("DROP TABLE QOR_SCJY_JKZB; CREATE TABLE QOR_SCJY_JKZB (" + jkzbColumns + ")"),
         "does not fit this program: table QOR_SCJY_JKZB lacks the unique key (KJYWRID, NSRID, SKSSQQ, "
         "SKSSQZ, BBLB, SBLX)",
         "的数据表与本程序不符"},
        {"payment table without a column", used("ALTER TABLE QOR_SCJY_JKZB DROP COLUMN YBLSH"),
         "does not fit this program: table QOR_SCJY_JKZB has no column YBLSH", "的数据表与本程序不符"},
        {"a later schema version", used("PRAGMA user_version = 2"),
         "has schema version 2; this qorhost reads version 1 only", "的结构版本为 2，本程序无法读取"},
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
        // The desktop client tells it in a box (recorded without a screen), and stderr keeps its line.
        TResult r = Headless(db);
        EXPECT_EQ(r.exit, 1) << r.err;
        EXPECT_NE(r.err.find("qorhost: The database \"" + db + "\" "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("ShowMessage: 数据库文件“" + db + "”" + c.box), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("文件保持原样，未作任何改动。"), std::string::npos) << r.err;
        EXPECT_TRUE(Read(db) == before) << "the refused file was changed";
    }
}

TEST_F(QorhostTest, AnOlderDatabaseOfOursWithoutTheMarkIsTakenAndMarked) {
    ASSERT_EQ(Run({Db()}).exit, 0);
    const std::string mark = std::to_string(0x514F5248);
    ASSERT_EQ(Select(Db(), "pragma application_id"), std::vector<std::string>{mark});
    sqlite3* db = nullptr;
    sqlite3_open(Db().c_str(), &db);
    ASSERT_EQ(
        sqlite3_exec(db, "PRAGMA application_id = 0; PRAGMA user_version = 0", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    TResult again = Run({Db()});
    ASSERT_EQ(again.exit, 0) << again.err;
    EXPECT_EQ(Select(Db(), "pragma application_id"), std::vector<std::string>{mark});
    EXPECT_EQ(Select(Db(), "pragma user_version"), std::vector<std::string>{"1"});
    ExpectPaidOnce(Db());
    EXPECT_EQ(Select(Db(), "select count(*) from QOR_SCJY_JKZB where JKZT = 1"),
              std::vector<std::string>{"4"});
}

TEST_F(QorhostTest, TwoDesktopHostsOnOneFileTheSecondIsRefused) {
    const std::string db = Db();
    TProcess first = Desktop(db);
    ASSERT_TRUE(WaitFor([&] { return StartsLogged() >= 1; })) << Log();
    // The desktop client keeps every promise of the console: its bureau remembers, its file is marked.
    EXPECT_TRUE(fs::exists(db + "-bureau"));
    EXPECT_EQ(Select(db, "pragma application_id"), std::vector<std::string>{std::to_string(0x514F5248)});

    TResult second = Headless(db);
    EXPECT_EQ(second.exit, 1);
    EXPECT_NE(second.err.find("qorhost: The database \"" + db + "\" is in use by another qorhost"),
              std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find("ShowMessage: 数据库文件“" + db + "”正被另一个 qorhost 使用"),
              std::string::npos)
        << second.err;
    TResult console = Run({db});
    EXPECT_EQ(console.exit, 1);
    EXPECT_NE(console.err.find("is in use by another qorhost"), std::string::npos) << console.err;

    ::kill(first.pid, SIGKILL);
    Wait(first);
    TResult after = Headless(db);
    EXPECT_EQ(after.exit, 0) << "the file is free again once the first has gone: " << after.err;
}

TEST_F(QorhostTest, DesktopHostKilledWhileAPaymentWaitsGetsTheVerdictOfTheRememberedBureau) {
    const std::string db = Db();
    ASSERT_EQ(Run({db}).exit, 0);
    ASSERT_EQ(Payments(db).size(), 2u);
    const size_t taken = Payments(db, "").size();
    // What a host killed between its payment request and the feedback leaves: the row claimed
    // (5) under the serial number that the bureau took; the withholding batch paid
    // asynchronously sent ("003") under its serial number, and one debited over the file
    // exchange sent without one, their declarations waiting (5).
    const std::string waiting = "select JKZT from QOR_SCJY_JKZB where SBXH = '10013701000000500001'";
    const std::string batch = "select KKFHDM || '/' || (select JKZT from SBZB where SBZB.WYSBH = JKZB.WYSBH) "
                              "from JKZB where WYSBH in ('W370102202405000001', 'W370102202405000004') "
                              "order by WYSBH";
    const std::vector<std::string> paid = {"000/1", "000/1"};
    ASSERT_EQ(Select(db, batch), paid);
    ASSERT_EQ(Select(db, "select count(*) from JKZB where WYSBH = 'W370102202405000001' and YBLSH = ''"),
              std::vector<std::string>{"1"});
    {
        sqlite3* handle = nullptr;
        sqlite3_open(db.c_str(), &handle);
        ASSERT_EQ(sqlite3_exec(handle,
                               "UPDATE QOR_SCJY_JKZB SET JKZT = 5, JKSJ = '', JKFKXX = '' "
                               "WHERE SBXH = '10013701000000500001'; "
                               "UPDATE JKZB SET KKFHDM = '003' WHERE WYSBH IN ('W370102202405000001', "
                               "'W370102202405000004'); "
                               "UPDATE SBZB SET JKZT = 5 WHERE WYSBH IN ('W370102202405000001', "
                               "'W370102202405000004')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(handle);
    }
    // How long a desktop start takes here, so that the kills land all over it.
    const auto begin = std::chrono::steady_clock::now();
    {
        TProcess timing = Desktop(Db("timing.db"));
        ASSERT_TRUE(WaitFor([&] { return StartsLogged() >= 1; })) << Log();
        ::kill(timing.pid, SIGKILL);
        Wait(timing);
    }
    const auto span =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
    std::mt19937 random(20270104);
    for (int attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        TProcess p = Desktop(db);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (span.count() + 1)));
        ::kill(p.pid, SIGKILL);
        Wait(p);
        // Waiting still, or paid: never payable again without the bureau's word.
        const auto state = Select(db, waiting);
        EXPECT_TRUE(state == std::vector<std::string>{"5"} || state == std::vector<std::string>{"1"});
        for (const auto& each : Select(db, batch))
            EXPECT_TRUE(each == "003/5" || each == "000/1") << each;
    }

    // Started again, the verdict is there before the window is: the bureau remembers the payment.
    const size_t before = StartsLogged();
    TProcess p = Desktop(db);
    ASSERT_TRUE(WaitFor([&] { return StartsLogged() > before; })) << Log();
    EXPECT_EQ(Select(db, waiting), std::vector<std::string>{"1"});
    EXPECT_EQ(Select(db, batch), paid);
    ::kill(p.pid, SIGKILL);
    Wait(p);
    EXPECT_NE(Log().find("FeedBack_SFXY (payments sent before): result 0"), std::string::npos) << Log();
    EXPECT_NE(Log().find("FeedBack_YB (batches sent before): result 0"), std::string::npos) << Log();
    EXPECT_NE(Log().find("FeedBack (debits sent before): result 0"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("未找到该笔缴款请求"), std::string::npos) << Log();
    EXPECT_EQ(Payments(db).size(), 2u) << "a payment was sent again";
    EXPECT_EQ(Payments(db, "").size(), taken) << "a payment was sent again";
    ExpectPaidOnce(db);

    // Nor does the console road pay it again.
    ASSERT_EQ(Run({db}).exit, 0);
    EXPECT_EQ(Payments(db).size(), 2u);
    EXPECT_EQ(Payments(db, "").size(), taken);
    ExpectPaidOnce(db);
    EXPECT_EQ(Select(db, "select count(*) from QOR_SCJY_JKZB where JKZT = 1"), std::vector<std::string>{"4"});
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
