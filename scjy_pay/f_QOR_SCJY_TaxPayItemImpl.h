// The business-income payment items and lists: the objects behind the interfaces of
// f_QOR_SCJY_TaxPayItemIntf.h. Only the manager constructs them; everyone else holds them
// through their interfaces.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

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
bool SameKeyText(std::u16string_view a, std::u16string_view b);

// N texts of one object in one block that copies of the object share: a copy costs a
// reference, not N strings, and the texts one allocation. A shared block is never changed; a
// change makes a new one for the object it is made on, so a copy never sees another's change.
template <size_t N> class TSharedTexts {
public:
    std::u16string_view operator[](size_t i) const {
        if (!block_) return {};
        const uint32_t from = Start(i);
        return std::u16string_view(block_.get() + kHeader + from, Start(i + 1) - from);
    }
    void Set(size_t i, std::u16string_view text) {
        std::array<std::u16string_view, N> texts;
        for (size_t k = 0; k < N; ++k)
            texts[k] = k == i ? text : (*this)[k];
        // The old block lives until the new one is made from its texts.
        *this = Of(texts);
    }
    // The texts, each copied; the views may point anywhere, into this object's block too.
    static TSharedTexts Of(const std::array<std::u16string_view, N>& texts) {
        size_t total = 0;
        for (std::u16string_view text : texts)
            total += text.size();
        if (total > UINT32_MAX) throw std::length_error("The texts of an object are too large.");
        auto block = std::make_shared_for_overwrite<char16_t[]>(kHeader + total);
        uint32_t at = 0;
        for (size_t i = 0; i < N; ++i) {
            std::memcpy(block.get() + 2 * i, &at, sizeof at);
            std::copy(texts[i].begin(), texts[i].end(), block.get() + kHeader + at);
            at += static_cast<uint32_t>(texts[i].size());
        }
        std::memcpy(block.get() + 2 * N, &at, sizeof at);
        TSharedTexts made;
        made.block_ = std::move(block);
        return made;
    }
    // The texts textOf(0) .. textOf(N - 1), asked for in order; each is copied before the next.
    template <class TextOf> static TSharedTexts Make(TextOf&& textOf) {
        std::array<uint32_t, N + 1> starts{};
        std::u16string chars;
        for (size_t i = 0; i < N; ++i) {
            starts[i] = static_cast<uint32_t>(chars.size());
            chars.append(textOf(i));
        }
        starts[N] = static_cast<uint32_t>(chars.size());
        std::array<std::u16string_view, N> texts;
        for (size_t i = 0; i < N; ++i)
            texts[i] = std::u16string_view(chars).substr(starts[i], starts[i + 1] - starts[i]);
        return Of(texts);
    }

private:
    // The block: N + 1 offsets of 32 bits, two characters' room each, then the texts.
    static constexpr size_t kHeader = 2 * (N + 1);
    uint32_t Start(size_t i) const {
        uint32_t start;
        std::memcpy(&start, block_.get() + 2 * i, sizeof start);
        return start;
    }

    std::shared_ptr<const char16_t[]> block_;
};

} // namespace scjy

// An accessor pair of a text of the object's shared texts `Texts`, indexed by `Name`.
#define QOR_SHARED_TEXT_ACCESSORS(Name)                                                                      \
    WideString STDCALL Get##Name() override {                                                                \
        return WideString(Texts[Name]);                                                                      \
    }                                                                                                        \
    void STDCALL Set##Name(const WideString& value) override {                                               \
        Texts.Set(Name, value);                                                                              \
    }

class TSCJYQSXXItem : public TBusinessObjectOf<ISCJYQSXXItem> {
public:
    QOR_BUSINESS_CLASS(TSCJYQSXXItem, TBusinessObjectOf<ISCJYQSXXItem>)

    enum TextIndex : size_t { SBXH, YBTSKXH, SKSSSWJGDM, VERSION, TextCount };

    QOR_VALUE_ACCESSORS(int32_t, FetchState)
    QOR_SHARED_TEXT_ACCESSORS(SBXH)
    QOR_SHARED_TEXT_ACCESSORS(SKSSSWJGDM)
    QOR_SHARED_TEXT_ACCESSORS(VERSION)
    QOR_SHARED_TEXT_ACCESSORS(YBTSKXH)
    QOR_VALUE_ACCESSORS(rtl::Currency, YBTYE)
    QOR_VALUE_ACCESSORS(rtl::Currency, ZNJ)

    // One block for the four texts: every loaded item has an arrears record.
    scjy::TSharedTexts<TextCount> Texts;
    rtl::Currency YBTYE;
    rtl::Currency ZNJ;
    int32_t FetchState = 0;

protected:
    // Protected, so outside code can neither delete an item nor put one on the stack; its life is
    // left to the references held on it.
    ~TSCJYQSXXItem() override = default;
};

class TSCJYSFXYItem : public TBusinessObjectOf<ISCJYSFXYItem> {
public:
    QOR_BUSINESS_CLASS(TSCJYSFXYItem, TBusinessObjectOf<ISCJYSFXYItem>)

    // The texts, in the column order of the agreement table after the agent column.
    enum TextIndex : size_t {
        NSRID,
        SFXYDJUUID,
        DJXH,
        SKSSSWJGDM,
        SFXYH,
        YHHBDM,
        YHHBMC,
        YHYYWDDM,
        XZQHSZDM,
        QSYHHH,
        KHYHHH,
        JKZH,
        JKZHMC,
        SFXYZTDM,
        SFXYYZXX,
        SFXYYZTGRQ,
        PKBZ,
        SJTBSJ,
        TextCount
    };

    QOR_SHARED_TEXT_ACCESSORS(DJXH)
    QOR_SHARED_TEXT_ACCESSORS(JKZH)
    QOR_SHARED_TEXT_ACCESSORS(JKZHMC)
    QOR_SHARED_TEXT_ACCESSORS(KHYHHH)
    QOR_SHARED_TEXT_ACCESSORS(NSRID)
    QOR_SHARED_TEXT_ACCESSORS(PKBZ)
    QOR_SHARED_TEXT_ACCESSORS(QSYHHH)
    QOR_SHARED_TEXT_ACCESSORS(SFXYDJUUID)
    QOR_SHARED_TEXT_ACCESSORS(SFXYH)
    QOR_SHARED_TEXT_ACCESSORS(SFXYYZTGRQ)
    QOR_SHARED_TEXT_ACCESSORS(SFXYYZXX)
    QOR_SHARED_TEXT_ACCESSORS(SFXYZTDM)
    QOR_SHARED_TEXT_ACCESSORS(SJTBSJ)
    QOR_SHARED_TEXT_ACCESSORS(SKSSSWJGDM)
    QOR_SHARED_TEXT_ACCESSORS(XZQHSZDM)
    QOR_SHARED_TEXT_ACCESSORS(YHHBDM)
    QOR_SHARED_TEXT_ACCESSORS(YHHBMC)
    QOR_SHARED_TEXT_ACCESSORS(YHYYWDDM)

    // Copies of one agreement, one per item of its investor, share these until one is changed.
    scjy::TSharedTexts<TextCount> Texts;

protected:
    ~TSCJYSFXYItem() override = default;
};

// Each payment item owns a list of its own, though the agreements in it may be shared with other
// lists. Adding to or clearing one list therefore leaves the other items alone.
class TSCJYSFXYItems : public TItemsOf<ISCJYSFXYItems> {
public:
    void STDCALL AddNew(ISCJYSFXYItem** item) override;
    void STDCALL FindBySFXYDJUUID(const WideString& sfxydjuuid, ISCJYSFXYItem** item) override;
    void STDCALL GetItem(int32_t index, ISCJYSFXYItem** item) override;
    void STDCALL SetItem(int32_t index, ISCJYSFXYItem* item) override;

protected:
    ~TSCJYSFXYItems() override = default;
};

// One payment row with its attachments. The constructor supplies an empty agreement list and a
// blank arrears record, so the loaders can fetch them through the getters and fill them in place.
// GetXM is written by hand because the name is worked out and has no field.
class TSCJYTaxPayItem : public TBusinessObjectOf<ISCJYTaxPayItem> {
public:
    QOR_BUSINESS_CLASS(TSCJYTaxPayItem, TBusinessObjectOf<ISCJYTaxPayItem>)

    TSCJYTaxPayItem();

    QOR_VALUE_ACCESSORS(int32_t, BBLB)
    QOR_VALUE_ACCESSORS(int32_t, DYCS)
    QOR_TEXT_ACCESSORS(JKFKXX)
    QOR_VALUE_ACCESSORS(int32_t, JKLX)
    QOR_TEXT_ACCESSORS(JKSJ)
    QOR_VALUE_ACCESSORS(int32_t, JKZT)
    QOR_TEXT_ACCESSORS(NSRID)
    QOR_TEXT_ACCESSORS(RequestId)
    QOR_VALUE_ACCESSORS(int32_t, SBLX)
    QOR_TEXT_ACCESSORS(SBXH)
    QOR_INTERFACE_ACCESSORS(ISCJYQSXXItem, SCJYQSXXItem)
    QOR_INTERFACE_ACCESSORS(ISCJYSFXYItems, SCJYSFXYItems)
    QOR_TEXT_ACCESSORS(SFXYDJUUID)
    QOR_TEXT_ACCESSORS(SKSSQQ)
    QOR_TEXT_ACCESSORS(SKSSQZ)
    QOR_INTERFACE_ACCESSORS(IHDXXTZZItem, TZZItem)
    QOR_TEXT_ACCESSORS(YBLSH)
    QOR_TEXT_ACCESSORS(YHDDZSPHM)
    WideString STDCALL GetXM() override;
    QOR_VALUE_ACCESSORS(rtl::TDateTime, DYSJ)

    com::ComPtr<ISCJYSFXYItems> SCJYSFXYItems;
    // The voucher and arrears loaders write through this record directly, so it has to be set
    // before they run.
    com::ComPtr<ISCJYQSXXItem> SCJYQSXXItem;
    // DeleteTaxPayItem finds the row by agent, NSRID, SKSSQQ, SKSSQZ, BBLB and SBLX. Changing one
    // of these after a load makes a delete address a different row.
    WideString NSRID;
    WideString SKSSQQ;
    WideString SKSSQZ;
    int32_t BBLB = 0;
    WideString SBXH;
    int32_t JKLX = 0;
    // The initial 0 is the status that GetJKZTMC shows as 待缴款, so a new item starts out as still
    // to be paid.
    int32_t JKZT = 0;
    WideString JKSJ;
    WideString JKFKXX;
    WideString YBLSH;
    // Read from the row first. LoadLastUsedSFXYOf then replaces it with the agreement last used by
    // the investor, provided that agreement is in the item's list.
    WideString SFXYDJUUID;
    int32_t DYCS = 0;
    // While this is empty, LoadTaxPayItems skips the voucher lookup for the item.
    WideString YHDDZSPHM;
    int32_t SBLX = 0;
    // Null until AttachInvestorRecord finds a record for the item's period and NSRID; GetXM then
    // uses its other source.
    com::ComPtr<IHDXXTZZItem> TZZItem;
    WideString RequestId;
    // FillPayItem reads no column into this field or into RequestId.
    rtl::TDateTime DYSJ = rtl::MinDateTime;
    // What the item's row held when it was loaded or last written; not a property, so a copy
    // of the item claims nothing on the strength of another's load.
    std::optional<scjy::TPayState> StoredState;

protected:
    ~TSCJYTaxPayItem() override = default;
};

// The list a load fills. The same list object can be loaded again, because DoLoadTaxPayItems
// clears it before adding rows.
class TSCJYTaxPayItems : public TItemsOf<ISCJYTaxPayItems> {
public:
    void STDCALL AddNew(ISCJYTaxPayItem** item) override;
    void STDCALL FindBySBXH(const WideString& sbxh, ISCJYTaxPayItem** item) override;
    void STDCALL GetItem(int32_t index, ISCJYTaxPayItem** item) override;
    void STDCALL SetItem(int32_t index, ISCJYTaxPayItem* item) override;

protected:
    ~TSCJYTaxPayItems() override = default;
};

// One line of the payment-record query. Unlike the payment item it has no constructor of its own,
// so TZZItem starts out null.
class TSCJYJKJLCXItem : public TBusinessObjectOf<ISCJYJKJLCXItem> {
public:
    QOR_BUSINESS_CLASS(TSCJYJKJLCXItem, TBusinessObjectOf<ISCJYJKJLCXItem>)

    QOR_VALUE_ACCESSORS(int32_t, BBLB)
    QOR_TEXT_ACCESSORS(DZSPHM)
    QOR_TEXT_ACCESSORS(JKFSDM)
    QOR_TEXT_ACCESSORS(JKFSMC)
    QOR_TEXT_ACCESSORS(NSRID)
    QOR_TEXT_ACCESSORS(PAYTIME)
    QOR_TEXT_ACCESSORS(SBXH)
    QOR_TEXT_ACCESSORS(SKSSQQ)
    QOR_TEXT_ACCESSORS(SKSSQZ)
    QOR_INTERFACE_ACCESSORS(IHDXXTZZItem, TZZItem)
    QOR_TEXT_ACCESSORS(WSZMZTDM)
    QOR_VALUE_ACCESSORS(rtl::Currency, ZFJE)
    QOR_TEXT_ACCESSORS(ZFZTDM)
    QOR_TEXT_ACCESSORS(ZFZTMC)
    QOR_VALUE_ACCESSORS(rtl::Currency, ZNJ)
    QOR_VALUE_ACCESSORS(rtl::Currency, ZSJE)
    QOR_TEXT_ACCESSORS(WSZMXX)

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

// Has no operation that creates an element: the caller makes the detail first and then adds it.
class TSCJYJKJLCXItems : public TItemsOf<ISCJYJKJLCXItems> {
public:
    void STDCALL GetItem(int32_t index, ISCJYJKJLCXItem** item) override;
    void STDCALL SetItem(int32_t index, ISCJYJKJLCXItem* item) override;
    void STDCALL FindByDZSPHM(const WideString& dzsphm, ISCJYJKJLCXItem** item) override;

protected:
    ~TSCJYJKJLCXItems() override = default;
};
