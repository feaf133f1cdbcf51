#include "FrameFixture.h"

using host::DebugEntry;

TEST_F(FrameTest, TracesAndDebugTextFollowTheActiveSwitch) {
    StartHost();
    // The recorder keeps its entries between rounds, hence the Clear. With the switch off only the
    // Error and Detail entries remain, so failures are still logged when tracing is not.
    for (bool active : {true, false}) {
        Debugger().Clear();
        Debugger().SetActive(active);
        TraceEnter("TSCJYTaxPayManager.PayTax_SFXY");
        DebugFmt("%s 共%d条", {"缴款", 3});
        TraceLeave("TSCJYTaxPayManager.PayTax_SFXY");
        LogError("plain");
        LogDetail("a", "b");
        std::vector<DebugEntry> want;
        if (active) {
            want = {{"Enter", "TSCJYTaxPayManager.PayTax_SFXY", "", 0},
                    {"Debug", "缴款 共3条", "", 0},
                    {"Leave", "TSCJYTaxPayManager.PayTax_SFXY", "", 0}};
        }
        want.push_back({"Error", "plain", "", 0});
        want.push_back({"Detail", "【a】:b", "", 0});
        EXPECT_EQ(Debugger().Entries(), want) << "active " << active;
    }
}

// Only a bracket in the very first place selects ErrorW; one after a letter or a blank does not
// count, and an empty text goes to Error.
TEST_F(FrameTest, LogErrorRoutesByTheFirstCharacter) {
    StartHost();
    struct Case {
        const char* msg;
        const char* kind;
    } cases[] = {{"[TaxNsrManager]创建纳税人管理接口失败！", "ErrorW"},
                 {"x[", "Error"},
                 {"", "Error"},
                 {" [", "Error"}};
    for (auto& c : cases) {
        Debugger().Clear();
        LogError(c.msg);
        ASSERT_EQ(Debugger().Entries().size(), 1u);
        EXPECT_EQ(Debugger().Entries()[0], (DebugEntry{c.kind, c.msg, "", 0}));
    }
}

TEST_F(FrameTest, LogDetailJoinsLinesWithOneBlank) {
    StartHost();
    LogDetail("insert into JKZB\r\nvalues (1)\nx", "UNIQUE constraint failed", "", 0);
    ASSERT_EQ(Debugger().Messages("Detail").size(), 1u);
    // The CR LF pair after JKZB became one blank, while the lone LF before x was kept.
    EXPECT_EQ(Debugger().Messages("Detail")[0],
              "【insert into JKZB values (1)\nx】:UNIQUE constraint failed");
}

// A failing body yields the given failure value, and the error is written before Leave, so Enter
// and Leave stay paired. The sink gets the same prefixed text as the log, with code 1000001.
TEST_F(FrameTest, GuardedOperationConvention) {
    StartHost();
    Debugger().Clear();
    std::vector<std::pair<int32_t, std::string>> errors;
    OperationErrorSink sink = [&](int32_t code, const std::string& text) { errors.emplace_back(code, text); };

    int ok = GuardedOperation(
        "T.Ok", -1, [] { return 0; }, sink);
    int failed = GuardedOperation(
        "T.Fails", -1, []() -> int { throw rtl::EConvertError("'abc' is not valid"); }, sink);
    // No sink is passed here, so the error is logged but the errors list stays at one entry.
    int nil = GuardedOperation("T.Nil", -1, [] {
        com::ComPtr<IDebugger> none;
        return none->GetActive() ? 1 : 0;
    });

    EXPECT_EQ(ok, 0);
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(nil, -1) << "a nil reference is caught like any error";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::make_pair(1000001, std::string("[T.Fails]'abc' is not valid")));
    EXPECT_EQ(Debugger().Entries(), (std::vector<DebugEntry>{
                                        {"Enter", "T.Ok", "", 0},
                                        {"Leave", "T.Ok", "", 0},
                                        {"Enter", "T.Fails", "", 0},
                                        {"ErrorW", "[T.Fails]'abc' is not valid", "", 0},
                                        {"Leave", "T.Fails", "", 0},
                                        {"Enter", "T.Nil", "", 0},
                                        {"ErrorW", "[T.Nil]Access violation: nil interface reference", "", 0},
                                        {"Leave", "T.Nil", "", 0},
                                    }));
}

TEST_F(FrameTest, NarrowTextsReachTheDebuggerAsCodePage936) {
    StartHost();
    // The recording debugger decodes the narrow texts it gets as code page 936.
    Debugger().WriteError("\xD6\xD0", "", 0);
    // This first checks the recorder's own decoding with fixed bytes; LogError below must then
    // convert its text itself.
    EXPECT_EQ(Debugger().Messages("Error").back(), "中");
    LogError("中文");
    EXPECT_EQ(Debugger().Messages("Error").back(), "中文");
}

TEST_F(FrameTest, AFailingDebuggerNeitherEscapesNorEndsAGuardedOperation) {
    StartHost();
    Debugger().SetFailing(true);
    // The body's 0 can only come back if it still runs after the Enter trace has failed.
    int ok = GuardedOperation("T.Ok", -1, [] { return 0; });
    int failed = GuardedOperation("T.Fails", -1, []() -> int { throw rtl::EConvertError("bad"); });
    Debugger().SetFailing(false);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(failed, -1);
}

// A trace widens its name once and keeps it for the leave: whatever the name holds and whenever
// the debugger is switched on, both entries carry the whole name.
TEST_F(FrameTest, AnOperationTraceNamesItsEnterAndItsLeaveAlike) {
    StartHost();
    struct Case {
        std::string name;
        bool activeAtEnter;
        bool activeAtLeave;
    } cases[] = {{"TSCJYTaxPayManager.DoDownLoadQSXX", true, true},
                 {"T.缴款信息", true, true},
                 {"T.缴款信息", false, true},
                 {"T.Late", false, true},
                 {"T.Early", true, false},
                 {"", true, true},
                 {std::string("T.\0Nul", 6), true, true}};
    for (const Case& c : cases) {
        Debugger().Clear();
        Debugger().SetActive(c.activeAtEnter);
        {
            OperationTrace trace(c.name);
            Debugger().SetActive(c.activeAtLeave);
        }
        std::vector<DebugEntry> want;
        if (c.activeAtEnter) want.push_back({"Enter", c.name, "", 0});
        if (c.activeAtLeave) want.push_back({"Leave", c.name, "", 0});
        EXPECT_EQ(Debugger().Entries(), want) << c.name << " " << c.activeAtEnter << c.activeAtLeave;
    }
    Debugger().SetActive(true);
}
