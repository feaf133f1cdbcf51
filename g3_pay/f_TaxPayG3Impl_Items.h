// The withholding payment items, the batch condition and their lists: the objects behind the
// interfaces of f_TaxPayG3Intf.h. Only the manager and the lists construct them.
#pragma once

#include <cstdint>
#include <optional>

#include "com/ComPtr.h"
#include "f_BusinessIntf.h"
#include "f_BusinessIntf_ObjectProps.h"
#include "f_TaxPayG3Intf.h"
#include "rtl/Currency.h"
#include "rtl/DateTime.h"
#include "rtl/WideString.h"

// A levy item as held in the ZSPMs list of a batch. The accessor macros and the published
// properties work on the same public fields, so a value set through one is seen through the other.
class TTaxPayG3ZSPMItem : public TBusinessObjectOf<ITaxPayG3ZSPMItem> {
public:
    QOR_BUSINESS_CLASS(TTaxPayG3ZSPMItem, TBusinessObjectOf<ITaxPayG3ZSPMItem>)

    QOR_VALUE_ACCESSORS(rtl::TDate, JKQX)
    QOR_VALUE_ACCESSORS(rtl::Currency, SJSE)
    QOR_TEXT_ACCESSORS(SKGKDM)
    QOR_VALUE_ACCESSORS(rtl::TDate, SKSSQ_Q)
    QOR_VALUE_ACCESSORS(rtl::TDate, SKSSQ_Z)
    QOR_VALUE_ACCESSORS(rtl::Currency, SL)
    QOR_TEXT_ACCESSORS(WYSBH)
    QOR_VALUE_ACCESSORS(rtl::Currency, YBTSE)
    QOR_VALUE_ACCESSORS(int32_t, YZPZMXXH)
    QOR_TEXT_ACCESSORS(YZPZXH)
    QOR_TEXT_ACCESSORS(ZSPMDM)
    QOR_TEXT_ACCESSORS(ZSPMMC)
    QOR_TEXT_ACCESSORS(ZSSWJGDM)
    QOR_TEXT_ACCESSORS(ZSXMDM)
    QOR_TEXT_ACCESSORS(ZSXMMC)
    QOR_TEXT_ACCESSORS(SKSSSWJGDM)
    QOR_TEXT_ACCESSORS(SKSSSWJGMC)
    QOR_VALUE_ACCESSORS(rtl::Currency, ZNJ)
    QOR_VALUE_ACCESSORS(rtl::Currency, ZNTS)
    QOR_TEXT_ACCESSORS(VERSION)

    // In the order of the published properties.
    WideString YZPZXH;
    WideString WYSBH;
    // The key that IndexOfYZPZMXXH searches; 0 until it is set.
    int32_t YZPZMXXH = 0;
    rtl::Currency YBTSE;
    WideString SKGKDM;
    WideString ZSSWJGDM;
    WideString ZSXMDM;
    WideString ZSXMMC;
    WideString ZSPMDM;
    WideString ZSPMMC;
    rtl::Currency SL;
    // Dates are plain numbers here, and 0 marks one that was not filled in yet.
    rtl::TDate SKSSQ_Q = 0;
    rtl::TDate SKSSQ_Z = 0;
    rtl::TDate JKQX = 0;
    rtl::Currency SJSE;
    WideString SKSSSWJGDM;
    WideString SKSSSWJGMC;
    rtl::Currency ZNJ;
    // Held as Currency like the amounts, so callers must not treat it as an integer.
    rtl::Currency ZNTS;
    WideString VERSION;

protected:
    // The protected destructor keeps outside code from deleting an item or putting it on the
    // stack; its life is ruled by the interface references.
    ~TTaxPayG3ZSPMItem() override = default;
};

// Puts typed methods over the general list. The typed Add would hide the inherited one, so the
// using declaration brings that back for AddNewTo, which adds through the common base interface.
class TTaxPayG3ZSPMItems : public TItemsOf<ITaxPayG3ZSPMItems> {
public:
    using TItemsOf::Add;
    int32_t STDCALL IndexOf(ITaxPayG3ZSPMItem* item) override;
    // Gives the position the item had, or -1 if it was not in the list.
    int32_t STDCALL Remove(ITaxPayG3ZSPMItem* item) override;
    // Creates an item and appends it, while NewItem creates one without appending.
    void STDCALL AddNew(ITaxPayG3ZSPMItem** item) override;
    int32_t STDCALL Add(ITaxPayG3ZSPMItem* item) override;
    void STDCALL NewItem(ITaxPayG3ZSPMItem** item) override;
    void STDCALL GetItem(int32_t index, ITaxPayG3ZSPMItem** item) override;
    int32_t STDCALL IndexOfYZPZMXXH(int32_t yzpzmxxh) override;

protected:
    ~TTaxPayG3ZSPMItems() override = default;
};

// An agreement that a payment debits through. Its fields supply the head of the debit request, and
// its number ties it to the batches.
class TTaxPayG3XYItem : public TBusinessObjectOf<ITaxPayG3XYItem> {
public:
    QOR_BUSINESS_CLASS(TTaxPayG3XYItem, TBusinessObjectOf<ITaxPayG3XYItem>)

    QOR_TEXT_ACCESSORS(DJXH)
    QOR_TEXT_ACCESSORS(JKZH)
    QOR_TEXT_ACCESSORS(JKZHMC)
    QOR_TEXT_ACCESSORS(KHYHHH)
    QOR_TEXT_ACCESSORS(PKBZ)
    QOR_TEXT_ACCESSORS(QSYHHH)
    QOR_TEXT_ACCESSORS(SFXYDJUUID)
    QOR_TEXT_ACCESSORS(SFXYH)
    QOR_TEXT_ACCESSORS(SFXYYZTGRQ)
    QOR_TEXT_ACCESSORS(SFXYYZXX)
    QOR_TEXT_ACCESSORS(SFXYZTDM)
    QOR_TEXT_ACCESSORS(SJTBSJ)
    QOR_TEXT_ACCESSORS(XZQHSZDM)
    QOR_TEXT_ACCESSORS(YHHBDM)
    QOR_TEXT_ACCESSORS(YHHBMC)
    QOR_TEXT_ACCESSORS(YHYYWDDM)
    QOR_TEXT_ACCESSORS(SKSSSWJGDM)
    QOR_VALUE_ACCESSORS(rtl::TDateTime, GXSJ)
    QOR_TEXT_ACCESSORS(SKSSSWJGMC)
    bool STDCALL GetSFYX() override { return SFXYZTDM == u"02"; }
    // The published property goes through the same getter as the interface, so both give one
    // answer. The test is for the exact text: SFXYZTDM "02" gives true, while "2" or an empty text
    // gives false.
    bool SFYXValue() { return GetSFYX(); }

    WideString SFXYDJUUID;
    // Written to the debit request as djxh.
    WideString DJXH;
    // Written to the debit request as zgswjgDm.
    WideString SKSSSWJGDM;
    // The number under which a batch finds its agreement; PayTax also passes it to the claim of
    // each batch.
    WideString SFXYH;
    WideString YHHBDM;
    WideString YHHBMC;
    WideString YHYYWDDM;
    WideString XZQHSZDM;
    WideString QSYHHH;
    WideString KHYHHH;
    WideString JKZH;
    // GetJKZHByJKZHMC searches this text to find the JKZH of the same agreement.
    WideString JKZHMC;
    WideString SFXYZTDM;
    WideString SFXYYZXX;
    // Kept as text, unlike GXSJ, so it cannot be compared with a date value without conversion.
    WideString SFXYYZTGRQ;
    WideString PKBZ;
    WideString SJTBSJ;
    rtl::TDateTime GXSJ = 0;
    WideString SKSSSWJGMC;

protected:
    ~TTaxPayG3XYItem() override = default;
};

// The agreements, searchable by number, by account and by account name. The searches return the
// first exact match.
class TTaxPayG3XYItems : public TItemsOf<ITaxPayG3XYItems> {
public:
    using TItemsOf::Add;
    int32_t STDCALL IndexOf(ITaxPayG3XYItem* item) override;
    int32_t STDCALL Remove(ITaxPayG3XYItem* item) override;
    void STDCALL AddNew(ITaxPayG3XYItem** item) override;
    int32_t STDCALL Add(ITaxPayG3XYItem* item) override;
    void STDCALL NewItem(ITaxPayG3XYItem** item) override;
    void STDCALL GetItem(int32_t index, ITaxPayG3XYItem** item) override;
    int32_t STDCALL IndexOfSFXYH(const WideString& sfxyh) override;
    int32_t STDCALL IndexOfJKZH(const WideString& jkzh) override;
    // Hands back the account itself and not a position; an empty text means there was no match, or
    // that the matching agreement has no account.
    void STDCALL GetJKZHByJKZHMC(const WideString& jkzhmc, WideString& jkzh) override;

protected:
    ~TTaxPayG3XYItems() override = default;
};

// One batch: the unit that is claimed, sent and given its debit result. Code and status exist both
// here and in the database, so a payment that is undone has to put both back.
class TTaxPayG3PCItem : public TBusinessObjectOf<ITaxPayG3PCItem> {
public:
    QOR_BUSINESS_CLASS(TTaxPayG3PCItem, TBusinessObjectOf<ITaxPayG3PCItem>)

    TTaxPayG3PCItem();

    QOR_TEXT_ACCESSORS(BBLB)
    QOR_TEXT_ACCESSORS(DZSPHM)
    QOR_VALUE_ACCESSORS(rtl::TDate, JKQX)
    QOR_TEXT_ACCESSORS(KKFHDM)
    QOR_TEXT_ACCESSORS(KKFHMC)
    QOR_TEXT_ACCESSORS(SDYF)
    QOR_VALUE_ACCESSORS(rtl::Currency, SJSE)
    QOR_VALUE_ACCESSORS(rtl::TDate, SKSSQ_Q)
    QOR_VALUE_ACCESSORS(rtl::TDate, SKSSQ_Z)
    void STDCALL GetZSPMs(ITaxPayG3ZSPMItems** items) override { com::SetOut(items, ZSPMs); }
    QOR_TEXT_ACCESSORS(WYSBH)
    QOR_VALUE_ACCESSORS(rtl::Currency, YBTSE)
    QOR_VALUE_ACCESSORS(rtl::TDate, JKRQ)
    QOR_VALUE_ACCESSORS(int32_t, JKZT)
    QOR_TEXT_ACCESSORS(JKXX)
    QOR_TEXT_ACCESSORS(YZPZXH)
    QOR_VALUE_ACCESSORS(rtl::Currency, SJSEHZ)
    QOR_VALUE_ACCESSORS(rtl::Currency, YBTSEHZ)
    QOR_VALUE_ACCESSORS(int32_t, KKFKTBBZ)
    QOR_TEXT_ACCESSORS(SFXYH)
    void STDCALL GetSFXY(ITaxPayG3XYItem** agreement) override;
    // Does not read the batch, so it serves for a status the batch does not have.
    void STDCALL GetJKZTMC(int32_t jkzt, WideString& text) override;
    QOR_TEXT_ACCESSORS(YBLSH)
    QOR_TEXT_ACCESSORS(SBXH)

    // The read-only property SFXY; the last answer is kept so the bag's reference stays valid.
    com::ComPtr<ITaxPayG3XYItem> SFXYValue();

    // The key by which vouchers in the bureau's feedback are matched to batches; it is also what
    // the debit request sends for each batch.
    WideString YZPZXH;
    // Together with the agent id this selects the batch's rows in JKZB and JKMX when a claim is
    // released.
    WideString WYSBH;
    WideString DZSPHM;
    // Holds a debit code in normal use. While feedback is read it serves as a scratch text of "1"
    // and "0" flags, one for each voucher, until the outcome code replaces them.
    WideString KKFHDM;
    WideString KKFHMC;
    WideString SDYF;
    WideString BBLB;
    rtl::TDate SKSSQ_Q = 0;
    rtl::TDate SKSSQ_Z = 0;
    // Feedback adds to this amount for each debited voucher and does not replace it.
    rtl::Currency SJSE;
    rtl::Currency SJSEHZ;
    rtl::Currency YBTSE;
    rtl::Currency YBTSEHZ;
    rtl::TDate JKQX = 0;
    rtl::TDate JKRQ = 0;
    // Saved and restored together with KKFHDM when a payment is rolled back.
    int32_t JKZT = 0;
    WideString JKXX;
    // Set to 1 once feedback for the batch was applied, whether the debit succeeded or not.
    int32_t KKFKTBBZ = 0;
    // Only the number is stored; GetSFXY looks up the agreement when it is asked for.
    WideString SFXYH;
    WideString YBLSH;
    WideString SBXH;
    // Created with the batch and never replaced.
    const com::ComPtr<ITaxPayG3ZSPMItems> ZSPMs;
    // The debit code of the batch's stored row when it was last read or written; none for a
    // batch that no row holds. A payment claims the row from this state.
    std::optional<WideString> StoredKKFHDM;

protected:
    ~TTaxPayG3PCItem() override = default;

private:
    // Overwritten by each call of SFXYValue, so a pointer borrowed from it lasts only until the
    // property is read again.
    com::ComPtr<ITaxPayG3XYItem> lastSFXY_;
};

// A list of references: PayTax puts the batches it claimed into a second list, and changes made
// there show in the caller's list too.
class TTaxPayG3PCItems : public TItemsOf<ITaxPayG3PCItems> {
public:
    using TItemsOf::Add;
    int32_t STDCALL IndexOf(ITaxPayG3PCItem* item) override;
    int32_t STDCALL Remove(ITaxPayG3PCItem* item) override;
    void STDCALL AddNew(ITaxPayG3PCItem** item) override;
    int32_t STDCALL Add(ITaxPayG3PCItem* item) override;
    void STDCALL NewItem(ITaxPayG3PCItem** item) override;
    void STDCALL GetItem(int32_t index, ITaxPayG3PCItem** item) override;
    // Gives -1 if no batch has this value, and the first batch if several do.
    int32_t STDCALL IndexOfWYSBH(const WideString& wysbh) override;
    int32_t STDCALL IndexOfYZPZXH(const WideString& yzpzxh) override;

protected:
    ~TTaxPayG3PCItems() override = default;
};

class TTaxPayG3YHXXItem : public TBusinessObjectOf<ITaxPayG3YHXXItem> {
public:
    QOR_BUSINESS_CLASS(TTaxPayG3YHXXItem, TBusinessObjectOf<ITaxPayG3YHXXItem>)

    QOR_TEXT_ACCESSORS(FKRMC)
    QOR_TEXT_ACCESSORS(FKRZH)
    QOR_TEXT_ACCESSORS(KHYHMC)

    WideString KHYHMC;
    // The key of FindByFKRZH.
    WideString FKRZH;
    WideString FKRMC;

protected:
    ~TTaxPayG3YHXXItem() override = default;
};

// Elements can be replaced by position and searched by payer account, but this list declares no
// way to create them.
class TTaxPayG3YHXXItems : public TItemsOf<ITaxPayG3YHXXItems> {
public:
    void STDCALL GetItem(int32_t index, ITaxPayG3YHXXItem** item) override;
    void STDCALL SetItem(int32_t index, ITaxPayG3YHXXItem* item) override;
    // Gives the item itself, or nil when no account matches exactly.
    void STDCALL FindByFKRZH(const WideString& fkrzh, ITaxPayG3YHXXItem** item) override;

protected:
    ~TTaxPayG3YHXXItems() override = default;
};

// A voucher that points to its declaration and its payer account by reference; a change to either
// object is visible through the voucher.
class TTaxPayYHDJKPZItem : public TBusinessObjectOf<ITaxPayYHDJKPZItem> {
public:
    QOR_BUSINESS_CLASS(TTaxPayYHDJKPZItem, TBusinessObjectOf<ITaxPayYHDJKPZItem>)

    void STDCALL GetDeclareInfo(IQOR_DeclareInfo** info) override { com::SetOut(info, DeclareInfo); }
    // The voucher takes its own reference and releases the former one; null clears the link.
    void STDCALL SetDeclareInfo(IQOR_DeclareInfo* info) override { DeclareInfo = info; }
    QOR_VALUE_ACCESSORS(int32_t, DYCS)
    QOR_VALUE_ACCESSORS(rtl::TDateTime, DYSJ)
    QOR_VALUE_ACCESSORS(rtl::Currency, SJJE)
    QOR_TEXT_ACCESSORS(WYSBH)
    QOR_TEXT_ACCESSORS(YHDZSPHM)
    void STDCALL GetYHXX(ITaxPayG3YHXXItem** account) override { com::SetOut(account, YHXX); }
    void STDCALL SetYHXX(ITaxPayG3YHXXItem* account) override { YHXX = account; }

    // Null until it is set, so readers of GetDeclareInfo have to expect nil.
    com::ComPtr<IQOR_DeclareInfo> DeclareInfo;
    int32_t DYCS = 0;
    rtl::TDateTime DYSJ = 0;
    rtl::Currency SJJE;
    WideString WYSBH;
    WideString YHDZSPHM;
    // May be null in the same way; a voucher can exist without a payer account.
    com::ComPtr<ITaxPayG3YHXXItem> YHXX;

protected:
    ~TTaxPayYHDJKPZItem() override = default;
};

// Vouchers are reached by position only; there is no search by key.
class TTaxPayYHDJKPZItems : public TItemsOf<ITaxPayYHDJKPZItems> {
public:
    void STDCALL GetItem(int32_t index, ITaxPayYHDJKPZItem** item) override;
    void STDCALL AddNew(ITaxPayYHDJKPZItem** item) override;
    void STDCALL NewItem(ITaxPayYHDJKPZItem** item) override;

protected:
    ~TTaxPayYHDJKPZItems() override = default;
};

// The search values for batches. SDYF limits are texts and RQ limits are date values, so the two
// pairs are set independently.
class TTaxPayG3PCQueryCondition : public TBusinessObjectOf<ITaxPayG3PCQueryCondition> {
public:
    QOR_BUSINESS_CLASS(TTaxPayG3PCQueryCondition, TBusinessObjectOf<ITaxPayG3PCQueryCondition>)

    QOR_VALUE_ACCESSORS(int32_t, JKZT)
    QOR_TEXT_ACCESSORS(SDYF_Q)
    QOR_TEXT_ACCESSORS(SDYF_Z)
    QOR_VALUE_ACCESSORS(rtl::TDateTime, RQ_Q)
    QOR_VALUE_ACCESSORS(rtl::TDateTime, RQ_Z)
    void STDCALL Reset() override;

    // Starts at 0, while Reset sets -1; the caller chooses between the two states by calling Reset
    // or not.
    int32_t JKZT = 0;
    rtl::TDateTime RQ_Q = 0;
    rtl::TDateTime RQ_Z = 0;
    WideString SDYF_Q;
    WideString SDYF_Z;

protected:
    ~TTaxPayG3PCQueryCondition() override = default;
};
