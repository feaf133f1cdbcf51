// The positions of every operation of the host services that the payment plug-ins call.
#include <gtest/gtest.h>

#include "HostServices.h"
#include "com/SlotOf.h"

using com::SlotOf;

// Builds one table row: the name shown on failure, such as "ITaxNsrManager.GetNsrItems", the slot
// measured from the declaration, and the slot expected.
#define SLOT(I, op, n)                                                                                       \
    { #I "." #op, SlotOf(&I::op), n }

// A plug-in calls these methods by their position in the virtual table, so adding, removing or
// moving a virtual method shifts the ones declared after it while everything still compiles. Slots
// count from zero and the first three belong to QueryInterface, _AddRef and _Release, which is why
// StrToDate, the lowest here, sits at 3.
TEST(ServiceSlots, EveryOperationSitsWhereThePluginsCallIt) {
    struct Case {
        const char* name;
        int slot, want;
    } cases[] = {
        SLOT(ITaxNsrManager, GetNsrItems, 10),
        SLOT(ITaxNsrManager, FindNsrItem, 53),
        SLOT(ITaxNsrItems, GetItem, 15),
        SLOT(ITaxNsrItems, IndexOfNSRID, 20),
        SLOT(ITaxNsrItem, GetGJDQDM, 22),
        SLOT(ITaxNsrItem, GetXM, 31),
        SLOT(ITaxNsrItem, GetZJHM, 34),
        SLOT(ITaxNsrItem, GetNSRID, 35),
        SLOT(ITaxNsrItem, GetZJLXDM, 36),
        SLOT(ITaxNsrItem, GetDJXH, 63),
        SLOT(ITaxNsrItem, GetNSRDAH, 64),
        SLOT(ITaxNsrItem, GetNSRSBH, 65),
        SLOT(ISCJYHDXXManager, LoadHDXXItems, 23),
        SLOT(ISCJYHDXXManager, GetSKSSQ, 24),
        SLOT(ISCJYHDXXItems, FindByNSRID, 14),
        SLOT(ISCJYHDXXItem, GetTZZItem, 35),
        SLOT(IHDXXTZZItem, IndexOfProperty, 18),
        SLOT(IHDXXTZZItem, GetXM, 19),
        SLOT(IHDXXTZZItem, GetZJLXDM, 20),
        SLOT(IHDXXTZZItem, GetZJHM, 21),
        SLOT(ICodeDictManager, GetZZLXCodeDict, 20),
        SLOT(IZZLXCodeDict, GetMCByDM, 9),
        SLOT(IZZLXCodeDict, LookupDM, 10),
        SLOT(IKjywrInfo, GetKJYWRID, 23),
        SLOT(IKjywrInfo, GetDJXH, 29),
        SLOT(IKjywrInfo, GetNSRSBH, 32),
        SLOT(IKjywrInfo, GetExtraKey, 33),
        SLOT(IKjywrInfo, GetNSRMC, 40),
        SLOT(IKjywrInfo, GetSWJGDM, 41),
        SLOT(IKjywrInfo, GetSWJGMC, 42),
        SLOT(ICAManager, SetState, 8),
        SLOT(IBaseFuncs, StrToDate, 3),
        SLOT(IBaseFuncs, FormatDateStr, 16),
        SLOT(IBaseFuncs, FormatFloatStr, 78),
        SLOT(IBaseFuncs, GetTimeStamp, 146),
        SLOT(IBaseFuncs, NewID, 148),
        SLOT(IBaseFuncs, RoundTo, 149),
        SLOT(IBaseFuncs, StrToDateTime, 150),
    };
    // EXPECT lets the loop go on after a mismatch, so one run names every method that has moved.
    for (const auto& c : cases)
        EXPECT_EQ(c.slot, c.want) << c.name;
}

// An interface is requested by its identifier, so a changed digit would make a query for it fail
// even with all slots in place. GUIDToString writes capitals and braces, and the expected texts
// must do the same.
TEST(ServiceSlots, InterfaceIdentifiers) {
    EXPECT_EQ(com::GUIDToString(ITaxNsrManager::IID), "{523BB025-5142-4072-9513-CB89218CAE6A}");
    EXPECT_EQ(com::GUIDToString(ISCJYHDXXManager::IID), "{7E33E115-FCD3-4ED8-ACCD-E2B8EE21F45E}");
    EXPECT_EQ(com::GUIDToString(ICodeDictManager::IID), "{5E66734C-D7F6-412E-BB11-75A736E78733}");
    EXPECT_EQ(com::GUIDToString(IHDXXTZZItem::IID), "{4AD8C246-30E9-468E-AB8A-60EAF4B5159D}");
}
