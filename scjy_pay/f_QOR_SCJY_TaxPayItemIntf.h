// The business-income payment items and their lists as Orvane and Brisco see them: payment
// items, agreements, arrears records and payment-record details. Other plug-ins call these
// operations by position, so the order below is the contract.
//
// Crossing rules shared by every interface here: a text getter answers the text, a setter
// takes the new value; an operation that yields an interface fills an out parameter (cleared
// first, nil when there is none); Currency is the fixed-point amount, TDateTime the double.
#pragma once

#include <cstdint>

#include "com/ComPtr.h"
#include "f_BusinessIntf_Object.h"
#include "f_CommonIntf.h"
#include "f_QOR_SCJY_HDXXIntf.h"
#include "rtl/Currency.h"
#include "rtl/DateTime.h"
#include "rtl/WideString.h"

using rtl::WideString;

// The arrears of one declaration as the tax bureau last reported them.
struct ISCJYQSXXItem : IBusinessObject {
    // Callers that ask for this identifier rely on the slot order below. By COM custom a changed
    // order needs a new identifier, since an old caller would otherwise reach the wrong operation.
    QOR_INTERFACE_ID("{88E02E2E-93B5-49EE-B4CD-8A8E79B2BBAF}");
    // 0 arrears returned (also initially and after loading stored arrears), -1 the request
    // failed, 6 no arrears returned.
    virtual int32_t STDCALL GetFetchState() = 0;                     // 19
    // Getters take slots 19 to 25 by name and setters follow in the same order, so a setter sits
    // seven slots after its getter: GetYBTYE is 24 and SetYBTYE is 31.
    virtual WideString STDCALL GetSBXH() = 0;                        // 20
    virtual WideString STDCALL GetSKSSSWJGDM() = 0;                  // 21
    virtual WideString STDCALL GetVERSION() = 0;                     // 22
    virtual WideString STDCALL GetYBTSKXH() = 0;                     // 23
    virtual rtl::Currency STDCALL GetYBTYE() = 0;                    // 24
    virtual rtl::Currency STDCALL GetZNJ() = 0;                      // 25
    // Plain storage: setting the state starts no request. LoadQSXXOf sets it to 0 after copying a
    // stored row.
    virtual void STDCALL SetFetchState(int32_t value) = 0;           // 26
    virtual void STDCALL SetSBXH(const WideString& value) = 0;       // 27
    virtual void STDCALL SetSKSSSWJGDM(const WideString& value) = 0; // 28
    virtual void STDCALL SetVERSION(const WideString& value) = 0;    // 29
    virtual void STDCALL SetYBTSKXH(const WideString& value) = 0;    // 30
    virtual void STDCALL SetYBTYE(rtl::Currency value) = 0;          // 31
    virtual void STDCALL SetZNJ(rtl::Currency value) = 0;            // 32

protected:
    // Protected, so nobody can delete an object through the interface, and not declared virtual
    // here, so that it adds no operation to the numbered ones.
    ~ISCJYQSXXItem() = default;
};

// One tripartite debit agreement (taxpayer, bank and tax office) of an investor.
struct ISCJYSFXYItem : IBusinessObject {
    QOR_INTERFACE_ID("{C5CC91AB-48CD-42F3-84E5-5C10AB5EFCBF}");
    // There are eighteen getters from slot 19 and their setters from slot 37 in the same order.
    // GetSFXYH is 27, so SetSFXYH is 45.
    virtual WideString STDCALL GetDJXH() = 0;                        // 19
    virtual WideString STDCALL GetJKZH() = 0;                        // 20
    virtual WideString STDCALL GetJKZHMC() = 0;                      // 21
    virtual WideString STDCALL GetKHYHHH() = 0;                      // 22
    virtual WideString STDCALL GetNSRID() = 0;                       // 23
    virtual WideString STDCALL GetPKBZ() = 0;                        // 24
    virtual WideString STDCALL GetQSYHHH() = 0;                      // 25
    // CheckCanPayTax looks this key up in the item's list to see whether the chosen agreement is
    // really among the investor's agreements.
    virtual WideString STDCALL GetSFXYDJUUID() = 0;                  // 26
    virtual WideString STDCALL GetSFXYH() = 0;                       // 27
    virtual WideString STDCALL GetSFXYYZTGRQ() = 0;                  // 28
    virtual WideString STDCALL GetSFXYYZXX() = 0;                    // 29
    virtual WideString STDCALL GetSFXYZTDM() = 0;                    // 30
    virtual WideString STDCALL GetSJTBSJ() = 0;                      // 31
    virtual WideString STDCALL GetSKSSSWJGDM() = 0;                  // 32
    virtual WideString STDCALL GetXZQHSZDM() = 0;                    // 33
    virtual WideString STDCALL GetYHHBDM() = 0;                      // 34
    virtual WideString STDCALL GetYHHBMC() = 0;                      // 35
    virtual WideString STDCALL GetYHYYWDDM() = 0;                    // 36
    // The setters are for filling a new agreement. After a load one agreement can stand in the
    // lists of several payment items, so a later change through any of them is seen by all.
    virtual void STDCALL SetDJXH(const WideString& value) = 0;       // 37
    virtual void STDCALL SetJKZH(const WideString& value) = 0;       // 38
    virtual void STDCALL SetJKZHMC(const WideString& value) = 0;     // 39
    virtual void STDCALL SetKHYHHH(const WideString& value) = 0;     // 40
    virtual void STDCALL SetNSRID(const WideString& value) = 0;      // 41
    virtual void STDCALL SetPKBZ(const WideString& value) = 0;       // 42
    virtual void STDCALL SetQSYHHH(const WideString& value) = 0;     // 43
    // FindBySFXYDJUUID compares the current value at each call, so a new key counts from the next
    // search on and no index needs rebuilding.
    virtual void STDCALL SetSFXYDJUUID(const WideString& value) = 0; // 44
    virtual void STDCALL SetSFXYH(const WideString& value) = 0;      // 45
    virtual void STDCALL SetSFXYYZTGRQ(const WideString& value) = 0; // 46
    virtual void STDCALL SetSFXYYZXX(const WideString& value) = 0;   // 47
    virtual void STDCALL SetSFXYZTDM(const WideString& value) = 0;   // 48
    virtual void STDCALL SetSJTBSJ(const WideString& value) = 0;     // 49
    virtual void STDCALL SetSKSSSWJGDM(const WideString& value) = 0; // 50
    virtual void STDCALL SetXZQHSZDM(const WideString& value) = 0;   // 51
    virtual void STDCALL SetYHHBDM(const WideString& value) = 0;     // 52
    virtual void STDCALL SetYHHBMC(const WideString& value) = 0;     // 53
    virtual void STDCALL SetYHYYWDDM(const WideString& value) = 0;   // 54

protected:
    ~ISCJYSFXYItem() = default;
};

// The agreements of one investor.
struct ISCJYSFXYItems : IItems {
    // The slots of the list interfaces begin at 13, after those of IItems, whereas the item
    // interfaces begin at 19, after those of IBusinessObject.
    QOR_INTERFACE_ID("{305B2773-3557-48A0-9BA1-7FEEB230D318}");
    // A new agreement, appended.
    virtual void STDCALL AddNew(ISCJYSFXYItem** item) = 0; // 13
    // The first agreement with that key (Latin letters without regard to case), or nil.
    virtual void STDCALL FindBySFXYDJUUID(const WideString& sfxydjuuid, ISCJYSFXYItem** item) = 0; // 14
    // The agreement comes back through the out parameter, so the caller receives a reference it
    // has to release; a ComPtr does that by itself.
    virtual void STDCALL GetItem(int32_t index, ISCJYSFXYItem** item) = 0;                         // 15
    // Puts the item at an index; AddNew or Add is the way to append one.
    virtual void STDCALL SetItem(int32_t index, ISCJYSFXYItem* item) = 0;                          // 16

protected:
    ~ISCJYSFXYItems() = default;
};

// One row of the payment table: one declaration of one investor of the current agent, with
// the investor's agreements, the declaration's arrears and the investor record attached.
struct ISCJYTaxPayItem : IBusinessObject {
    // Slots 19 to 36 are getters and 37 to 54 their setters, eighteen further on: GetJKZT is 24
    // and SetJKZT is 42. From 55 on the operations no longer follow this pattern.
    QOR_INTERFACE_ID("{4BB9129B-AF37-41D1-B6EA-EA6C33FB4DAC}");
    // Part of what identifies the row, together with the agent, NSRID, both period texts and SBLX.
    virtual int32_t STDCALL GetBBLB() = 0;                             // 19
    virtual int32_t STDCALL GetDYCS() = 0;                             // 20
    virtual WideString STDCALL GetJKFKXX() = 0;                        // 21
    // Decides which rule CheckCanPayTax applies: only an item of the Agreement kind must have a
    // matching agreement chosen. For any other kind the check ends after the status.
    virtual int32_t STDCALL GetJKLX() = 0;                             // 22
    virtual WideString STDCALL GetJKSJ() = 0;                          // 23
    // Runs from 0 to 6 for GetJKZTMC, which answers an empty text outside that range. A load that
    // leaves out settled items keeps 0, 2, 5 and 6, so rows with 1, 3 or 4 do not appear.
    virtual int32_t STDCALL GetJKZT() = 0;                             // 24
    virtual WideString STDCALL GetNSRID() = 0;                         // 25
    virtual WideString STDCALL GetRequestId() = 0;                     // 26
    virtual int32_t STDCALL GetSBLX() = 0;                             // 27
    // Also the key under which LoadQSXXOf finds the stored arrears.
    virtual WideString STDCALL GetSBXH() = 0;                          // 28
    // A new item already has a blank record, so amounts of zero can mean that nothing was loaded.
    // LoadTaxPayItems fills it only for the bank voucher and card network channels, when the
    // condition lists them.
    virtual void STDCALL GetSCJYQSXXItem(ISCJYQSXXItem** item) = 0;    // 29
    // Filled only when the condition lists the Agreement channel. An empty list can therefore mean
    // that agreements were not asked for, not just that the investor has none.
    virtual void STDCALL GetSCJYSFXYItems(ISCJYSFXYItems** items) = 0; // 30
    // The key of the chosen agreement. It may name one that is no longer in the list, and
    // CheckCanPayTax then asks the user to choose again.
    virtual WideString STDCALL GetSFXYDJUUID() = 0;                    // 31
    virtual WideString STDCALL GetSKSSQQ() = 0;                        // 32
    virtual WideString STDCALL GetSKSSQZ() = 0;                        // 33
    // Nil when no record was attached; LoadTaxPayItems still returns the item in that case.
    virtual void STDCALL GetTZZItem(IHDXXTZZItem** item) = 0;          // 34
    virtual WideString STDCALL GetYBLSH() = 0;                         // 35
    // Selects the voucher whose amounts go into the arrears record. If several rows carry one
    // number, the row with the lowest rowid counts.
    virtual WideString STDCALL GetYHDDZSPHM() = 0;                     // 36
    virtual void STDCALL SetBBLB(int32_t value) = 0;                   // 37
    virtual void STDCALL SetDYCS(int32_t value) = 0;                   // 38
    virtual void STDCALL SetJKFKXX(const WideString& value) = 0;       // 39
    virtual void STDCALL SetJKLX(int32_t value) = 0;                   // 40
    virtual void STDCALL SetJKSJ(const WideString& value) = 0;         // 41
    // Changes the object only. The table follows when SaveTaxPayItem writes the row with JKLX,
    // JKZT and YBLSH as they stand at that moment.
    virtual void STDCALL SetJKZT(int32_t value) = 0;                   // 42
    // Belongs to the row's identity, and also decides the name GetXM looks up while no investor
    // record is attached.
    virtual void STDCALL SetNSRID(const WideString& value) = 0;        // 43
    virtual void STDCALL SetRequestId(const WideString& value) = 0;    // 44
    virtual void STDCALL SetSBLX(int32_t value) = 0;                   // 45
    virtual void STDCALL SetSBXH(const WideString& value) = 0;         // 46
    // The loaders write into whatever record is set here, so one object given to two items would
    // mix their arrears.
    virtual void STDCALL SetSCJYQSXXItem(ISCJYQSXXItem* item) = 0;     // 47
    // Nil is accepted by the agreement loader, which then sets a new empty list, and by
    // CheckCanPayTax, which treats it as having no agreements.
    virtual void STDCALL SetSCJYSFXYItems(ISCJYSFXYItems* items) = 0;  // 48
    virtual void STDCALL SetSFXYDJUUID(const WideString& value) = 0;   // 49
    virtual void STDCALL SetSKSSQQ(const WideString& value) = 0;       // 50
    virtual void STDCALL SetSKSSQZ(const WideString& value) = 0;       // 51
    // With nil, GetXM goes back to the host's taxpayer manager.
    virtual void STDCALL SetTZZItem(IHDXXTZZItem* item) = 0;           // 52
    virtual void STDCALL SetYBLSH(const WideString& value) = 0;        // 53
    virtual void STDCALL SetYHDDZSPHM(const WideString& value) = 0;    // 54
    // The investor's name: from the investor record, else from the host taxpayer manager.
    virtual WideString STDCALL GetXM() = 0; // 55
    // MinDateTime when the voucher was never printed.
    virtual rtl::TDateTime STDCALL GetDYSJ() = 0;           // 56
    // This pair stands after GetXM and not among the alphabetical slots, which keeps every
    // position up to 55 where callers expect it.
    virtual void STDCALL SetDYSJ(rtl::TDateTime value) = 0; // 57

protected:
    ~ISCJYTaxPayItem() = default;
};

// Payment items in insertion order.
struct ISCJYTaxPayItems : IItems {
    QOR_INTERFACE_ID("{CED1949F-DAD4-4F03-98F6-9D90E9D0E854}");
    // The item is in the list before any value is set, so the list already counts it while the
    // caller is still filling it.
    virtual void STDCALL AddNew(ISCJYTaxPayItem** item) = 0;                             // 13
    // Compares as the agreement search does and yields nil without a match. SBXH need not be
    // unique in the list; the first one in list order is returned.
    virtual void STDCALL FindBySBXH(const WideString& sbxh, ISCJYTaxPayItem** item) = 0; // 14
    virtual void STDCALL GetItem(int32_t index, ISCJYTaxPayItem** item) = 0;             // 15
    // Replaces by position, so the insertion order of the other items stays as it is.
    virtual void STDCALL SetItem(int32_t index, ISCJYTaxPayItem* item) = 0;              // 16

protected:
    ~ISCJYTaxPayItems() = default;
};

// One paid tax detail of the payment-record query, with the tax-payment certificate data.
struct ISCJYJKJLCXItem : IBusinessObject {
    QOR_INTERFACE_ID("{585F2ADE-D7D5-4CF6-81E9-7ADF323BFB52}");
    // Sixteen getters from slot 19 and their setters from 35: GetZNJ is 33 and SetZNJ is 49.
    virtual int32_t STDCALL GetBBLB() = 0;                         // 19
    // The key of FindByDZSPHM.
    virtual WideString STDCALL GetDZSPHM() = 0;                    // 20
    virtual WideString STDCALL GetJKFSDM() = 0;                    // 21
    virtual WideString STDCALL GetJKFSMC() = 0;                    // 22
    virtual WideString STDCALL GetNSRID() = 0;                     // 23
    virtual WideString STDCALL GetPAYTIME() = 0;                   // 24
    virtual WideString STDCALL GetSBXH() = 0;                      // 25
    virtual WideString STDCALL GetSKSSQQ() = 0;                    // 26
    virtual WideString STDCALL GetSKSSQZ() = 0;                    // 27
    // Nil for a new detail, until SetTZZItem attaches an investor record.
    virtual void STDCALL GetTZZItem(IHDXXTZZItem** item) = 0;      // 28
    virtual WideString STDCALL GetWSZMZTDM() = 0;                  // 29
    // ZFJE, ZNJ and ZSJE are stored separately. No setter recalculates another amount, so whoever
    // fills the detail has to keep the three in step.
    virtual rtl::Currency STDCALL GetZFJE() = 0;                   // 30
    virtual WideString STDCALL GetZFZTDM() = 0;                    // 31
    virtual WideString STDCALL GetZFZTMC() = 0;                    // 32
    virtual rtl::Currency STDCALL GetZNJ() = 0;                    // 33
    virtual rtl::Currency STDCALL GetZSJE() = 0;                   // 34
    virtual void STDCALL SetBBLB(int32_t value) = 0;               // 35
    virtual void STDCALL SetDZSPHM(const WideString& value) = 0;   // 36
    virtual void STDCALL SetJKFSDM(const WideString& value) = 0;   // 37
    virtual void STDCALL SetJKFSMC(const WideString& value) = 0;   // 38
    virtual void STDCALL SetNSRID(const WideString& value) = 0;    // 39
    virtual void STDCALL SetPAYTIME(const WideString& value) = 0;  // 40
    virtual void STDCALL SetSBXH(const WideString& value) = 0;     // 41
    virtual void STDCALL SetSKSSQQ(const WideString& value) = 0;   // 42
    virtual void STDCALL SetSKSSQZ(const WideString& value) = 0;   // 43
    virtual void STDCALL SetTZZItem(IHDXXTZZItem* item) = 0;       // 44
    virtual void STDCALL SetWSZMZTDM(const WideString& value) = 0; // 45
    virtual void STDCALL SetZFJE(rtl::Currency value) = 0;         // 46
    virtual void STDCALL SetZFZTDM(const WideString& value) = 0;   // 47
    virtual void STDCALL SetZFZTMC(const WideString& value) = 0;   // 48
    virtual void STDCALL SetZNJ(rtl::Currency value) = 0;          // 49
    virtual void STDCALL SetZSJE(rtl::Currency value) = 0;         // 50
    // The JSON array text of the certificate answer.
    virtual WideString STDCALL GetWSZMXX() = 0;                  // 51
    // Kept as one text and not parsed here; a reader of the certificate data has to take the array
    // apart.
    virtual void STDCALL SetWSZMXX(const WideString& value) = 0; // 52

protected:
    ~ISCJYJKJLCXItem() = default;
};

// Payment-record details; they are made by the manager and added with IItems.Add.
struct ISCJYJKJLCXItems : IItems {
    QOR_INTERFACE_ID("{754BDF3B-B7E8-4598-9904-E0EDC98980CB}");
    // Without an AddNew the positions differ from the other two lists: GetItem is slot 13 here and
    // 15 there, so a caller cannot use one list's numbering for another.
    virtual void STDCALL GetItem(int32_t index, ISCJYJKJLCXItem** item) = 0;                 // 13
    virtual void STDCALL SetItem(int32_t index, ISCJYJKJLCXItem* item) = 0;                  // 14
    // The first detail with that key in list order, or nil. Letter case is ignored for Latin
    // letters only.
    virtual void STDCALL FindByDZSPHM(const WideString& dzsphm, ISCJYJKJLCXItem** item) = 0; // 15

protected:
    ~ISCJYJKJLCXItems() = default;
};
