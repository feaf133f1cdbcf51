// The operation positions of the withholding service's interfaces and of the host services it
// calls: the host binds by these numbers. Getters and setters of one interface follow their own
// orders, which is where a slip is easy.
#include <gtest/gtest.h>

#include "com/SlotOf.h"
#include "f_PortalPlatformIntf.h"
#include "f_QOR_DeclareMgrIntf.h"
#include "f_TaxPayG3Intf.h"
#include "f_UserSettingsIntf.h"

using com::SlotOf;

namespace {

// One expectation: the operation's printable name, the position measured by SlotOf and the
// position required.
struct SlotCase {
    const char* name;
    int slot, want;
};

// The name is built from the arguments themselves, for example "ITaxPayG3PCItem.GetBBLB", so a
// failure names the operation. Taking &I::op requires that op is not overloaded in I, and a
// renamed operation stops the test from compiling.
#define SLOT(I, op, n)                                                                                       \
    SlotCase {                                                                                               \
#I "." #op, SlotOf(&I::op), n                                                                        \
    }
// Add is overloaded with the IItems operation of the same name.
#define ADD_SLOT(I, Item, n)                                                                                 \
    SlotCase {                                                                                               \
#I ".Add", SlotOf(static_cast <int32_t (STDCALL I::*)(Item*)>(&I::Add)), n                           \
    }

// EXPECT lets the loop run on after a mismatch. An operation inserted in the middle of an
// interface therefore shows as a run of failures that begins at the insertion point.
void ExpectSlots(std::initializer_list<SlotCase> cases) {
    for (const auto& c : cases)
        EXPECT_EQ(c.slot, c.want) << c.name;
}

} // namespace

// Getters fill 19 to 39 and setters 40 to 58. GetZSPMs and GetSFXY have no setter in the table, so
// the distance from getter to setter is not constant: GetSKSSQ_Z to SetSKSSQ_Z is 27 to 48, a step
// of 21, while GetWYSBH to SetWYSBH is 29 to 49, a step of 20. From 59 on the order changes to the
// lone GetJKZTMC and then getter and setter side by side, as in 60 and 61.
TEST(G3Slots, TaxPayG3PCItem) {
    ExpectSlots({SLOT(ITaxPayG3PCItem, GetBBLB, 19),     SLOT(ITaxPayG3PCItem, GetDZSPHM, 20),
                 SLOT(ITaxPayG3PCItem, GetJKQX, 21),     SLOT(ITaxPayG3PCItem, GetKKFHDM, 22),
                 SLOT(ITaxPayG3PCItem, GetKKFHMC, 23),   SLOT(ITaxPayG3PCItem, GetSDYF, 24),
                 SLOT(ITaxPayG3PCItem, GetSJSE, 25),     SLOT(ITaxPayG3PCItem, GetSKSSQ_Q, 26),
                 SLOT(ITaxPayG3PCItem, GetSKSSQ_Z, 27),  SLOT(ITaxPayG3PCItem, GetZSPMs, 28),
                 SLOT(ITaxPayG3PCItem, GetWYSBH, 29),    SLOT(ITaxPayG3PCItem, GetYBTSE, 30),
                 SLOT(ITaxPayG3PCItem, GetJKRQ, 31),     SLOT(ITaxPayG3PCItem, GetJKZT, 32),
                 SLOT(ITaxPayG3PCItem, GetJKXX, 33),     SLOT(ITaxPayG3PCItem, GetYZPZXH, 34),
                 SLOT(ITaxPayG3PCItem, GetSJSEHZ, 35),   SLOT(ITaxPayG3PCItem, GetYBTSEHZ, 36),
                 SLOT(ITaxPayG3PCItem, GetKKFKTBBZ, 37), SLOT(ITaxPayG3PCItem, GetSFXYH, 38),
                 SLOT(ITaxPayG3PCItem, GetSFXY, 39),     SLOT(ITaxPayG3PCItem, SetBBLB, 40),
                 SLOT(ITaxPayG3PCItem, SetDZSPHM, 41),   SLOT(ITaxPayG3PCItem, SetJKQX, 42),
                 SLOT(ITaxPayG3PCItem, SetKKFHDM, 43),   SLOT(ITaxPayG3PCItem, SetKKFHMC, 44),
                 SLOT(ITaxPayG3PCItem, SetSDYF, 45),     SLOT(ITaxPayG3PCItem, SetSJSE, 46),
                 SLOT(ITaxPayG3PCItem, SetSKSSQ_Q, 47),  SLOT(ITaxPayG3PCItem, SetSKSSQ_Z, 48),
                 SLOT(ITaxPayG3PCItem, SetWYSBH, 49),    SLOT(ITaxPayG3PCItem, SetYBTSE, 50),
                 SLOT(ITaxPayG3PCItem, SetJKRQ, 51),     SLOT(ITaxPayG3PCItem, SetJKZT, 52),
                 SLOT(ITaxPayG3PCItem, SetJKXX, 53),     SLOT(ITaxPayG3PCItem, SetYZPZXH, 54),
                 SLOT(ITaxPayG3PCItem, SetSJSEHZ, 55),   SLOT(ITaxPayG3PCItem, SetYBTSEHZ, 56),
                 SLOT(ITaxPayG3PCItem, SetKKFKTBBZ, 57), SLOT(ITaxPayG3PCItem, SetSFXYH, 58),
                 SLOT(ITaxPayG3PCItem, GetJKZTMC, 59),   SLOT(ITaxPayG3PCItem, GetYBLSH, 60),
                 SLOT(ITaxPayG3PCItem, SetYBLSH, 61),    SLOT(ITaxPayG3PCItem, GetSBXH, 62),
                 SLOT(ITaxPayG3PCItem, SetSBXH, 63)});
}

// The list operations run from 13 to 20 without a gap. AddNew, Add and NewItem sit next to each
// other at 15, 16 and 17, so swapping two declarations would make a caller reach the wrong one.
// The two lookups by number come last, WYSBH before YZPZXH.
TEST(G3Slots, TaxPayG3PCItems) {
    ExpectSlots({SLOT(ITaxPayG3PCItems, IndexOf, 13), SLOT(ITaxPayG3PCItems, Remove, 14),
                 SLOT(ITaxPayG3PCItems, AddNew, 15), ADD_SLOT(ITaxPayG3PCItems, ITaxPayG3PCItem, 16),
                 SLOT(ITaxPayG3PCItems, NewItem, 17), SLOT(ITaxPayG3PCItems, GetItem, 18),
                 SLOT(ITaxPayG3PCItems, IndexOfWYSBH, 19), SLOT(ITaxPayG3PCItems, IndexOfYZPZXH, 20)});
}

// The first 15 getters, 19 to 33, are followed by their setters in the same order, so each setter
// is 15 further on: GetSL is 24 and SetSL is 39. Two smaller groups follow with steps of their
// own: the SKSSSWJG pair is read at 49 and 50 and written at 51 and 52, and ZNJ, ZNTS and VERSION
// are read at 53 to 55 and written at 56 to 58. A new property cannot simply join the first block
// without moving everything after it.
TEST(G3Slots, TaxPayG3ZSPMItem) {
    ExpectSlots({SLOT(ITaxPayG3ZSPMItem, GetJKQX, 19),       SLOT(ITaxPayG3ZSPMItem, GetSJSE, 20),
                 SLOT(ITaxPayG3ZSPMItem, GetSKGKDM, 21),     SLOT(ITaxPayG3ZSPMItem, GetSKSSQ_Q, 22),
                 SLOT(ITaxPayG3ZSPMItem, GetSKSSQ_Z, 23),    SLOT(ITaxPayG3ZSPMItem, GetSL, 24),
                 SLOT(ITaxPayG3ZSPMItem, GetWYSBH, 25),      SLOT(ITaxPayG3ZSPMItem, GetYBTSE, 26),
                 SLOT(ITaxPayG3ZSPMItem, GetYZPZMXXH, 27),   SLOT(ITaxPayG3ZSPMItem, GetYZPZXH, 28),
                 SLOT(ITaxPayG3ZSPMItem, GetZSPMDM, 29),     SLOT(ITaxPayG3ZSPMItem, GetZSPMMC, 30),
                 SLOT(ITaxPayG3ZSPMItem, GetZSSWJGDM, 31),   SLOT(ITaxPayG3ZSPMItem, GetZSXMDM, 32),
                 SLOT(ITaxPayG3ZSPMItem, GetZSXMMC, 33),     SLOT(ITaxPayG3ZSPMItem, SetJKQX, 34),
                 SLOT(ITaxPayG3ZSPMItem, SetSJSE, 35),       SLOT(ITaxPayG3ZSPMItem, SetSKGKDM, 36),
                 SLOT(ITaxPayG3ZSPMItem, SetSKSSQ_Q, 37),    SLOT(ITaxPayG3ZSPMItem, SetSKSSQ_Z, 38),
                 SLOT(ITaxPayG3ZSPMItem, SetSL, 39),         SLOT(ITaxPayG3ZSPMItem, SetWYSBH, 40),
                 SLOT(ITaxPayG3ZSPMItem, SetYBTSE, 41),      SLOT(ITaxPayG3ZSPMItem, SetYZPZMXXH, 42),
                 SLOT(ITaxPayG3ZSPMItem, SetYZPZXH, 43),     SLOT(ITaxPayG3ZSPMItem, SetZSPMDM, 44),
                 SLOT(ITaxPayG3ZSPMItem, SetZSPMMC, 45),     SLOT(ITaxPayG3ZSPMItem, SetZSSWJGDM, 46),
                 SLOT(ITaxPayG3ZSPMItem, SetZSXMDM, 47),     SLOT(ITaxPayG3ZSPMItem, SetZSXMMC, 48),
                 SLOT(ITaxPayG3ZSPMItem, GetSKSSSWJGDM, 49), SLOT(ITaxPayG3ZSPMItem, GetSKSSSWJGMC, 50),
                 SLOT(ITaxPayG3ZSPMItem, SetSKSSSWJGDM, 51), SLOT(ITaxPayG3ZSPMItem, SetSKSSSWJGMC, 52),
                 SLOT(ITaxPayG3ZSPMItem, GetZNJ, 53),        SLOT(ITaxPayG3ZSPMItem, GetZNTS, 54),
                 SLOT(ITaxPayG3ZSPMItem, GetVERSION, 55),    SLOT(ITaxPayG3ZSPMItem, SetZNJ, 56),
                 SLOT(ITaxPayG3ZSPMItem, SetZNTS, 57),       SLOT(ITaxPayG3ZSPMItem, SetVERSION, 58)});
}

// Positions 13 to 18 match those of the batch list. This list then has a single lookup, by
// YZPZMXXH, at 19, where the batch list has IndexOfWYSBH; the number alone does not tell which
// list is being called.
TEST(G3Slots, TaxPayG3ZSPMItems) {
    ExpectSlots({SLOT(ITaxPayG3ZSPMItems, IndexOf, 13), SLOT(ITaxPayG3ZSPMItems, Remove, 14),
                 SLOT(ITaxPayG3ZSPMItems, AddNew, 15), ADD_SLOT(ITaxPayG3ZSPMItems, ITaxPayG3ZSPMItem, 16),
                 SLOT(ITaxPayG3ZSPMItems, NewItem, 17), SLOT(ITaxPayG3ZSPMItems, GetItem, 18),
                 SLOT(ITaxPayG3ZSPMItems, IndexOfYZPZMXXH, 19)});
}

// The setters do not follow the getters' order here. SKSSSWJGDM is read at 35, after the bank
// fields, but written at 50, before XZQHSZDM. So XZQHSZDM goes from 31 to 51, a step of 20, while
// SJTBSJ goes from 30 to 49 and GXSJ from 36 to 55, steps of 19. GetSFYX at 37 has no setter in
// the table, which is why the setters start at 38 and end at 55. The SKSSSWJGMC pair closes the
// interface at 56 and 57.
TEST(G3Slots, TaxPayG3XYItem) {
    ExpectSlots({SLOT(ITaxPayG3XYItem, GetDJXH, 19),       SLOT(ITaxPayG3XYItem, GetJKZH, 20),
                 SLOT(ITaxPayG3XYItem, GetJKZHMC, 21),     SLOT(ITaxPayG3XYItem, GetKHYHHH, 22),
                 SLOT(ITaxPayG3XYItem, GetPKBZ, 23),       SLOT(ITaxPayG3XYItem, GetQSYHHH, 24),
                 SLOT(ITaxPayG3XYItem, GetSFXYDJUUID, 25), SLOT(ITaxPayG3XYItem, GetSFXYH, 26),
                 SLOT(ITaxPayG3XYItem, GetSFXYYZTGRQ, 27), SLOT(ITaxPayG3XYItem, GetSFXYYZXX, 28),
                 SLOT(ITaxPayG3XYItem, GetSFXYZTDM, 29),   SLOT(ITaxPayG3XYItem, GetSJTBSJ, 30),
                 SLOT(ITaxPayG3XYItem, GetXZQHSZDM, 31),   SLOT(ITaxPayG3XYItem, GetYHHBDM, 32),
                 SLOT(ITaxPayG3XYItem, GetYHHBMC, 33),     SLOT(ITaxPayG3XYItem, GetYHYYWDDM, 34),
                 SLOT(ITaxPayG3XYItem, GetSKSSSWJGDM, 35), SLOT(ITaxPayG3XYItem, GetGXSJ, 36),
                 SLOT(ITaxPayG3XYItem, GetSFYX, 37),       SLOT(ITaxPayG3XYItem, SetDJXH, 38),
                 SLOT(ITaxPayG3XYItem, SetJKZH, 39),       SLOT(ITaxPayG3XYItem, SetJKZHMC, 40),
                 SLOT(ITaxPayG3XYItem, SetKHYHHH, 41),     SLOT(ITaxPayG3XYItem, SetPKBZ, 42),
                 SLOT(ITaxPayG3XYItem, SetQSYHHH, 43),     SLOT(ITaxPayG3XYItem, SetSFXYDJUUID, 44),
                 SLOT(ITaxPayG3XYItem, SetSFXYH, 45),      SLOT(ITaxPayG3XYItem, SetSFXYYZTGRQ, 46),
                 SLOT(ITaxPayG3XYItem, SetSFXYYZXX, 47),   SLOT(ITaxPayG3XYItem, SetSFXYZTDM, 48),
                 SLOT(ITaxPayG3XYItem, SetSJTBSJ, 49),     SLOT(ITaxPayG3XYItem, SetSKSSSWJGDM, 50),
                 SLOT(ITaxPayG3XYItem, SetXZQHSZDM, 51),   SLOT(ITaxPayG3XYItem, SetYHHBDM, 52),
                 SLOT(ITaxPayG3XYItem, SetYHHBMC, 53),     SLOT(ITaxPayG3XYItem, SetYHYYWDDM, 54),
                 SLOT(ITaxPayG3XYItem, SetGXSJ, 55),       SLOT(ITaxPayG3XYItem, GetSKSSSWJGMC, 56),
                 SLOT(ITaxPayG3XYItem, SetSKSSSWJGMC, 57)});
}

// Up to 18 the layout is that of the batch list. After it come two index lookups at 19 and 20, and
// then GetJKZHByJKZHMC at 21, which by its position belongs to the list and not to the agreement
// item.
TEST(G3Slots, TaxPayG3XYItems) {
    ExpectSlots({SLOT(ITaxPayG3XYItems, IndexOf, 13), SLOT(ITaxPayG3XYItems, Remove, 14),
                 SLOT(ITaxPayG3XYItems, AddNew, 15), ADD_SLOT(ITaxPayG3XYItems, ITaxPayG3XYItem, 16),
                 SLOT(ITaxPayG3XYItems, NewItem, 17), SLOT(ITaxPayG3XYItems, GetItem, 18),
                 SLOT(ITaxPayG3XYItems, IndexOfSFXYH, 19), SLOT(ITaxPayG3XYItems, IndexOfJKZH, 20),
                 SLOT(ITaxPayG3XYItems, GetJKZHByJKZHMC, 21)});
}

// Six getters at 19 to 24 are followed by six setters in the same order, a constant step of 6:
// GetDYCS is 20 and SetDYCS is 26. The YHXX pair stands outside both blocks, at 31 and 32, so the
// step rule does not hold for it.
TEST(G3Slots, TaxPayYHDJKPZItem) {
    ExpectSlots({SLOT(ITaxPayYHDJKPZItem, GetDeclareInfo, 19), SLOT(ITaxPayYHDJKPZItem, GetDYCS, 20),
                 SLOT(ITaxPayYHDJKPZItem, GetDYSJ, 21), SLOT(ITaxPayYHDJKPZItem, GetSJJE, 22),
                 SLOT(ITaxPayYHDJKPZItem, GetWYSBH, 23), SLOT(ITaxPayYHDJKPZItem, GetYHDZSPHM, 24),
                 SLOT(ITaxPayYHDJKPZItem, SetDeclareInfo, 25), SLOT(ITaxPayYHDJKPZItem, SetDYCS, 26),
                 SLOT(ITaxPayYHDJKPZItem, SetDYSJ, 27), SLOT(ITaxPayYHDJKPZItem, SetSJJE, 28),
                 SLOT(ITaxPayYHDJKPZItem, SetWYSBH, 29), SLOT(ITaxPayYHDJKPZItem, SetYHDZSPHM, 30),
                 SLOT(ITaxPayYHDJKPZItem, GetYHXX, 31), SLOT(ITaxPayYHDJKPZItem, SetYHXX, 32)});
}

// GetItem comes first here, at 13, where the batch, levy and agreement lists have IndexOf; in
// those it is at 18. Code written against one kind of list cannot reuse its positions for this
// one.
TEST(G3Slots, TaxPayYHDJKPZItems) {
    ExpectSlots({SLOT(ITaxPayYHDJKPZItems, GetItem, 13), SLOT(ITaxPayYHDJKPZItems, AddNew, 14),
                 SLOT(ITaxPayYHDJKPZItems, NewItem, 15)});
}

// Three getters and three setters in the same order, each setter 3 after its getter: GetFKRZH is
// 20 and SetFKRZH is 23.
TEST(G3Slots, TaxPayG3YHXXItem) {
    ExpectSlots({SLOT(ITaxPayG3YHXXItem, GetFKRMC, 19), SLOT(ITaxPayG3YHXXItem, GetFKRZH, 20),
                 SLOT(ITaxPayG3YHXXItem, GetKHYHMC, 21), SLOT(ITaxPayG3YHXXItem, SetFKRMC, 22),
                 SLOT(ITaxPayG3YHXXItem, SetFKRZH, 23), SLOT(ITaxPayG3YHXXItem, SetKHYHMC, 24)});
}

// This list replaces an entry through SetItem at 14, the position that holds AddNew in the voucher
// list and Remove in the batch list.
TEST(G3Slots, TaxPayG3YHXXItems) {
    ExpectSlots({SLOT(ITaxPayG3YHXXItems, GetItem, 13), SLOT(ITaxPayG3YHXXItems, SetItem, 14),
                 SLOT(ITaxPayG3YHXXItems, FindByFKRZH, 15)});
}

// The two ranges change places between reading and writing: the getters have SDYF before RQ, the
// setters RQ before SDYF. SDYF_Q therefore goes from 20 to 27 and RQ_Q from 22 to 25, while JKZT
// goes from 19 to 24. Setters put in the getters' order would send a month bound to the date
// bound. Reset comes after both groups, at 29.
TEST(G3Slots, TaxPayG3PCQueryCondition) {
    ExpectSlots({SLOT(ITaxPayG3PCQueryCondition, GetJKZT, 19), SLOT(ITaxPayG3PCQueryCondition, GetSDYF_Q, 20),
                 SLOT(ITaxPayG3PCQueryCondition, GetSDYF_Z, 21), SLOT(ITaxPayG3PCQueryCondition, GetRQ_Q, 22),
                 SLOT(ITaxPayG3PCQueryCondition, GetRQ_Z, 23), SLOT(ITaxPayG3PCQueryCondition, SetJKZT, 24),
                 SLOT(ITaxPayG3PCQueryCondition, SetRQ_Q, 25), SLOT(ITaxPayG3PCQueryCondition, SetRQ_Z, 26),
                 SLOT(ITaxPayG3PCQueryCondition, SetSDYF_Q, 27),
                 SLOT(ITaxPayG3PCQueryCondition, SetSDYF_Z, 28), SLOT(ITaxPayG3PCQueryCondition, Reset, 29)});
}

// A single position is checked here, the first one after the range that the item interfaces also
// leave to their base operations.
TEST(G3Slots, TaxPayG3XYQueryCondition) {
    ExpectSlots({SLOT(ITaxPayG3XYQueryCondition, GetGXSJ_Q, 19)});
}

// The positions run from 19 to 47 without a gap, so one operation added or removed anywhere moves
// all those behind it. Related operations are not neighbours: PrintYHJKPZ is 31 but its export and
// cancel are 36 and 37, and LoadXYObjects is 22 but LoadXYObjectsEx is 40. Among the cloud
// variants, GetTaxPaymentResult at 45 separates CancelYHJKPZ_Cloud at 44 from ExportYHJKPZ_Cloud
// at 46.
TEST(G3Slots, TaxPayG3Manager) {
    ExpectSlots({SLOT(ITaxPayG3Manager, GetErrorInfo, 19),
                 SLOT(ITaxPayG3Manager, LoadObjects, 20),
                 SLOT(ITaxPayG3Manager, DownLoadXY, 21),
                 SLOT(ITaxPayG3Manager, LoadXYObjects, 22),
                 SLOT(ITaxPayG3Manager, DownLoadMX, 23),
                 SLOT(ITaxPayG3Manager, PayTax, 24),
                 SLOT(ITaxPayG3Manager, FeedBack, 25),
                 SLOT(ITaxPayG3Manager, CanFeedBack, 26),
                 SLOT(ITaxPayG3Manager, ExprotObjects, 27),
                 SLOT(ITaxPayG3Manager, CreatePCQueryCondition, 28),
                 SLOT(ITaxPayG3Manager, CreateXYItems, 29),
                 SLOT(ITaxPayG3Manager, CreatePCItems, 30),
                 SLOT(ITaxPayG3Manager, PrintYHJKPZ, 31),
                 SLOT(ITaxPayG3Manager, CreateYHDJKPZItems, 32),
                 SLOT(ITaxPayG3Manager, LoadTaxPayYHDJKPZObject, 33),
                 SLOT(ITaxPayG3Manager, CompareYkjseWithHisDeclareInfo, 34),
                 SLOT(ITaxPayG3Manager, AutoFeedBack, 35),
                 SLOT(ITaxPayG3Manager, ExportYHJKPZ, 36),
                 SLOT(ITaxPayG3Manager, CancelYHJKPZ, 37),
                 SLOT(ITaxPayG3Manager, PayTax_YB, 38),
                 SLOT(ITaxPayG3Manager, FeedBack_YB, 39),
                 SLOT(ITaxPayG3Manager, LoadXYObjectsEx, 40),
                 SLOT(ITaxPayG3Manager, GetPayTaxModel, 41),
                 SLOT(ITaxPayG3Manager, SetPayTaxModel, 42),
                 SLOT(ITaxPayG3Manager, PrintYHJKPZ_Cloud, 43),
                 SLOT(ITaxPayG3Manager, CancelYHJKPZ_Cloud, 44),
                 SLOT(ITaxPayG3Manager, GetTaxPaymentResult, 45),
                 SLOT(ITaxPayG3Manager, ExportYHJKPZ_Cloud, 46),
                 SLOT(ITaxPayG3Manager, DownLoadYHXX, 47)});
}

// Here the table is a selection with gaps, not a complete list. The positions between 5 and 14
// that it skips still count, so the interface has to declare something in them to keep the later
// ones in place.
TEST(G3Slots, QOR_DeclareManager) {
    ExpectSlots({SLOT(IQOR_DeclareManager, GetErrorInfo, 5), SLOT(IQOR_DeclareManager, SaveDeclareInfo, 10),
                 SLOT(IQOR_DeclareManager, LoadDeclareInfos, 12), SLOT(IQOR_DeclareManager, FeedBack, 14)});
}

// Also a selection with gaps. Reading and writing the same value lie far apart: GetJKZT is 39 and
// SetJKZT is 66, with SetJKXX right behind it at 67. Leaving out an unused declaration in between
// would move the setters, and these two tests at the end would show it.
TEST(G3Slots, QOR_DeclareInfo) {
    ExpectSlots({SLOT(IQOR_DeclareInfo, GetWYSBH, 19), SLOT(IQOR_DeclareInfo, GetBBLB, 20),
                 SLOT(IQOR_DeclareInfo, GetSDYF, 22), SLOT(IQOR_DeclareInfo, GetDeclareState, 27),
                 SLOT(IQOR_DeclareInfo, GetReportState, 37), SLOT(IQOR_DeclareInfo, GetJKZT, 39),
                 SLOT(IQOR_DeclareInfo, GetFlags, 43), SLOT(IQOR_DeclareInfo, SetJKZT, 66),
                 SLOT(IQOR_DeclareInfo, SetJKXX, 67)});
}

// GetDeclareManager has the same name in three category managers but not the same position: 29
// here and 21 in the two below. The call must go through the right interface type, as the position
// cannot be shared.
TEST(G3Slots, QOR_YKYJ_CategoryManager) {
    ExpectSlots({SLOT(IQOR_YKYJ_CategoryManager, GetDeclareManager, 29)});
}

TEST(G3Slots, QOR_FLSD_CategoryManager) {
    ExpectSlots({SLOT(IQOR_FLSD_CategoryManager, GetDeclareManager, 21)});
}

// Equal to the FLSD position, yet checked separately, because the two interfaces are declared
// independently and one can move without the other.
TEST(G3Slots, QOR_FJM_CategoryManager) {
    ExpectSlots({SLOT(IQOR_FJM_CategoryManager, GetDeclareManager, 21)});
}

// Just two operations of this interface are checked, nine positions apart, so whatever is declared
// between them must keep its count.
TEST(G3Slots, PortalPlatform) {
    ExpectSlots({SLOT(IPortalPlatform, GetProxyAddress, 15), SLOT(IPortalPlatform, UpdateTableField, 24)});
}

// The read and the write of a text setting are neighbours. If they were swapped, a read would land
// on the writing operation.
TEST(G3Slots, UserSettings) {
    ExpectSlots({SLOT(IUserSettings, ReadString, 38), SLOT(IUserSettings, WriteString, 39)});
}
