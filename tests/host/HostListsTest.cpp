/*
 * Checks two host objects without a running host: a list of named objects that tolerates bad
 * indexes, and a debugger that keeps its calls for later comparison.
 */
#include <gtest/gtest.h>

#include "HostDebugger.h"
#include "HostLists.h"

TEST(NamedClassList, ExactNamesAndIndexesOutsideTheListRaiseNothing) {
    com::ComPtr<host::TNamedClassList> list(new host::TNamedClassList(389));
    int object = 0;
    EXPECT_EQ(list->AddObject(u"{ABC}", &object), 0);
    EXPECT_EQ(list->IndexOf(u"{ABC}"), 0);
    EXPECT_EQ(list->IndexOf(u"{abc}"), -1);
    EXPECT_EQ(list->IndexOf(u"{ABC} "), -1);
    EXPECT_EQ(list->GetObject(0), &object);
    // Storing nil empties the slot but keeps the entry, so the count is still 1 further down.
    list->PutObject(0, nullptr);
    EXPECT_EQ(list->GetObject(0), nullptr);
    // Slots raise nothing: outside the list reads nil or empty and changes nothing.
    EXPECT_EQ(list->GetObject(1), nullptr);
    EXPECT_NO_THROW(list->Delete(-1));
    EXPECT_NO_THROW(list->PutObject(5, &object));
    WideString name = u"x";
    list->GetName(3, name);
    EXPECT_EQ(name, u"");
    EXPECT_EQ(list->GetCount(), 1);
    list->Delete(0);
    EXPECT_EQ(list->GetCount(), 0);
}

TEST(RecordingDebugger, RecordsEveryCallInOrder) {
    com::ComPtr<host::TRecordingDebugger> debugger(new host::TRecordingDebugger());
    EXPECT_TRUE(debugger->GetActive());
    debugger->SetActive(false);
    EXPECT_FALSE(debugger->GetActive());
    debugger->EnterMethod(u"M", u"x");
    // The narrow overload receives the GBK bytes of 中, and the entry must hold the decoded
    // character. Wide and narrow calls thus end up as comparable text.
    debugger->WriteDebug("\xD6\xD0", "", 0);
    debugger->WriteErrorW(u"[M]e", u"", 0);
    EXPECT_EQ(debugger->Entries(),
              (std::vector<host::DebugEntry>{
                  {"Enter", "M", "x", 0}, {"Debug", "中", "", 0}, {"ErrorW", "[M]e", "", 0}}));
}
