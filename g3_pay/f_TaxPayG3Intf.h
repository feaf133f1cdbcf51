// The withholding payment service as the host sees it: payment batches, levy items,
// agreements, bank-side vouchers, payer accounts, the batch condition, their lists and the
// manager. The host calls every operation by position, so the order below is the contract;
// getters and setters of an interface follow their own orders, which differ.
//
// Crossing rules: a text getter answers the text, a setter takes the new value; an operation
// that yields an interface fills an out parameter (cleared first, nil when there is none); a
// "var" list is a counted reference that the operation may replace; Currency is the
// fixed-point amount, TDate and TDateTime the double.
#pragma once

#include <cstdint>

#include "com/ComPtr.h"
#include "f_BusinessIntf_Object.h"
#include "f_CommonIntf.h"
#include "f_QOR_DeclareInfoIntf.h"
#include "f_UIIntf.h"
#include "rtl/Currency.h"
#include "rtl/DateTime.h"
#include "rtl/WideString.h"

using rtl::WideString;

// Declared early because GetSFXY of a batch hands out an agreement, whose interface is defined
// further down; a pointer parameter needs no complete type.
struct ITaxPayG3XYItem;
struct ITaxPayG3ZSPMItems;
// Only a pointer to it crosses, in ExprotObjects, so a declaration is enough here; code that works
// with the object needs its full definition.
struct IQOR_ExportInfo;

// One levied tax item of a batch (a JKMX row).
struct ITaxPayG3ZSPMItem : IBusinessObject {
    // The identifier stands for exactly this layout. A caller that obtained the interface by it
    // jumps by position, so moving, removing or inserting an operation sends that caller to the
    // wrong one. The base takes the positions before 19; a virtual added there would shift the
    // numbers below as well.
    QOR_INTERFACE_ID("{B2E11249-96BC-4126-99C3-E6676F6E7633}");
    // The setters of this first block keep the getters' order, 15 positions later: GetJKQX is 19
    // and SetJKQX 34, GetZSXMMC is 33 and SetZSXMMC 48. The pairs from 49 on use other distances.
    virtual rtl::TDate STDCALL GetJKQX() = 0;                        // 19
    virtual rtl::Currency STDCALL GetSJSE() = 0;                     // 20
    virtual WideString STDCALL GetSKGKDM() = 0;                      // 21
    virtual rtl::TDate STDCALL GetSKSSQ_Q() = 0;                     // 22
    virtual rtl::TDate STDCALL GetSKSSQ_Z() = 0;                     // 23
    virtual rtl::Currency STDCALL GetSL() = 0;                       // 24
    virtual WideString STDCALL GetWYSBH() = 0;                       // 25
    virtual rtl::Currency STDCALL GetYBTSE() = 0;                    // 26
    // YZPZMXXH is an integer while YZPZXH, right after it, is text; the names differ by two
    // letters, so check the type when mapping them to columns.
    virtual int32_t STDCALL GetYZPZMXXH() = 0;                       // 27
    virtual WideString STDCALL GetYZPZXH() = 0;                      // 28
    virtual WideString STDCALL GetZSPMDM() = 0;                      // 29
    virtual WideString STDCALL GetZSPMMC() = 0;                      // 30
    virtual WideString STDCALL GetZSSWJGDM() = 0;                    // 31
    virtual WideString STDCALL GetZSXMDM() = 0;                      // 32
    virtual WideString STDCALL GetZSXMMC() = 0;                      // 33
    virtual void STDCALL SetJKQX(rtl::TDate value) = 0;              // 34
    virtual void STDCALL SetSJSE(rtl::Currency value) = 0;           // 35
    virtual void STDCALL SetSKGKDM(const WideString& value) = 0;     // 36
    virtual void STDCALL SetSKSSQ_Q(rtl::TDate value) = 0;           // 37
    virtual void STDCALL SetSKSSQ_Z(rtl::TDate value) = 0;           // 38
    virtual void STDCALL SetSL(rtl::Currency value) = 0;             // 39
    virtual void STDCALL SetWYSBH(const WideString& value) = 0;      // 40
    virtual void STDCALL SetYBTSE(rtl::Currency value) = 0;          // 41
    virtual void STDCALL SetYZPZMXXH(int32_t value) = 0;             // 42
    virtual void STDCALL SetYZPZXH(const WideString& value) = 0;     // 43
    virtual void STDCALL SetZSPMDM(const WideString& value) = 0;     // 44
    virtual void STDCALL SetZSPMMC(const WideString& value) = 0;     // 45
    virtual void STDCALL SetZSSWJGDM(const WideString& value) = 0;   // 46
    virtual void STDCALL SetZSXMDM(const WideString& value) = 0;     // 47
    virtual void STDCALL SetZSXMMC(const WideString& value) = 0;     // 48
    // Placed after the block above because inserting a getter there would renumber the setters
    // from 34 on. The distance from getter to setter is 2 here (49 to 51) and 3 in the next group
    // (53 to 56).
    virtual WideString STDCALL GetSKSSSWJGDM() = 0;                  // 49
    virtual WideString STDCALL GetSKSSSWJGMC() = 0;                  // 50
    virtual void STDCALL SetSKSSSWJGDM(const WideString& value) = 0; // 51
    virtual void STDCALL SetSKSSSWJGMC(const WideString& value) = 0; // 52
    virtual rtl::Currency STDCALL GetZNJ() = 0;                      // 53
    // Crosses as fixed-point Currency like ZNJ, not as an int32_t, so both sides must convert
    // through that type.
    virtual rtl::Currency STDCALL GetZNTS() = 0;                     // 54
    virtual WideString STDCALL GetVERSION() = 0;                     // 55
    virtual void STDCALL SetZNJ(rtl::Currency value) = 0;            // 56
    virtual void STDCALL SetZNTS(rtl::Currency value) = 0;           // 57
    virtual void STDCALL SetVERSION(const WideString& value) = 0;    // 58

protected:
    // Being protected, it stops code from deleting through the interface, whose lifetime is
    // governed by reference counting. Being non-virtual, it takes no position; a virtual
    // destructor would add a table entry the host does not expect.
    ~ITaxPayG3ZSPMItem() = default;
};

// Numbering starts at 13 because IItems takes fewer positions than IBusinessObject. The list adds
// operations typed for its item to the generic ones of the base.
struct ITaxPayG3ZSPMItems : IItems {
    QOR_INTERFACE_ID("{4948138C-505E-4EEC-BA8C-9180EA329B50}");
    // Identity means the reference is compared, not the fields: another object holding equal
    // values is not found. To search by value, use IndexOfYZPZMXXH.
    virtual int32_t STDCALL IndexOf(ITaxPayG3ZSPMItem* item) = 0;              // 13: identity
    virtual int32_t STDCALL Remove(ITaxPayG3ZSPMItem* item) = 0;               // 14
    virtual void STDCALL AddNew(ITaxPayG3ZSPMItem** item) = 0;                 // 15
    // In C++ this declaration hides the Add of IItems without replacing it, since it has a
    // position of its own. The using line at the end makes the base overload callable again
    // through this type and adds no position.
    virtual int32_t STDCALL Add(ITaxPayG3ZSPMItem* item) = 0;                  // 16
    // The new item stays outside the list until the caller passes it to Add, which suits an item
    // that may still be dropped. AddNew creates and appends in one call, so no Add follows it.
    virtual void STDCALL NewItem(ITaxPayG3ZSPMItem** item) = 0;                // 17: not appended
    virtual void STDCALL GetItem(int32_t index, ITaxPayG3ZSPMItem** item) = 0; // 18
    virtual int32_t STDCALL IndexOfYZPZMXXH(int32_t yzpzmxxh) = 0;             // 19
    using IItems::Add;

protected:
    ~ITaxPayG3ZSPMItems() = default;
};

// One withholding declaration as far as payment goes (a JKZB row), with its levy items.
struct ITaxPayG3PCItem : IBusinessObject {
    QOR_INTERFACE_ID("{0AF6943D-EA6D-4AD3-AAEF-3CDA04433F25}");
    // GetZSPMs and GetSFXY have no setters, so the distance from getter to setter is not constant:
    // GetBBLB 19 to SetBBLB 40 is 21, but GetWYSBH 29 to SetWYSBH 49 is 20. Read positions from
    // the numbers, never by adding an offset.
    virtual WideString STDCALL GetBBLB() = 0;                      // 19
    virtual WideString STDCALL GetDZSPHM() = 0;                    // 20
    virtual rtl::TDate STDCALL GetJKQX() = 0;                      // 21
    virtual WideString STDCALL GetKKFHDM() = 0;                    // 22
    virtual WideString STDCALL GetKKFHMC() = 0;                    // 23
    virtual WideString STDCALL GetSDYF() = 0;                      // 24
    virtual rtl::Currency STDCALL GetSJSE() = 0;                   // 25
    virtual rtl::TDate STDCALL GetSKSSQ_Q() = 0;                   // 26
    virtual rtl::TDate STDCALL GetSKSSQ_Z() = 0;                   // 27
    // Because the list is not a copy, adding or removing items through it changes the batch
    // itself. It has no setter: the contents are edited in place.
    virtual void STDCALL GetZSPMs(ITaxPayG3ZSPMItems** items) = 0; // 28: the batch's own list
    virtual WideString STDCALL GetWYSBH() = 0;                     // 29
    virtual rtl::Currency STDCALL GetYBTSE() = 0;                  // 30
    virtual rtl::TDate STDCALL GetJKRQ() = 0;                      // 31
    // Holds one of the G3JKZT values. For its text, pass the number on to GetJKZTMC, which looks
    // at its argument and not at this field.
    virtual int32_t STDCALL GetJKZT() = 0;                         // 32
    virtual WideString STDCALL GetJKXX() = 0;                      // 33
    virtual WideString STDCALL GetYZPZXH() = 0;                    // 34
    // SJSEHZ and YBTSEHZ are separate fields with setters of their own at 55 and 56, not other
    // names for SJSE and YBTSE, which are set at 46 and 50.
    virtual rtl::Currency STDCALL GetSJSEHZ() = 0;                 // 35
    virtual rtl::Currency STDCALL GetYBTSEHZ() = 0;                // 36
    virtual int32_t STDCALL GetKKFKTBBZ() = 0;                     // 37
    virtual WideString STDCALL GetSFXYH() = 0;                     // 38
    // The agreement is found through the number in SFXYH, so there is no setter: to point the
    // batch at another agreement, call SetSFXYH. The result is nil when no stored agreement
    // matches, so test it before use.
    virtual void STDCALL GetSFXY(ITaxPayG3XYItem** agreement) = 0; // 39: the stored agreement SFXYH
    virtual void STDCALL SetBBLB(const WideString& value) = 0;     // 40
    virtual void STDCALL SetDZSPHM(const WideString& value) = 0;   // 41
    virtual void STDCALL SetJKQX(rtl::TDate value) = 0;            // 42
    virtual void STDCALL SetKKFHDM(const WideString& value) = 0;   // 43
    virtual void STDCALL SetKKFHMC(const WideString& value) = 0;   // 44
    virtual void STDCALL SetSDYF(const WideString& value) = 0;     // 45
    virtual void STDCALL SetSJSE(rtl::Currency value) = 0;         // 46
    virtual void STDCALL SetSKSSQ_Q(rtl::TDate value) = 0;         // 47
    virtual void STDCALL SetSKSSQ_Z(rtl::TDate value) = 0;         // 48
    virtual void STDCALL SetWYSBH(const WideString& value) = 0;    // 49
    virtual void STDCALL SetYBTSE(rtl::Currency value) = 0;        // 50
    virtual void STDCALL SetJKRQ(rtl::TDate value) = 0;            // 51
    virtual void STDCALL SetJKZT(int32_t value) = 0;               // 52
    virtual void STDCALL SetJKXX(const WideString& value) = 0;     // 53
    virtual void STDCALL SetYZPZXH(const WideString& value) = 0;   // 54
    virtual void STDCALL SetSJSEHZ(rtl::Currency value) = 0;       // 55
    virtual void STDCALL SetYBTSEHZ(rtl::Currency value) = 0;      // 56
    virtual void STDCALL SetKKFKTBBZ(int32_t value) = 0;           // 57
    virtual void STDCALL SetSFXYH(const WideString& value) = 0;    // 58
    // The text of a payment status (the argument, not the batch's own); empty when unknown.
    virtual void STDCALL GetJKZTMC(int32_t jkzt, WideString& text) = 0; // 59
    // From here each getter is followed directly by its setter, 60 with 61 and 62 with 63, unlike
    // the separate blocks above.
    virtual WideString STDCALL GetYBLSH() = 0;                          // 60
    virtual void STDCALL SetYBLSH(const WideString& value) = 0;         // 61
    virtual WideString STDCALL GetSBXH() = 0;                           // 62
    virtual void STDCALL SetSBXH(const WideString& value) = 0;          // 63

protected:
    ~ITaxPayG3PCItem() = default;
};

struct ITaxPayG3PCItems : IItems {
    QOR_INTERFACE_ID("{EC7235D5-90A7-49B4-A032-A64B940DD21D}");
    virtual int32_t STDCALL IndexOf(ITaxPayG3PCItem* item) = 0;              // 13: identity
    virtual int32_t STDCALL Remove(ITaxPayG3PCItem* item) = 0;               // 14
    virtual void STDCALL AddNew(ITaxPayG3PCItem** item) = 0;                 // 15
    virtual int32_t STDCALL Add(ITaxPayG3PCItem* item) = 0;                  // 16
    virtual void STDCALL NewItem(ITaxPayG3PCItem** item) = 0;                // 17: not appended
    virtual void STDCALL GetItem(int32_t index, ITaxPayG3PCItem** item) = 0; // 18
    // The text must match in full: the key "A1" is not found by "A1 " with a trailing blank.
    // Normalise the argument before the call if its source may pad it.
    virtual int32_t STDCALL IndexOfWYSBH(const WideString& wysbh) = 0;       // 19: exact
    virtual int32_t STDCALL IndexOfYZPZXH(const WideString& yzpzxh) = 0;     // 20: exact
    using IItems::Add;

protected:
    ~ITaxPayG3PCItems() = default;
};

// One tripartite debit agreement of the withholding agent (an SFXY row).
struct ITaxPayG3XYItem : IBusinessObject {
    QOR_INTERFACE_ID("{1A28C272-4E6C-4AA1-8136-2B29EE55321B}");
    virtual WideString STDCALL GetDJXH() = 0;                        // 19
    virtual WideString STDCALL GetJKZH() = 0;                        // 20
    virtual WideString STDCALL GetJKZHMC() = 0;                      // 21
    virtual WideString STDCALL GetKHYHHH() = 0;                      // 22
    virtual WideString STDCALL GetPKBZ() = 0;                        // 23
    virtual WideString STDCALL GetQSYHHH() = 0;                      // 24
    virtual WideString STDCALL GetSFXYDJUUID() = 0;                  // 25
    virtual WideString STDCALL GetSFXYH() = 0;                       // 26
    virtual WideString STDCALL GetSFXYYZTGRQ() = 0;                  // 27
    virtual WideString STDCALL GetSFXYYZXX() = 0;                    // 28
    virtual WideString STDCALL GetSFXYZTDM() = 0;                    // 29
    virtual WideString STDCALL GetSJTBSJ() = 0;                      // 30
    virtual WideString STDCALL GetXZQHSZDM() = 0;                    // 31
    virtual WideString STDCALL GetYHHBDM() = 0;                      // 32
    virtual WideString STDCALL GetYHHBMC() = 0;                      // 33
    virtual WideString STDCALL GetYHYYWDDM() = 0;                    // 34
    virtual WideString STDCALL GetSKSSSWJGDM() = 0;                  // 35
    // The lower bound GetGXSJ_Q of the loaders' condition is applied to this time. It is also the
    // one settable field of an agreement that is not text.
    virtual rtl::TDateTime STDCALL GetGXSJ() = 0;                    // 36
    // Derived from SFXYZTDM, hence without a setter: after SetSFXYZTDM("02") it is true, with
    // another code such as "01" it is false. Change the code to change this answer.
    virtual bool STDCALL GetSFYX() = 0;                              // 37: SFXYZTDM is "02"
    virtual void STDCALL SetDJXH(const WideString& value) = 0;       // 38
    virtual void STDCALL SetJKZH(const WideString& value) = 0;       // 39
    virtual void STDCALL SetJKZHMC(const WideString& value) = 0;     // 40
    virtual void STDCALL SetKHYHHH(const WideString& value) = 0;     // 41
    virtual void STDCALL SetPKBZ(const WideString& value) = 0;       // 42
    virtual void STDCALL SetQSYHHH(const WideString& value) = 0;     // 43
    virtual void STDCALL SetSFXYDJUUID(const WideString& value) = 0; // 44
    virtual void STDCALL SetSFXYH(const WideString& value) = 0;      // 45
    virtual void STDCALL SetSFXYYZTGRQ(const WideString& value) = 0; // 46
    virtual void STDCALL SetSFXYYZXX(const WideString& value) = 0;   // 47
    virtual void STDCALL SetSFXYZTDM(const WideString& value) = 0;   // 48
    virtual void STDCALL SetSJTBSJ(const WideString& value) = 0;     // 49
    // The setters leave the getters' order here: SKSSSWJGDM is set at 50 but read at 35, while
    // XZQHSZDM is set at 51 and read at 31. Sorting them alike would send text into the wrong
    // field, and the compiler would not notice since the signatures are equal.
    virtual void STDCALL SetSKSSSWJGDM(const WideString& value) = 0; // 50
    virtual void STDCALL SetXZQHSZDM(const WideString& value) = 0;   // 51
    virtual void STDCALL SetYHHBDM(const WideString& value) = 0;     // 52
    virtual void STDCALL SetYHHBMC(const WideString& value) = 0;     // 53
    virtual void STDCALL SetYHYYWDDM(const WideString& value) = 0;   // 54
    virtual void STDCALL SetGXSJ(rtl::TDateTime value) = 0;          // 55
    virtual WideString STDCALL GetSKSSSWJGMC() = 0;                  // 56
    virtual void STDCALL SetSKSSSWJGMC(const WideString& value) = 0; // 57

protected:
    ~ITaxPayG3XYItem() = default;
};

struct ITaxPayG3XYItems : IItems {
    QOR_INTERFACE_ID("{1AD91836-2BE1-4E82-A59D-C83AE4054084}");
    virtual int32_t STDCALL IndexOf(ITaxPayG3XYItem* item) = 0;              // 13: identity
    virtual int32_t STDCALL Remove(ITaxPayG3XYItem* item) = 0;               // 14
    virtual void STDCALL AddNew(ITaxPayG3XYItem** item) = 0;                 // 15
    virtual int32_t STDCALL Add(ITaxPayG3XYItem* item) = 0;                  // 16
    virtual void STDCALL NewItem(ITaxPayG3XYItem** item) = 0;                // 17: not appended
    virtual void STDCALL GetItem(int32_t index, ITaxPayG3XYItem** item) = 0; // 18
    virtual int32_t STDCALL IndexOfSFXYH(const WideString& sfxyh) = 0;       // 19: exact
    // Reports an index, whereas GetJKZHByJKZHMC below answers the account text itself and signals
    // a miss by empty text, so the two need different checks.
    virtual int32_t STDCALL IndexOfJKZH(const WideString& jkzh) = 0;         // 20: exact
    // The account of the first agreement with that account name; empty when none has it.
    virtual void STDCALL GetJKZHByJKZHMC(const WideString& jkzhmc, WideString& jkzh) = 0; // 21
    using IItems::Add;

protected:
    ~ITaxPayG3XYItems() = default;
};

// One bank account a payer can pay a bank-side voucher from.
struct ITaxPayG3YHXXItem : IBusinessObject {
    QOR_INTERFACE_ID("{C3250084-936D-4B51-91F5-2F8BC45B5E4E}");
    virtual WideString STDCALL GetFKRMC() = 0;                   // 19
    virtual WideString STDCALL GetFKRZH() = 0;                   // 20
    virtual WideString STDCALL GetKHYHMC() = 0;                  // 21
    virtual void STDCALL SetFKRMC(const WideString& value) = 0;  // 22
    virtual void STDCALL SetFKRZH(const WideString& value) = 0;  // 23
    virtual void STDCALL SetKHYHMC(const WideString& value) = 0; // 24

protected:
    ~ITaxPayG3YHXXItem() = default;
};

struct ITaxPayG3YHXXItems : IItems {
    QOR_INTERFACE_ID("{884709D1-6471-4EC8-99FB-5FFD8DF2F80E}");
    // Positions from the levy, batch and agreement lists do not carry over: there 13 is IndexOf
    // and GetItem is 18, here GetItem is 13.
    virtual void STDCALL GetItem(int32_t index, ITaxPayG3YHXXItem** item) = 0;               // 13
    virtual void STDCALL SetItem(int32_t index, ITaxPayG3YHXXItem* item) = 0;                // 14
    // Answers nil when no account in the list has that FKRZH, so test the result before handing it
    // to SetYHXX of a voucher.
    virtual void STDCALL FindByFKRZH(const WideString& fkrzh, ITaxPayG3YHXXItem** item) = 0; // 15

protected:
    ~ITaxPayG3YHXXItems() = default;
};

// One bank-side payment voucher of a declaration (a YHDJKPZXXB row); publishes no property.
struct ITaxPayYHDJKPZItem : IBusinessObject {
    QOR_INTERFACE_ID("{E75E477A-3F8C-4803-BA5D-2807E19C58A3}");
    // As with other interface results, the caller receives a counted reference and must release
    // it, which a ComPtr does by itself. The setters of this block follow 6 positions later, 19 to
    // 25 through 24 to 30.
    virtual void STDCALL GetDeclareInfo(IQOR_DeclareInfo** info) = 0; // 19
    virtual int32_t STDCALL GetDYCS() = 0;                            // 20
    virtual rtl::TDateTime STDCALL GetDYSJ() = 0;                     // 21
    virtual rtl::Currency STDCALL GetSJJE() = 0;                      // 22
    virtual WideString STDCALL GetWYSBH() = 0;                        // 23
    virtual WideString STDCALL GetYHDZSPHM() = 0;                     // 24
    virtual void STDCALL SetDeclareInfo(IQOR_DeclareInfo* info) = 0;  // 25
    virtual void STDCALL SetDYCS(int32_t value) = 0;                  // 26
    virtual void STDCALL SetDYSJ(rtl::TDateTime value) = 0;           // 27
    virtual void STDCALL SetSJJE(rtl::Currency value) = 0;            // 28
    virtual void STDCALL SetWYSBH(const WideString& value) = 0;       // 29
    virtual void STDCALL SetYHDZSPHM(const WideString& value) = 0;    // 30
    // Links the voucher to the account it is paid from; nil when it has none. The pair stands
    // after the setters, so the distance of 6 does not apply to it.
    virtual void STDCALL GetYHXX(ITaxPayG3YHXXItem** account) = 0;    // 31
    virtual void STDCALL SetYHXX(ITaxPayG3YHXXItem* account) = 0;     // 32

protected:
    ~ITaxPayYHDJKPZItem() = default;
};

struct ITaxPayYHDJKPZItems : IItems {
    QOR_INTERFACE_ID("{8244EF26-0958-4BC8-BC5D-B696601BB0A6}");
    virtual void STDCALL GetItem(int32_t index, ITaxPayYHDJKPZItem** item) = 0; // 13
    // AddNew is 14 and NewItem 15 here, against 15 and 17 in the levy, batch and agreement lists.
    // No typed Add is declared, so the Add of IItems stays visible without a using line and can
    // append what NewItem gives.
    virtual void STDCALL AddNew(ITaxPayYHDJKPZItem** item) = 0;                 // 14
    virtual void STDCALL NewItem(ITaxPayYHDJKPZItem** item) = 0;                // 15: not appended

protected:
    ~ITaxPayYHDJKPZItems() = default;
};

// Selects batches and declarations by income month and payment status.
struct ITaxPayG3PCQueryCondition : IBusinessObject {
    QOR_INTERFACE_ID("{C0E072C3-43C8-482E-8EC3-1A8604CFC881}");
    // 1 paid batches only, 5 batches awaiting feedback only; any other value filters nothing.
    virtual int32_t STDCALL GetJKZT() = 0;                       // 19
    // SDYF_Q and SDYF_Z are text while RQ_Q and RQ_Z are doubles, so a pair mistaken for the other
    // would be misread across the interface and not merely filter wrongly.
    virtual WideString STDCALL GetSDYF_Q() = 0;                  // 20
    virtual WideString STDCALL GetSDYF_Z() = 0;                  // 21
    virtual rtl::TDateTime STDCALL GetRQ_Q() = 0;                // 22
    virtual rtl::TDateTime STDCALL GetRQ_Z() = 0;                // 23
    // Passing G3JKZT::NotPaid (0) does not select unpaid batches: only 1 and 5 filter, so 0 and 2
    // both behave like no status filter. Pick out other statuses from the loaded list.
    virtual void STDCALL SetJKZT(int32_t value) = 0;             // 24
    // The RQ pair is set before the SDYF pair, the reverse of the getters: RQ_Q is read at 22 and
    // set at 25, SDYF_Q is read at 20 and set at 27.
    virtual void STDCALL SetRQ_Q(rtl::TDateTime value) = 0;      // 25
    virtual void STDCALL SetRQ_Z(rtl::TDateTime value) = 0;      // 26
    virtual void STDCALL SetSDYF_Q(const WideString& value) = 0; // 27
    virtual void STDCALL SetSDYF_Z(const WideString& value) = 0; // 28
    // Call it before reusing a condition for another search, so that values set for the earlier
    // one do not narrow the next.
    virtual void STDCALL Reset() = 0;                            // 29

protected:
    ~ITaxPayG3PCQueryCondition() = default;
};

// What a caller of the agreement loaders may pass: only slot 19 is read, a lower bound of the
// download time GXSJ (not later than MinDateTime: no bound). The caller picks the identifier.
struct ITaxPayG3XYQueryCondition : IBusinessObject {
    // With a bound later than MinDateTime, agreements whose GXSJ lies before it are left out. The
    // type has no QOR_INTERFACE_ID, so it cannot be queried for by type; a caller passes the
    // pointer directly, and the operation must stay at 19.
    virtual rtl::TDateTime STDCALL GetGXSJ_Q() = 0; // 19

protected:
    ~ITaxPayG3XYQueryCondition() = default;
};

// Payment status JKZT of a batch.
namespace G3JKZT {
// These numbers are statuses, not operation results, though the two overlap: 1 is Paid here but
// "done with a notice" as a result, and 2 is Failed here but "partly debited" from PayTax. Never
// store one as the other.
inline constexpr int32_t NotPaid = 0;
inline constexpr int32_t Paid = 1;
inline constexpr int32_t Failed = 2;
// Differs from Paid, so a test for Paid alone rejects a batch with this status; name both where
// either will do.
inline constexpr int32_t NothingToPay = 3;
inline constexpr int32_t Frozen = 4;
// The other status, besides Paid, that the batch condition can filter on. Undetermined is a
// separate value and is not selected with it.
inline constexpr int32_t AwaitingFeedback = 5;
inline constexpr int32_t Undetermined = 6;
} // namespace G3JKZT

// Results are 0 success, -1 failure and 1 done with a notice (PayTax also 2 partly debited);
// the text stays in the manager's error information.
struct ITaxPayG3Manager : IBusinessObject {
    QOR_INTERFACE_ID("{AC8AA490-78C3-457F-AE75-09C647DC0062}");
    // Later operations write their text to this same object, so copy the text if it must outlast
    // the next call.
    virtual void STDCALL GetErrorInfo(IErrorInfo** info) = 0; // 19: the manager's own, not a copy
    // The list is passed as a ComPtr reference because the operation may put a different list into
    // it. A raw pointer to the old list, taken before the call, may then be dangling; fetch it
    // again from the ComPtr afterwards.
    virtual int32_t STDCALL LoadObjects(ITaxPayG3PCQueryCondition* cond, com::ComPtr<ITaxPayG3PCItems>& items,
                                        IProgressView* view) = 0;                                      // 20
    // Takes no condition, so a caller that wants the GXSJ bound has to use LoadXYObjects.
    virtual int32_t STDCALL DownLoadXY(com::ComPtr<ITaxPayG3XYItems>& items, IProgressView* view) = 0; // 21
    // The condition follows the list here, while LoadObjects has it first. It must be the
    // agreement condition: slot 19 is read as a TDateTime, and in the batch condition that slot is
    // GetJKZT, an integer.
    virtual int32_t STDCALL LoadXYObjects(com::ComPtr<ITaxPayG3XYItems>& items,
                                          ITaxPayG3XYQueryCondition* cond,
                                          IProgressView* view) = 0; // 22
    virtual int32_t STDCALL DownLoadMX(com::ComPtr<ITaxPayG3PCItems>& items, ITaxPayG3PCQueryCondition* cond,
                                       IProgressView* view) = 0; // 23
    // Synchronous debit over the file exchange: 0 debited, 2 partly, 1 no usable feedback, -1.
    virtual int32_t STDCALL PayTax(ITaxPayG3XYItem* agreement, com::ComPtr<ITaxPayG3PCItems>& items,
                                   IProgressView* view) = 0;                                     // 24
    // No list comes back, only the code, so a caller that displays batches has to load them again
    // to see changed statuses.
    virtual int32_t STDCALL FeedBack(ITaxPayG3PCQueryCondition* cond, IProgressView* view) = 0;  // 25
    // A plain bool, not a result code: true means yes, whereas the operations around it report
    // success as 0. Do not test both in the same way.
    virtual bool STDCALL CanFeedBack() = 0;                                                      // 26
    virtual int32_t STDCALL ExprotObjects(IQOR_ExportInfo* info, IProgressView* view) = 0;       // 27
    // The host gets its condition and empty lists from these Create operations; the object comes
    // as a counted reference that the caller releases.
    virtual void STDCALL CreatePCQueryCondition(ITaxPayG3PCQueryCondition** cond) = 0;           // 28
    virtual void STDCALL CreateXYItems(ITaxPayG3XYItems** items) = 0;                            // 29
    virtual void STDCALL CreatePCItems(ITaxPayG3PCItems** items) = 0;                            // 30
    // The voucher list is a plain pointer, so the caller's reference is not replaced. It must
    // already exist, made by CreateYHDJKPZItems or filled by LoadTaxPayYHDJKPZObject.
    virtual int32_t STDCALL PrintYHJKPZ(ITaxPayYHDJKPZItems* vouchers, IProgressView* view) = 0; // 31
    virtual void STDCALL CreateYHDJKPZItems(ITaxPayYHDJKPZItems** items) = 0;                    // 32
    virtual int32_t STDCALL LoadTaxPayYHDJKPZObject(ITaxPayG3PCQueryCondition* cond,
                                                    com::ComPtr<ITaxPayYHDJKPZItems>& vouchers,
                                                    IProgressView* view) = 0; // 33
    // Takes neither condition nor progress view; the outcome is the code alone, with any text in
    // the error information.
    virtual int32_t STDCALL CompareYkjseWithHisDeclareInfo() = 0;             // 34
    // Gives two answers, the result code and needPay. Set the flag before the call, as no rule
    // here says what a failure leaves in it.
    virtual int32_t STDCALL AutoFeedBack(ITaxPayG3PCQueryCondition* cond, bool& needPay,
                                         IProgressView* view) = 0; // 35
    virtual int32_t STDCALL ExportYHJKPZ(ITaxPayYHDJKPZItems* vouchers, const WideString& fileName,
                                         IProgressView* view) = 0;                                // 36
    virtual int32_t STDCALL CancelYHJKPZ(ITaxPayYHDJKPZItems* vouchers, IProgressView* view) = 0; // 37
    // Has the same parameters as PayTax at 24, so taking one for the other compiles without
    // complaint; only name and position tell them apart.
    virtual int32_t STDCALL PayTax_YB(ITaxPayG3XYItem* agreement, com::ComPtr<ITaxPayG3PCItems>& items,
                                      IProgressView* view) = 0; // 38
    // Takes the batches as a plain pointer beside the condition, so unlike the loaders it cannot
    // give the caller another list.
    virtual int32_t STDCALL FeedBack_YB(ITaxPayG3PCQueryCondition* cond, ITaxPayG3PCItems* items,
                                        IProgressView* view) = 0; // 39
    // Adds the agent as an explicit argument to what LoadXYObjects takes; the GXSJ bound is read
    // from the condition in the same way.
    virtual int32_t STDCALL LoadXYObjectsEx(const WideString& agentId, com::ComPtr<ITaxPayG3XYItems>& items,
                                            ITaxPayG3XYQueryCondition* cond, IProgressView* view) = 0; // 40
    virtual void STDCALL GetPayTaxModel(WideString& model) = 0;       // 41: "SFXY" or "YHD"
    // The manager is a singleton, so the model set here is shared by all its holders. Code that
    // switches it for one operation should read the old value first and put it back.
    virtual void STDCALL SetPayTaxModel(const WideString& model) = 0; // 42
    // Needs the batches as well as the vouchers, as does ExportYHJKPZ_Cloud, while
    // CancelYHJKPZ_Cloud takes vouchers alone.
    virtual int32_t STDCALL PrintYHJKPZ_Cloud(ITaxPayYHDJKPZItems* vouchers, ITaxPayG3PCItems* batches,
                                              IProgressView* view) = 0;                                 // 43
    virtual int32_t STDCALL CancelYHJKPZ_Cloud(ITaxPayYHDJKPZItems* vouchers, IProgressView* view) = 0; // 44
    // Works on a single voucher, so a caller with a list has to loop and check the code of each
    // call.
    virtual int32_t STDCALL GetTaxPaymentResult(ITaxPayYHDJKPZItem* voucher, IProgressView* view) = 0;  // 45
    // The file name comes third here, after the batches, but second in ExportYHJKPZ.
    virtual int32_t STDCALL ExportYHJKPZ_Cloud(ITaxPayYHDJKPZItems* vouchers, ITaxPayG3PCItems* batches,
                                               const WideString& fileName, IProgressView* view) = 0; // 46
    // Holds the last position of the manager; a further operation has to go after it to keep 19 to
    // 47 valid for existing callers.
    virtual int32_t STDCALL DownLoadYHXX(com::ComPtr<ITaxPayG3YHXXItems>& accounts,
                                         IProgressView* view) = 0; // 47

protected:
    ~ITaxPayG3Manager() = default;
};

// The singleton of the host factory; a refusal logs "[TaxPayG3Manager]" followed by
// "创建薪酬通知管理接口失败！" and answers nil.
void GetTaxPayG3Manager(com::ComPtr<ITaxPayG3Manager>& manager);
