// The positions of every host operation the getters' interfaces declare: the host binds by
// them. Numbers from the contract; the operations it uses without a number sit after the
// highest numbered slot of their interface.
#include <gtest/gtest.h>

#include "com/SlotOf.h"
#include "f_CodeDictIntf.h"
#include "f_ExcelIntf.h"
#include "f_ExportJobIntf.h"
#include "f_GlobalAccessIntf.h"
#include "f_QOR_DeclareMgrIntf.h"
#include "f_QOR_SCJY_DecFeedMgrIntf.h"
#include "f_QOR_SCJY_HDXXMgrIntf.h"
#include "f_TaxNsrIntf.h"

using com::SlotOf;

namespace {

// One expectation: the label printed on a mismatch, the position found by SlotOf, and the position
// the host uses.
struct Slot {
    const char* name;
    int slot, want;
};

// The checks go on after a mismatch. One declaration added or removed shifts all the slots behind
// it, and seeing the whole run of failures, each off by the same amount, points to the place where
// it starts.
void ExpectSlots(std::initializer_list<Slot> cases) {
    for (auto& c : cases)
        EXPECT_EQ(c.slot, c.want) << c.name;
}

// SLOT(V, Show, 34) becomes { "V.Show", SlotOf(&V::Show), 34 }. The # operator uses the argument
// as written, so the label shows the alias V and not IProgressView. Taking the address needs a
// name that is not overloaded, or the expression would be ambiguous.
#define SLOT(I, Op, n)                                                                                       \
    { #I "." #Op, SlotOf(&I::Op), n }

} // namespace

// The first three positions, 0 to 2, belong to the base interface, so an interface's own
// operations start at 3. From 3 to 40 makes 38, and this is the one interface here listed without
// a gap.
TEST(GetterSlots, ProgressViewHasAllThirtyEightOwnSlots) {
    using V = IProgressView;
    // Operations with a number in their name must sit at that number, so a row such as Function36
    // at 36 checks itself. The named ones, such as SetPosition at 24, fill the places between them
    // and must not be moved.
    ExpectSlots({
        SLOT(V, Function3, 3),    SLOT(V, GetText4, 4),     SLOT(V, Function5, 5),
        SLOT(V, Function6, 6),    SLOT(V, Function7, 7),    SLOT(V, Function8, 8),
        SLOT(V, Function9, 9),    SLOT(V, GetPosition, 10), SLOT(V, Function11, 11),
        SLOT(V, Function12, 12),  SLOT(V, GetText13, 13),   SLOT(V, GetText14, 14),
        SLOT(V, GetText15, 15),   SLOT(V, Function16, 16),  SLOT(V, Function17, 17),
        SLOT(V, Function18, 18),  SLOT(V, Procedure19, 19), SLOT(V, Procedure20, 20),
        SLOT(V, Procedure21, 21), SLOT(V, Procedure22, 22), SLOT(V, Procedure23, 23),
        SLOT(V, SetPosition, 24), SLOT(V, Procedure25, 25), SLOT(V, Procedure26, 26),
        SLOT(V, Procedure27, 27), SLOT(V, Procedure28, 28), SLOT(V, SetCaption, 29),
        SLOT(V, Procedure30, 30), SLOT(V, Procedure31, 31), SLOT(V, Procedure32, 32),
        SLOT(V, Procedure33, 33), SLOT(V, Show, 34),        SLOT(V, Close, 35),
        SLOT(V, Function36, 36),  SLOT(V, Procedure37, 37), SLOT(V, Procedure38, 38),
        SLOT(V, BeginRange, 39),  SLOT(V, EndRange, 40),
    });
}

// The host calls by position, so a wrong order would still compile and then run a different
// operation with the wrong arguments. That is why the positions are tested and not just the names.
TEST(GetterSlots, GlobalAccess) {
    using G = IGlobalAccess;
    // The list has gaps, for instance from 5 to 7. Whatever is declared in between must keep
    // taking up exactly one slot, or GetUIService and everything after it would move.
    ExpectSlots({
        SLOT(G, GetDBMechanism, 5),
        SLOT(G, GetUIService, 7),
        SLOT(G, GetBaseFuncs, 10),
        SLOT(G, GetPortalPlatform, 12),
        SLOT(G, GetKjywrInfo, 13),
        SLOT(G, GetSysConfig, 14),
        SLOT(G, GetSysParams, 20),
        SLOT(G, GetUserSettings, 21),
        SLOT(G, GetFileNetManager, 22),
        SLOT(G, GetCAManager, 24),
        SLOT(G, GetPeriodInfo, 26),
        SLOT(G, WriteOperationLog, 32),
        SLOT(G, GetNetManager, 39),
    });
}

// These are the services reached through the global access object, each with a table of its own,
// so numbers repeat freely between interfaces: both IUIService.ShowMessage and
// IFileViewer.ShowFile sit at 3.
TEST(GetterSlots, SubServicesOfGlobalAccess) {
    // Large jumps, such as IBaseFuncs from 16 to 78 and from 105 to 144, depend on every
    // declaration in between. A new operation belongs after the last one of its interface; put
    // anywhere earlier it would shift the positions behind it.
    ExpectSlots({
        SLOT(IUIService, ShowMessage, 3),
        SLOT(IUIService, Confirm, 6),
        SLOT(IUIService, SelectFolder, 12),
        SLOT(IUIService, MessageBoxEx, 15),
        SLOT(IUIService, GetProgressView, 18),
        SLOT(IUIService, GetFileViewer, 19),
        SLOT(IFileViewer, ShowFile, 3),
        SLOT(IBaseFuncs, StrToDate, 3),
        SLOT(IBaseFuncs, GetTempFileName, 15),
        SLOT(IBaseFuncs, FormatDateStr, 16),
        SLOT(IBaseFuncs, FormatFloatStr, 78),
        SLOT(IBaseFuncs, IsFileInUse, 104),
        SLOT(IBaseFuncs, CanWriteFile, 105),
        SLOT(IBaseFuncs, GetShareData, 144),
        SLOT(IBaseFuncs, CreateMemDataSet, 145),
        SLOT(IBaseFuncs, GetTimeStamp, 146),
        SLOT(IBaseFuncs, MoneyToChinese, 147),
        SLOT(IBaseFuncs, NewID, 148),
        SLOT(IBaseFuncs, RoundTo, 149),
        SLOT(IBaseFuncs, StrToDateTime, 150),
        SLOT(IPortalPlatform, GetProxyAddress, 15),
        SLOT(IPortalPlatform, UpdateTableField, 24),
        SLOT(IPortalPlatform, PrintReport, 25),
        SLOT(IKjywrInfo, GetKJYWRID, 23),
        SLOT(IKjywrInfo, GetDJXH, 29),
        SLOT(IKjywrInfo, GetNSRSBH, 32),
        SLOT(IKjywrInfo, GetExtraKey, 33),
        SLOT(IKjywrInfo, GetNSRMC, 40),
        SLOT(IKjywrInfo, GetSWJGDM, 41),
        SLOT(IKjywrInfo, GetSWJGMC, 42),
        SLOT(ISysConfig, GetAppKey, 11),
        SLOT(ISysConfig, GetExcelTemplateDir, 25),
        SLOT(ISysConfig, GetReportDir, 26),
        SLOT(ISysConfig, GetTempDir, 27),
        SLOT(ISysParams, GetAutoFeedbackTicks, 146),
        SLOT(IUserSettings, ReadString, 38),
        SLOT(IUserSettings, WriteString, 39),
        SLOT(ICAManager, EncryptFile, 3),
        SLOT(ICAManager, GetAfterEvent, 4),
        SLOT(ICAManager, GetBeforeEvent, 5),
        SLOT(ICAManager, GetCertType, 6),
        SLOT(ICAManager, SetContext, 7),
        SLOT(ICAManager, SetState, 8),
        SLOT(IPeriodInfo, GetPeriodKey, 11),
        SLOT(IPeriodInfo, GetCurrentSDYF, 12),
    });
}

// Covers the services with a getter of their own and the objects they hand out, such as the
// workbook chain from IExcelService over the sheet and its cells to a single cell. An error at any
// link would send the next call to the wrong place.
TEST(GetterSlots, ServicesOfTheirOwnGetters) {
    // IQOR_DeclareManager and IQOR_XSGZR_DeclareManager agree on 10 and 14, and two of the
    // category managers on 21, yet each gets its own row. The interfaces are checked one by one,
    // so a change to one of them cannot hide behind the other.
    ExpectSlots({
        SLOT(IExcelService, GetActiveSheet, 3),
        SLOT(IExcelService, NewWorkbook, 12),
        SLOT(IExcelService, OpenWorkbook, 13),
        SLOT(IExcelService, SaveAs, 14),
        SLOT(IExcelService, DeleteSheet, 15),
        SLOT(IExcelService, GetSheet, 16),
        SLOT(IExcelSheet, GetCells, 3),
        SLOT(IExcelSheet, InsertRow, 4),
        SLOT(IExcelSheet, MergeCells, 5),
        SLOT(IExcelSheet, AdjustColumn, 6),
        SLOT(IExcelCells, GetCell, 24),
        SLOT(IExcelCell, SetValue, 11),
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
        SLOT(ICodeDictManager, GetZZLXCodeDict, 20),
        SLOT(IZZLXCodeDict, GetMCByDM, 9),
        SLOT(IZZLXCodeDict, LookupDM, 10),
        SLOT(ISCJYHDXXManager, LoadHDXXItems, 23),
        SLOT(ISCJYHDXXManager, GetSKSSQ, 24),
        SLOT(ISCJYHDXXItems, FindByNSRID, 14),
        SLOT(ISCJYHDXXItem, GetTZZItem, 35),
        SLOT(ISCJYDecFeedManager, GetBBLBMC, 34),
        SLOT(ISCJYDecFeedManager, GetSBLXMC, 35),
        SLOT(IQOR_DeclareManager, GetErrorInfo, 5),
        SLOT(IQOR_DeclareManager, SaveDeclareInfo, 10),
        SLOT(IQOR_DeclareManager, LoadDeclareInfos, 12),
        SLOT(IQOR_DeclareManager, FeedBack, 14),
        SLOT(IQOR_XSGZR_DeclareManager, SaveDeclareInfo, 10),
        SLOT(IQOR_XSGZR_DeclareManager, FeedBack, 14),
        SLOT(IQOR_YKYJ_CategoryManager, GetDeclareManager, 29),
        SLOT(IQOR_FLSD_CategoryManager, GetDeclareManager, 21),
        SLOT(IQOR_FJM_CategoryManager, GetDeclareManager, 21),
        SLOT(IExportJob, SetFileName, 8),
        SLOT(IExportJob, SetMode, 9),
        SLOT(IExportJob, SetDataSet, 11),
        SLOT(IExportJob, GetDataSet, 12),
        SLOT(IExportJob, GetFileName, 13),
    });
}

// The factory looks services up by identifier, so one wrong digit would make a getter fail
// although its slots are all right. The identifiers are therefore fixed here as text.
TEST(GetterSlots, InterfaceIdentifiers) {
    struct Case {
        const char* name;
        // Held in binary form and turned into text for the comparison, so the check covers the
        // field order of the identifier as well as its digits.
        com::TGUID iid;
        const char* want;
    } cases[] = {
        {"IGlobalAccess", IGlobalAccess::IID, "{5C139B2E-E55D-406F-918F-31B4A9740291}"},
        {"IProgressView", IProgressView::IID, "{561CB6B8-48AF-45E4-8D55-826A5F8A4BF3}"},
        {"IUIService", IUIService::IID, "{48E1C55B-0026-4FB0-9DCB-174156FD2DF5}"},
        {"IExcelService", IExcelService::IID, "{580C2705-B3F5-4ACA-9D8E-9A870658781E}"},
        {"IPortalPlatform", IPortalPlatform::IID, "{644D3FE1-3F3E-47E4-A51C-8FC1179C5494}"},
        {"ITaxNsrManager", ITaxNsrManager::IID, "{523BB025-5142-4072-9513-CB89218CAE6A}"},
        {"ICodeDictManager", ICodeDictManager::IID, "{5E66734C-D7F6-412E-BB11-75A736E78733}"},
        {"ISCJYHDXXManager", ISCJYHDXXManager::IID, "{7E33E115-FCD3-4ED8-ACCD-E2B8EE21F45E}"},
        {"ISCJYDecFeedManager", ISCJYDecFeedManager::IID, "{886C5BEB-008C-43D5-B5D3-0E7A17B5A6F6}"},
        {"IQOR_YKYJ_CategoryManager", IQOR_YKYJ_CategoryManager::IID,
         "{0688C2F6-B7AE-4D0F-9565-F680E8C8BF2E}"},
        {"IQOR_FLSD_CategoryManager", IQOR_FLSD_CategoryManager::IID,
         "{C08742A4-FBF6-4C21-909F-2BF5A2AAF5A4}"},
        {"IQOR_FJM_CategoryManager", IQOR_FJM_CategoryManager::IID, "{9C4607D7-F45C-45F6-932D-9F5899968B93}"},
        {"IQOR_XSGZR_DeclareManager", IQOR_XSGZR_DeclareManager::IID,
         "{41D260D2-8DB8-4EE0-A282-1BB7B621013A}"},
        {"IExportJob", IExportJob::IID, "{06DAD754-41BD-4A19-B6E8-EBA7A050950F}"},
    };
    // The comparison is exact and so expects braces and capital hex digits. A formatter that wrote
    // small letters would fail every row.
    for (auto& c : cases)
        EXPECT_EQ(com::GUIDToString(c.iid), c.want) << c.name;
}
