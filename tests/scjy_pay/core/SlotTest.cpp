// The operation positions of every interface of the payment items, lists and manager:
// Orvane and the host call them by these numbers.
#include <gtest/gtest.h>

#include "com/SlotOf.h"
#include "f_QOR_SCJY_TaxPayMgrIntf.h"

using com::SlotOf;

namespace {

// Pins the binary layout of the interfaces. Each test lists operations with the position they must
// have, the SLOT macro turns every entry into a SlotCase, and ExpectSlots compares the computed
// position with the written one. Nothing is called and no object is made, so the tests need no
// host, plug-in or database. The list interfaces are checked from position 13 and the others from
// 19. A failure means that callers using numbers would reach a different operation, so the
// declaration has to go back into order rather than the number here being changed.
struct SlotCase {
    const char* name;
    // slot is worked out from the interface as compiled, and want is the number written by hand in
    // the test. They must stay independent, or the comparison proves nothing.
    int slot, want;
};

// Builds the label from the same tokens as the member pointer, so the two cannot drift apart.
// SLOT(ISCJYTaxPayItem, GetBBLB, 19) gives the name "ISCJYTaxPayItem.GetBBLB", the position of
// that member, and 19. A misspelt or removed operation stops the build instead of failing a test.
#define SLOT(I, op, n)                                                                                       \
    SlotCase {                                                                                               \
#I "." #op, SlotOf(&I::op), n                                                                        \
    }

void ExpectSlots(std::initializer_list<SlotCase> cases) {
    // Uses EXPECT, so one run reports every shifted operation by name. One method inserted early
    // shows up as a whole run of mismatches, and the first of them points to the place.
    for (const auto& c : cases)
        EXPECT_EQ(c.slot, c.want) << c.name;
}

} // namespace

// Getters take 19 to 36 in alphabetical order and setters 37 to 54 in the same order, so a setter
// sits 18 after its getter: GetJKZT is 24 and SetJKZT 42. GetXM, GetDYSJ and SetDYSJ stand outside
// that pattern at 55 to 57. Sorting them into the blocks would move the operations behind them.
TEST(ScjySlots, SCJYTaxPayItem) {
    ExpectSlots({SLOT(ISCJYTaxPayItem, GetBBLB, 19),         SLOT(ISCJYTaxPayItem, GetDYCS, 20),
                 SLOT(ISCJYTaxPayItem, GetJKFKXX, 21),       SLOT(ISCJYTaxPayItem, GetJKLX, 22),
                 SLOT(ISCJYTaxPayItem, GetJKSJ, 23),         SLOT(ISCJYTaxPayItem, GetJKZT, 24),
                 SLOT(ISCJYTaxPayItem, GetNSRID, 25),        SLOT(ISCJYTaxPayItem, GetRequestId, 26),
                 SLOT(ISCJYTaxPayItem, GetSBLX, 27),         SLOT(ISCJYTaxPayItem, GetSBXH, 28),
                 SLOT(ISCJYTaxPayItem, GetSCJYQSXXItem, 29), SLOT(ISCJYTaxPayItem, GetSCJYSFXYItems, 30),
                 SLOT(ISCJYTaxPayItem, GetSFXYDJUUID, 31),   SLOT(ISCJYTaxPayItem, GetSKSSQQ, 32),
                 SLOT(ISCJYTaxPayItem, GetSKSSQZ, 33),       SLOT(ISCJYTaxPayItem, GetTZZItem, 34),
                 SLOT(ISCJYTaxPayItem, GetYBLSH, 35),        SLOT(ISCJYTaxPayItem, GetYHDDZSPHM, 36),
                 SLOT(ISCJYTaxPayItem, SetBBLB, 37),         SLOT(ISCJYTaxPayItem, SetDYCS, 38),
                 SLOT(ISCJYTaxPayItem, SetJKFKXX, 39),       SLOT(ISCJYTaxPayItem, SetJKLX, 40),
                 SLOT(ISCJYTaxPayItem, SetJKSJ, 41),         SLOT(ISCJYTaxPayItem, SetJKZT, 42),
                 SLOT(ISCJYTaxPayItem, SetNSRID, 43),        SLOT(ISCJYTaxPayItem, SetRequestId, 44),
                 SLOT(ISCJYTaxPayItem, SetSBLX, 45),         SLOT(ISCJYTaxPayItem, SetSBXH, 46),
                 SLOT(ISCJYTaxPayItem, SetSCJYQSXXItem, 47), SLOT(ISCJYTaxPayItem, SetSCJYSFXYItems, 48),
                 SLOT(ISCJYTaxPayItem, SetSFXYDJUUID, 49),   SLOT(ISCJYTaxPayItem, SetSKSSQQ, 50),
                 SLOT(ISCJYTaxPayItem, SetSKSSQZ, 51),       SLOT(ISCJYTaxPayItem, SetTZZItem, 52),
                 SLOT(ISCJYTaxPayItem, SetYBLSH, 53),        SLOT(ISCJYTaxPayItem, SetYHDDZSPHM, 54),
                 SLOT(ISCJYTaxPayItem, GetXM, 55),           SLOT(ISCJYTaxPayItem, GetDYSJ, 56),
                 SLOT(ISCJYTaxPayItem, SetDYSJ, 57)});
}

// Checks only the operations from 13 on. Count and Add, which other tests call on this list, are
// not among them. FindBySBXH sits between AddNew and GetItem, so the indexed access starts at 15.
TEST(ScjySlots, SCJYTaxPayItems) {
    ExpectSlots({SLOT(ISCJYTaxPayItems, AddNew, 13), SLOT(ISCJYTaxPayItems, FindBySBXH, 14),
                 SLOT(ISCJYTaxPayItems, GetItem, 15), SLOT(ISCJYTaxPayItems, SetItem, 16)});
}

// Has the same four positions as the payment item list, but its lookup at 14 takes the agreement's
// identifier. The same number therefore means a different search on each list.
TEST(ScjySlots, SCJYSFXYItems) {
    ExpectSlots({SLOT(ISCJYSFXYItems, AddNew, 13), SLOT(ISCJYSFXYItems, FindBySFXYDJUUID, 14),
                 SLOT(ISCJYSFXYItems, GetItem, 15), SLOT(ISCJYSFXYItems, SetItem, 16)});
}

// Seven getters from 19 are followed by seven setters from 26, so each setter is 7 after its
// getter: GetYBTYE is 24 and SetYBTYE 31. A new property put inside the getters would move every
// setter.
TEST(ScjySlots, SCJYQSXXItem) {
    ExpectSlots({SLOT(ISCJYQSXXItem, GetFetchState, 19), SLOT(ISCJYQSXXItem, GetSBXH, 20),
                 SLOT(ISCJYQSXXItem, GetSKSSSWJGDM, 21), SLOT(ISCJYQSXXItem, GetVERSION, 22),
                 SLOT(ISCJYQSXXItem, GetYBTSKXH, 23), SLOT(ISCJYQSXXItem, GetYBTYE, 24),
                 SLOT(ISCJYQSXXItem, GetZNJ, 25), SLOT(ISCJYQSXXItem, SetFetchState, 26),
                 SLOT(ISCJYQSXXItem, SetSBXH, 27), SLOT(ISCJYQSXXItem, SetSKSSSWJGDM, 28),
                 SLOT(ISCJYQSXXItem, SetVERSION, 29), SLOT(ISCJYQSXXItem, SetYBTSKXH, 30),
                 SLOT(ISCJYQSXXItem, SetYBTYE, 31), SLOT(ISCJYQSXXItem, SetZNJ, 32)});
}

// Unlike the other two lists, this one has GetItem at 13, where they have AddNew, and its lookup
// comes last. Code written for the positions of one list cannot be reused for this one.
TEST(ScjySlots, SCJYJKJLCXItems) {
    ExpectSlots({SLOT(ISCJYJKJLCXItems, GetItem, 13), SLOT(ISCJYJKJLCXItems, SetItem, 14),
                 SLOT(ISCJYJKJLCXItems, FindByDZSPHM, 15)});
}

// Four getters and four setters fill 19 to 26 with a distance of 4. The IncludeSettled pair
// follows at 27 and 28, getter and setter side by side, which leaves the earlier numbers as they
// are.
TEST(ScjySlots, SCJYTaxPayCondition) {
    ExpectSlots({SLOT(ISCJYTaxPayCondition, GetBBLB, 19), SLOT(ISCJYTaxPayCondition, GetJKLXList, 20),
                 SLOT(ISCJYTaxPayCondition, GetSKSSQQ, 21), SLOT(ISCJYTaxPayCondition, GetSKSSQZ, 22),
                 SLOT(ISCJYTaxPayCondition, SetBBLB, 23), SLOT(ISCJYTaxPayCondition, SetJKLXList, 24),
                 SLOT(ISCJYTaxPayCondition, SetSKSSQQ, 25), SLOT(ISCJYTaxPayCondition, SetSKSSQZ, 26),
                 SLOT(ISCJYTaxPayCondition, GetIncludeSettled, 27),
                 SLOT(ISCJYTaxPayCondition, SetIncludeSettled, 28)});
}

// The 23 operations run from 19 to 41 without a gap and follow no alphabetical or getter and
// setter pattern, so the order can only be taken from this table. Swapping two declarations with
// the same parameters would still compile, yet a caller using 24 for PayTax_SFXY would reach
// something else. The names differ in case, as in DownLoadQSXX and DownloadSFXY, and must be
// written exactly so.
TEST(ScjySlots, SCJYTaxPayManager) {
    ExpectSlots({SLOT(ISCJYTaxPayManager, GetErrorInfo, 19),
                 SLOT(ISCJYTaxPayManager, CreateCondition, 20),
                 SLOT(ISCJYTaxPayManager, LoadTaxPayItems, 21),
                 SLOT(ISCJYTaxPayManager, DownLoadQSXX, 22),
                 SLOT(ISCJYTaxPayManager, DownloadSFXY, 23),
                 SLOT(ISCJYTaxPayManager, PayTax_SFXY, 24),
                 SLOT(ISCJYTaxPayManager, FeedBack_SFXY, 25),
                 SLOT(ISCJYTaxPayManager, PayTax_YL, 26),
                 SLOT(ISCJYTaxPayManager, PrintYHDJKPZ, 27),
                 SLOT(ISCJYTaxPayManager, CancelYHJKPZ, 28),
                 SLOT(ISCJYTaxPayManager, GetTaxPaymentResult, 29),
                 SLOT(ISCJYTaxPayManager, GetTaxPaymentResultsWithThread, 30),
                 SLOT(ISCJYTaxPayManager, SaveTaxPayItem, 31),
                 SLOT(ISCJYTaxPayManager, GetJKZTMC, 32),
                 SLOT(ISCJYTaxPayManager, CreateTaxPayItem, 33),
                 SLOT(ISCJYTaxPayManager, CreateTaxPayItems, 34),
                 SLOT(ISCJYTaxPayManager, CheckCanPayTax, 35),
                 SLOT(ISCJYTaxPayManager, DeleteTaxPayItem, 36),
                 SLOT(ISCJYTaxPayManager, DownLoadJKJLCXItems, 37),
                 SLOT(ISCJYTaxPayManager, ExportObjects, 38),
                 SLOT(ISCJYTaxPayManager, WSZMOpening, 39),
                 SLOT(ISCJYTaxPayManager, ExportWSZM, 40),
                 SLOT(ISCJYTaxPayManager, CreateJKJLCXItems, 41)});
}

// Only three getters are pinned for this interface; no setter appears in the table.
TEST(ScjySlots, HDXXTZZItem) {
    ExpectSlots(
        {SLOT(IHDXXTZZItem, GetXM, 19), SLOT(IHDXXTZZItem, GetZJLXDM, 20), SLOT(IHDXXTZZItem, GetZJHM, 21)});
}

// Eighteen getters from 19 and eighteen setters from 37 keep a distance of 18 throughout:
// GetSFXYDJUUID is 26 and SetSFXYDJUUID 44. Nothing follows the two blocks, so 54 is the last
// position checked.
TEST(ScjySlots, SCJYSFXYItem) {
    ExpectSlots({SLOT(ISCJYSFXYItem, GetDJXH, 19),     SLOT(ISCJYSFXYItem, GetJKZH, 20),
                 SLOT(ISCJYSFXYItem, GetJKZHMC, 21),   SLOT(ISCJYSFXYItem, GetKHYHHH, 22),
                 SLOT(ISCJYSFXYItem, GetNSRID, 23),    SLOT(ISCJYSFXYItem, GetPKBZ, 24),
                 SLOT(ISCJYSFXYItem, GetQSYHHH, 25),   SLOT(ISCJYSFXYItem, GetSFXYDJUUID, 26),
                 SLOT(ISCJYSFXYItem, GetSFXYH, 27),    SLOT(ISCJYSFXYItem, GetSFXYYZTGRQ, 28),
                 SLOT(ISCJYSFXYItem, GetSFXYYZXX, 29), SLOT(ISCJYSFXYItem, GetSFXYZTDM, 30),
                 SLOT(ISCJYSFXYItem, GetSJTBSJ, 31),   SLOT(ISCJYSFXYItem, GetSKSSSWJGDM, 32),
                 SLOT(ISCJYSFXYItem, GetXZQHSZDM, 33), SLOT(ISCJYSFXYItem, GetYHHBDM, 34),
                 SLOT(ISCJYSFXYItem, GetYHHBMC, 35),   SLOT(ISCJYSFXYItem, GetYHYYWDDM, 36),
                 SLOT(ISCJYSFXYItem, SetDJXH, 37),     SLOT(ISCJYSFXYItem, SetJKZH, 38),
                 SLOT(ISCJYSFXYItem, SetJKZHMC, 39),   SLOT(ISCJYSFXYItem, SetKHYHHH, 40),
                 SLOT(ISCJYSFXYItem, SetNSRID, 41),    SLOT(ISCJYSFXYItem, SetPKBZ, 42),
                 SLOT(ISCJYSFXYItem, SetQSYHHH, 43),   SLOT(ISCJYSFXYItem, SetSFXYDJUUID, 44),
                 SLOT(ISCJYSFXYItem, SetSFXYH, 45),    SLOT(ISCJYSFXYItem, SetSFXYYZTGRQ, 46),
                 SLOT(ISCJYSFXYItem, SetSFXYYZXX, 47), SLOT(ISCJYSFXYItem, SetSFXYZTDM, 48),
                 SLOT(ISCJYSFXYItem, SetSJTBSJ, 49),   SLOT(ISCJYSFXYItem, SetSKSSSWJGDM, 50),
                 SLOT(ISCJYSFXYItem, SetXZQHSZDM, 51), SLOT(ISCJYSFXYItem, SetYHHBDM, 52),
                 SLOT(ISCJYSFXYItem, SetYHHBMC, 53),   SLOT(ISCJYSFXYItem, SetYHYYWDDM, 54)});
}

// Sixteen getters from 19 and sixteen setters from 35 give a distance of 16: GetZFJE is 30 and
// SetZFJE 46. The WSZMXX pair is at 51 and 52, although by name it would come before WSZMZTDM.
TEST(ScjySlots, SCJYJKJLCXItem) {
    ExpectSlots({SLOT(ISCJYJKJLCXItem, GetBBLB, 19),     SLOT(ISCJYJKJLCXItem, GetDZSPHM, 20),
                 SLOT(ISCJYJKJLCXItem, GetJKFSDM, 21),   SLOT(ISCJYJKJLCXItem, GetJKFSMC, 22),
                 SLOT(ISCJYJKJLCXItem, GetNSRID, 23),    SLOT(ISCJYJKJLCXItem, GetPAYTIME, 24),
                 SLOT(ISCJYJKJLCXItem, GetSBXH, 25),     SLOT(ISCJYJKJLCXItem, GetSKSSQQ, 26),
                 SLOT(ISCJYJKJLCXItem, GetSKSSQZ, 27),   SLOT(ISCJYJKJLCXItem, GetTZZItem, 28),
                 SLOT(ISCJYJKJLCXItem, GetWSZMZTDM, 29), SLOT(ISCJYJKJLCXItem, GetZFJE, 30),
                 SLOT(ISCJYJKJLCXItem, GetZFZTDM, 31),   SLOT(ISCJYJKJLCXItem, GetZFZTMC, 32),
                 SLOT(ISCJYJKJLCXItem, GetZNJ, 33),      SLOT(ISCJYJKJLCXItem, GetZSJE, 34),
                 SLOT(ISCJYJKJLCXItem, SetBBLB, 35),     SLOT(ISCJYJKJLCXItem, SetDZSPHM, 36),
                 SLOT(ISCJYJKJLCXItem, SetJKFSDM, 37),   SLOT(ISCJYJKJLCXItem, SetJKFSMC, 38),
                 SLOT(ISCJYJKJLCXItem, SetNSRID, 39),    SLOT(ISCJYJKJLCXItem, SetPAYTIME, 40),
                 SLOT(ISCJYJKJLCXItem, SetSBXH, 41),     SLOT(ISCJYJKJLCXItem, SetSKSSQQ, 42),
                 SLOT(ISCJYJKJLCXItem, SetSKSSQZ, 43),   SLOT(ISCJYJKJLCXItem, SetTZZItem, 44),
                 SLOT(ISCJYJKJLCXItem, SetWSZMZTDM, 45), SLOT(ISCJYJKJLCXItem, SetZFJE, 46),
                 SLOT(ISCJYJKJLCXItem, SetZFZTDM, 47),   SLOT(ISCJYJKJLCXItem, SetZFZTMC, 48),
                 SLOT(ISCJYJKJLCXItem, SetZNJ, 49),      SLOT(ISCJYJKJLCXItem, SetZSJE, 50),
                 SLOT(ISCJYJKJLCXItem, GetWSZMXX, 51),   SLOT(ISCJYJKJLCXItem, SetWSZMXX, 52)});
}

// The identifiers are as much a part of the binary contract as the positions, since an interface
// is asked for by its identifier. They are compared as text, so braces, hyphens and capital
// letters count too.
TEST(ScjySlots, Identifiers) {
    // The manager test looks up the plug-in's service class under this same text, so the two
    // constants have to agree.
    EXPECT_EQ(com::GUIDToWideString(ISCJYTaxPayManager::IID), u"{CBEED2B9-B0FB-4C57-9B38-74DB4493E08E}");
    EXPECT_EQ(com::GUIDToWideString(ISCJYTaxPayCondition::IID), u"{66097346-27E0-4FCB-85E6-E6EAB8FC5469}");
    EXPECT_EQ(com::GUIDToWideString(ISCJYTaxPayItem::IID), u"{4BB9129B-AF37-41D1-B6EA-EA6C33FB4DAC}");
    EXPECT_EQ(com::GUIDToWideString(ISCJYTaxPayItems::IID), u"{CED1949F-DAD4-4F03-98F6-9D90E9D0E854}");
    EXPECT_EQ(com::GUIDToWideString(ISCJYSFXYItem::IID), u"{C5CC91AB-48CD-42F3-84E5-5C10AB5EFCBF}");
    EXPECT_EQ(com::GUIDToWideString(ISCJYSFXYItems::IID), u"{305B2773-3557-48A0-9BA1-7FEEB230D318}");
    EXPECT_EQ(com::GUIDToWideString(ISCJYQSXXItem::IID), u"{88E02E2E-93B5-49EE-B4CD-8A8E79B2BBAF}");
    EXPECT_EQ(com::GUIDToWideString(ISCJYJKJLCXItem::IID), u"{585F2ADE-D7D5-4CF6-81E9-7ADF323BFB52}");
    EXPECT_EQ(com::GUIDToWideString(ISCJYJKJLCXItems::IID), u"{754BDF3B-B7E8-4598-9904-E0EDC98980CB}");
}
