/*
 * Registers window classes, reads them back by name and instance and unregisters them, then sends
 * debug text through a replaceable sink. The registrations outlast a single call, so each test
 * works with its own class names and instance numbers and unregisters what it added.
 */
#include <gtest/gtest.h>

#include "winapi/DebugOutput.h"
#include "winapi/WindowClass.h"

using namespace winapi;

TEST(WindowClass, RegisterLookUpUnregister) {
    static int record[2] = {1, 2};
    WNDCLASSW wc;
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = reinterpret_cast<intptr_t>(&record);
    wc.hInstance = 100;
    wc.lpszClassName = u"Test.Class";
    ASSERT_NE(RegisterClassW(wc), 0);
    EXPECT_EQ(RegisterClassW(wc), 0) << "a second registration of a name is refused";

    WNDCLASSW found;
    // Instance 200 did not register the class; it is found through CS_GLOBALCLASS, and the name
    // matches although its case differs.
    ASSERT_TRUE(GetClassInfoW(200, u"test.CLASS", &found)) << "global classes are found from any instance";
    EXPECT_EQ(found.lpfnWndProc, reinterpret_cast<intptr_t>(&record)) << "the field holds any address";

    EXPECT_TRUE(UnregisterClassW(u"Test.Class", 100));
    EXPECT_FALSE(GetClassInfoW(100, u"Test.Class", &found));
}

TEST(WindowClass, LocalClassesBelongToTheirInstance) {
    WNDCLASSW wc;
    wc.hInstance = 300;
    wc.lpszClassName = u"Local.Class";
    ASSERT_NE(RegisterClassW(wc), 0);
    WNDCLASSW found;
    EXPECT_TRUE(GetClassInfoW(300, u"Local.Class", &found));
    // Without CS_GLOBALCLASS the same name asked for by another instance is not found.
    EXPECT_FALSE(GetClassInfoW(301, u"Local.Class", &found));
    EXPECT_TRUE(UnregisterClassW(u"Local.Class", 300));
}

LRESULT SomeProcedure(HWND, UINT, WPARAM, LPARAM) {
    return 7;
}

// The address and the procedure are separate fields: setting one leaves the other empty in the
// record read back.
TEST(WindowClass, ARecordKeepsAProcedureOnlyWhenGivenOne) {
    static int record = 0;
    struct Case {
        const char16_t* name;
        intptr_t address;
        WNDPROC proc;
    } const cases[] = {
        {u"Test.Address", reinterpret_cast<intptr_t>(&record), nullptr},
        {u"Test.Procedure", 0, &SomeProcedure},
    };
    for (const Case& c : cases) {
        WNDCLASSW wc;
        wc.hInstance = 400;
        wc.lpfnWndProc = c.address;
        wc.windowProc = c.proc;
        wc.lpszClassName = c.name;
        ASSERT_NE(RegisterClassW(wc), 0);
        WNDCLASSW found;
        ASSERT_TRUE(GetClassInfoW(400, c.name, &found));
        EXPECT_EQ(found.lpfnWndProc, c.address);
        EXPECT_EQ(found.windowProc, c.proc);
        EXPECT_TRUE(UnregisterClassW(c.name, 400));
    }
}

TEST(DebugOutput, GoesToTheSink) {
    std::u16string seen;
    // The sink writes to a local string, so the former one goes back before the string ends.
    auto previous = SetDebugOutputSink([&](const std::u16string& text) { seen = text; });
    OutputDebugStringW(u"日志");
    SetDebugOutputSink(previous);
    EXPECT_EQ(seen, u"日志");
}
