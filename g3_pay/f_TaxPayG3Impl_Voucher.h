// What the bank-side vouchers of both channels share (file exchange and cloud JSON): the
// declaration and agent of a voucher, the levy lines merged for the print and the sheet,
// the print through the host's report service, the voucher sheet, and the local delete.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "f_ExcelIntf.h"
#include "f_KjywrInfoIntf.h"
#include "f_ListIntf.h"
#include "f_MemDataSetIntf.h"
#include "f_TaxPayG3Impl.h"

namespace g3 {

inline constexpr char kVoucherDownloadFailText[] = "下载【银行端查询缴款凭证】失败，可能已通过其他渠道进行了"
                                                   "申报作废、银行端缴税凭证打印或缴款操作，请确认。";
inline constexpr char kNoVoucherText[] = "获取银行端缴款凭证信息失败。";
inline constexpr int32_t kVoucherDownloadFailCode = 2006006;
inline constexpr int32_t kReportRefusedCode = 2002024;
inline constexpr char kVoucherTimeFormat[] = "yyyy-mm-dd hh:nn:ss";

// The voucher's declaration; raises when it has none.
com::ComPtr<IQOR_DeclareInfo> DeclarationOf(ITaxPayYHDJKPZItem* voucher);
com::ComPtr<IKjywrInfo> CurrentAgent();

// A report parameter, name and value in the system code page.
void SetParam(IStringList* params, const char* name, const std::string& utf8);
// FKRMC, KHYHMC and FKRZH of the voucher's payer account; none without one.
void SetPayerParams(IStringList* params, ITaxPayYHDJKPZItem* voucher);
// "第 n 次打印" of the voucher's next print.
std::string PrintCountText(ITaxPayYHDJKPZItem* voucher);

// Levy lines merged by item and sub-item (names compared without case), in order of first
// appearance.
struct TLevyTotal {
    std::string zsxmMc, zspmMc;
    rtl::Currency amount;
};
void AddLevy(std::vector<TLevyTotal>& lines, const std::string& item, const std::string& sub,
             rtl::Currency amount);

// The three text fields ZSXMMC, ZSPMMC, YJSE, opened, one record per merged line.
void FillLevyDataSet(IMemDataSet* dataSet, const std::vector<TLevyTotal>& lines);

// One preview of a voucher through the host's report service; code 2002024 with the report
// engine's text when refused.
int32_t PrintVoucherReport(TTaxPayG3Manager& m, const WideString& reportName, IMemDataSet* dataSet,
                           IStringList* params, IStringList* pictures);

// The spreadsheet service with the voucher template open ("银行端查询缴税凭证.xls").
com::ComPtr<IExcelService> OpenVoucherTemplate();
// The cells of one voucher on its template sheet; an absent value leaves the template's cell.
struct TVoucherSheet {
    std::optional<std::string> dzsphm, jkqx, amountText, capitalText;
    std::vector<TLevyTotal> lines; // each on a row inserted at row 7
};
void WriteVoucherSheet(IExcelSheet* sheet, ITaxPayYHDJKPZItem* voucher, const TVoucherSheet& content);

// Deletes the voucher's stored rows of this agent and clears the declaration's numbers.
int32_t DoDeleteYHJKPZ(TTaxPayG3Manager& m, ITaxPayYHDJKPZItem* voucher);

} // namespace g3
