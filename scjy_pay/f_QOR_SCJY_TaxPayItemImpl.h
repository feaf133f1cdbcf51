// The business-income payment items and lists: the objects behind the interfaces of
// f_QOR_SCJY_TaxPayItemIntf.h. Only the manager constructs them; everyone else holds them
// through their interfaces.
#pragma once

#include <cstdint>

#include "com/ComPtr.h"
#include "f_BusinessIntf.h"
#include "f_BusinessIntf_ObjectProps.h"
#include "f_QOR_SCJY_TaxPayItemIntf.h"
#include "f_QOR_SCJY_TaxPayMgrImpl_Claim.h"
#include "rtl/Currency.h"
#include "rtl/DateTime.h"
#include "rtl/WideString.h"

namespace scjy {

// Key comparison of the FindBy operations: the texts in code page 936, Latin letters
// without regard to case, every other character exactly.
bool SameKeyText(const WideString& a, const WideString& b);

} // namespace scjy

// Accessors of a plain field behind an interface slot.
#define SCJY_TEXT_ACCESSORS(Name)                                                                            \
    WideString STDCALL Get##Name() override {                                                                \
        return Name;                                                                                         \
    }                                                                                                        \
    void STDCALL Set##Name(const WideString& value) override {                                               \
        Name = value;                                                                                        \
    }
#define SCJY_VALUE_ACCESSORS(Type, Name)                                                                     \
    Type STDCALL Get##Name() override {                                                                      \
        return Name;                                                                                         \
    }                                                                                                        \
    void STDCALL Set##Name(Type value) override {                                                            \
        Name = value;                                                                                        \
    }
#define SCJY_INTERFACE_ACCESSORS(Type, Name)                                                                 \
    void STDCALL Get##Name(Type** out) override {                                                            \
        com::SetOut(out, Name);                                                                              \
    }                                                                                                        \
    void STDCALL Set##Name(Type* value) override {                                                           \
        Name = value;                                                                                        \
    }

class TSCJYQSXXItem : public TBusinessObjectOf<ISCJYQSXXItem> {
public:
    QOR_BUSINESS_CLASS(TSCJYQSXXItem, TBusinessObjectOf<ISCJYQSXXItem>)

    SCJY_VALUE_ACCESSORS(int32_t, FetchState)
    SCJY_TEXT_ACCESSORS(SBXH)
    SCJY_TEXT_ACCESSORS(SKSSSWJGDM)
    SCJY_TEXT_ACCESSORS(VERSION)
    SCJY_TEXT_ACCESSORS(YBTSKXH)
    SCJY_VALUE_ACCESSORS(rtl::Currency, YBTYE)
    SCJY_VALUE_ACCESSORS(rtl::Currency, ZNJ)

    WideString SBXH;
    WideString YBTSKXH;
    rtl::Currency YBTYE;
    rtl::Currency ZNJ;
    WideString SKSSSWJGDM;
    WideString VERSION;
    int32_t FetchState = 0;

protected:
    ~TSCJYQSXXItem() override = default;
};

class TSCJYSFXYItem : public TBusinessObjectOf<ISCJYSFXYItem> {
public:
    QOR_BUSINESS_CLASS(TSCJYSFXYItem, TBusinessObjectOf<ISCJYSFXYItem>)

    SCJY_TEXT_ACCESSORS(DJXH)
    SCJY_TEXT_ACCESSORS(JKZH)
    SCJY_TEXT_ACCESSORS(JKZHMC)
    SCJY_TEXT_ACCESSORS(KHYHHH)
    SCJY_TEXT_ACCESSORS(NSRID)
    SCJY_TEXT_ACCESSORS(PKBZ)
    SCJY_TEXT_ACCESSORS(QSYHHH)
    SCJY_TEXT_ACCESSORS(SFXYDJUUID)
    SCJY_TEXT_ACCESSORS(SFXYH)
    SCJY_TEXT_ACCESSORS(SFXYYZTGRQ)
    SCJY_TEXT_ACCESSORS(SFXYYZXX)
    SCJY_TEXT_ACCESSORS(SFXYZTDM)
    SCJY_TEXT_ACCESSORS(SJTBSJ)
    SCJY_TEXT_ACCESSORS(SKSSSWJGDM)
    SCJY_TEXT_ACCESSORS(XZQHSZDM)
    SCJY_TEXT_ACCESSORS(YHHBDM)
    SCJY_TEXT_ACCESSORS(YHHBMC)
    SCJY_TEXT_ACCESSORS(YHYYWDDM)

    // In the column order of the agreement table after the agent column.
    WideString NSRID;
    WideString SFXYDJUUID;
    WideString DJXH;
    WideString SKSSSWJGDM;
    WideString SFXYH;
    WideString YHHBDM;
    WideString YHHBMC;
    WideString YHYYWDDM;
    WideString XZQHSZDM;
    WideString QSYHHH;
    WideString KHYHHH;
    WideString JKZH;
    WideString JKZHMC;
    WideString SFXYZTDM;
    WideString SFXYYZXX;
    WideString SFXYYZTGRQ;
    WideString PKBZ;
    WideString SJTBSJ;

protected:
    ~TSCJYSFXYItem() override = default;
};

class TSCJYSFXYItems : public TItemsOf<ISCJYSFXYItems> {
public:
    void STDCALL AddNew(ISCJYSFXYItem** item) override;
    void STDCALL FindBySFXYDJUUID(const WideString& sfxydjuuid, ISCJYSFXYItem** item) override;
    void STDCALL GetItem(int32_t index, ISCJYSFXYItem** item) override;
    void STDCALL SetItem(int32_t index, ISCJYSFXYItem* item) override;

protected:
    ~TSCJYSFXYItems() override = default;
};

class TSCJYTaxPayItem : public TBusinessObjectOf<ISCJYTaxPayItem> {
public:
    QOR_BUSINESS_CLASS(TSCJYTaxPayItem, TBusinessObjectOf<ISCJYTaxPayItem>)

    TSCJYTaxPayItem();

    SCJY_VALUE_ACCESSORS(int32_t, BBLB)
    SCJY_VALUE_ACCESSORS(int32_t, DYCS)
    SCJY_TEXT_ACCESSORS(JKFKXX)
    SCJY_VALUE_ACCESSORS(int32_t, JKLX)
    SCJY_TEXT_ACCESSORS(JKSJ)
    SCJY_VALUE_ACCESSORS(int32_t, JKZT)
    SCJY_TEXT_ACCESSORS(NSRID)
    SCJY_TEXT_ACCESSORS(RequestId)
    SCJY_VALUE_ACCESSORS(int32_t, SBLX)
    SCJY_TEXT_ACCESSORS(SBXH)
    SCJY_INTERFACE_ACCESSORS(ISCJYQSXXItem, SCJYQSXXItem)
    SCJY_INTERFACE_ACCESSORS(ISCJYSFXYItems, SCJYSFXYItems)
    SCJY_TEXT_ACCESSORS(SFXYDJUUID)
    SCJY_TEXT_ACCESSORS(SKSSQQ)
    SCJY_TEXT_ACCESSORS(SKSSQZ)
    SCJY_INTERFACE_ACCESSORS(IHDXXTZZItem, TZZItem)
    SCJY_TEXT_ACCESSORS(YBLSH)
    SCJY_TEXT_ACCESSORS(YHDDZSPHM)
    WideString STDCALL GetXM() override;
    SCJY_VALUE_ACCESSORS(rtl::TDateTime, DYSJ)

    com::ComPtr<ISCJYSFXYItems> SCJYSFXYItems;
    com::ComPtr<ISCJYQSXXItem> SCJYQSXXItem;
    WideString NSRID;
    WideString SKSSQQ;
    WideString SKSSQZ;
    int32_t BBLB = 0;
    WideString SBXH;
    int32_t JKLX = 0;
    int32_t JKZT = 0;
    WideString JKSJ;
    WideString JKFKXX;
    WideString YBLSH;
    WideString SFXYDJUUID;
    int32_t DYCS = 0;
    WideString YHDDZSPHM;
    int32_t SBLX = 0;
    com::ComPtr<IHDXXTZZItem> TZZItem;
    WideString RequestId;
    rtl::TDateTime DYSJ = rtl::MinDateTime;
    // What the item's row held when it was loaded or last written; not a property, so a copy
    // of the item claims nothing on the strength of another's load.
    std::optional<scjy::TPayState> StoredState;

protected:
    ~TSCJYTaxPayItem() override = default;
};

class TSCJYTaxPayItems : public TItemsOf<ISCJYTaxPayItems> {
public:
    void STDCALL AddNew(ISCJYTaxPayItem** item) override;
    void STDCALL FindBySBXH(const WideString& sbxh, ISCJYTaxPayItem** item) override;
    void STDCALL GetItem(int32_t index, ISCJYTaxPayItem** item) override;
    void STDCALL SetItem(int32_t index, ISCJYTaxPayItem* item) override;

protected:
    ~TSCJYTaxPayItems() override = default;
};

class TSCJYJKJLCXItem : public TBusinessObjectOf<ISCJYJKJLCXItem> {
public:
    QOR_BUSINESS_CLASS(TSCJYJKJLCXItem, TBusinessObjectOf<ISCJYJKJLCXItem>)

    SCJY_VALUE_ACCESSORS(int32_t, BBLB)
    SCJY_TEXT_ACCESSORS(DZSPHM)
    SCJY_TEXT_ACCESSORS(JKFSDM)
    SCJY_TEXT_ACCESSORS(JKFSMC)
    SCJY_TEXT_ACCESSORS(NSRID)
    SCJY_TEXT_ACCESSORS(PAYTIME)
    SCJY_TEXT_ACCESSORS(SBXH)
    SCJY_TEXT_ACCESSORS(SKSSQQ)
    SCJY_TEXT_ACCESSORS(SKSSQZ)
    SCJY_INTERFACE_ACCESSORS(IHDXXTZZItem, TZZItem)
    SCJY_TEXT_ACCESSORS(WSZMZTDM)
    SCJY_VALUE_ACCESSORS(rtl::Currency, ZFJE)
    SCJY_TEXT_ACCESSORS(ZFZTDM)
    SCJY_TEXT_ACCESSORS(ZFZTMC)
    SCJY_VALUE_ACCESSORS(rtl::Currency, ZNJ)
    SCJY_VALUE_ACCESSORS(rtl::Currency, ZSJE)
    SCJY_TEXT_ACCESSORS(WSZMXX)

    WideString NSRID;
    WideString SKSSQQ;
    WideString SKSSQZ;
    int32_t BBLB = 0;
    WideString SBXH;
    WideString DZSPHM;
    WideString ZFZTDM;
    WideString ZFZTMC;
    WideString JKFSDM;
    WideString JKFSMC;
    rtl::Currency ZFJE;
    rtl::Currency ZSJE;
    rtl::Currency ZNJ;
    WideString PAYTIME;
    WideString WSZMZTDM;
    com::ComPtr<IHDXXTZZItem> TZZItem;
    WideString WSZMXX;

protected:
    ~TSCJYJKJLCXItem() override = default;
};

class TSCJYJKJLCXItems : public TItemsOf<ISCJYJKJLCXItems> {
public:
    void STDCALL GetItem(int32_t index, ISCJYJKJLCXItem** item) override;
    void STDCALL SetItem(int32_t index, ISCJYJKJLCXItem* item) override;
    void STDCALL FindByDZSPHM(const WideString& dzsphm, ISCJYJKJLCXItem** item) override;

protected:
    ~TSCJYJKJLCXItems() override = default;
};
