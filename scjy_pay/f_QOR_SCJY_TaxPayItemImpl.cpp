// Payment items, agreements, arrears records and payment-record details, and their lists.
#include "f_QOR_SCJY_TaxPayItemImpl.h"

#include "f_TaxNsrIntf.h"
#include "rtl/WideString.h"

namespace scjy {
namespace {

bool IsAscii(std::u16string_view s) {
    for (char16_t c : s)
        if (c >= 0x80) return false;
    return true;
}

// Folds a to z only and ignores the locale; bytes from 0x80 up come back unchanged.
char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The range in which code page 936 starts a double-byte character.
bool IsLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

} // namespace

// The explicit views pick the other overload; passing `a` and `b` as they are would call this
// function again.
bool SameKeyText(const WideString& a, const WideString& b) {
    return SameKeyText(std::u16string_view(a), std::u16string_view(b));
}

// Equality of keys without regard to the case of ASCII letters. Text outside ASCII is compared by
// its code page 936 bytes, where only single-byte letters are folded: full-width letters that
// differ in case stay different. Two empty keys are equal, so a search for an empty key finds the
// first item whose key is empty.
bool SameKeyText(std::u16string_view a, std::u16string_view b) {
    // Keys are nearly always ASCII, compared where they lie; only other text needs the code page.
    const bool asciiA = IsAscii(a), asciiB = IsAscii(b);
    if (asciiA && asciiB) {
        if (a.size() != b.size()) return false;
        // Both texts are below 0x80 here, so narrowing each unit to char loses nothing.
        for (size_t i = 0; i < a.size(); ++i)
            if (AsciiUpper(static_cast<char>(a[i])) != AsciiUpper(static_cast<char>(b[i]))) return false;
        return true;
    }
    // ASCII text has the same bytes in UTF-8 and in code page 936, so the ASCII side of a mixed
    // pair can be compared directly with the converted one.
    std::string x = asciiA ? rtl::U8(a) : rtl::WideToCp936(a);
    std::string y = asciiB ? rtl::U8(b) : rtl::WideToCp936(b);
    // Equal lengths let the loop index `y` by the position in `x`.
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        auto c = static_cast<unsigned char>(x[i]);
        // The trail byte of a double-byte character may look like a Latin letter: compare
        // the whole character exactly.
        if (IsLeadByte(c) && i + 1 < x.size()) {
            // Folding the second byte would make 81 41 and 81 61, two different characters, equal,
            // since 41 and 61 are "A" and "a". A lead byte with nothing after it falls through to
            // the single-byte comparison.
            if (x[i] != y[i] || x[i + 1] != y[i + 1]) return false;
            ++i;
            continue;
        }
        if (AsciiUpper(x[i]) != AsciiUpper(y[i])) return false;
    }
    return true;
}

} // namespace scjy

namespace {

// The first element of a list whose key equals `key`.
template <class I, class List, class Key>
void FindFirst(List& list, const WideString& key, Key keyOf, I** out) {
    // Without an out pointer there is nowhere to put a result, so the list is not walked.
    // Otherwise the pointer is nulled first, and a search without a match leaves it null.
    if (!out) return;
    *out = nullptr;
    for (int32_t i = 0; i < list.Count(); ++i) {
        // An item for which ItemAs gives nothing is skipped; among equal keys the lowest index
        // wins.
        auto item = list.template ItemAs<I>(i);
        if (item && scjy::SameKeyText((item.Get()->*keyOf)(), key)) {
            com::SetOut(out, item);
            return;
        }
    }
}

// `item` holds the new object while the list takes it and the caller's pointer is set, so both end
// up with the same instance.
template <class T, class I, class List> void AddNewTo(List& list, I** out) {
    com::ComPtr<I> item(new T());
    list.Add(item.Get());
    com::SetOut(out, item);
}

} // namespace

// The first three classes pass no properties; TSCJYJKJLCXItem lists its own, each with its getter
// and setter.
QOR_DEFINE_BUSINESS_CLASS(TSCJYQSXXItem)
QOR_DEFINE_BUSINESS_CLASS(TSCJYSFXYItem)
QOR_DEFINE_BUSINESS_CLASS(TSCJYTaxPayItem)
QOR_DEFINE_BUSINESS_CLASS(
    TSCJYJKJLCXItem, QOR_PROPERTY(NSRID, GetNSRID, SetNSRID), QOR_PROPERTY(SKSSQQ, GetSKSSQQ, SetSKSSQQ),
    QOR_PROPERTY(SKSSQZ, GetSKSSQZ, SetSKSSQZ), QOR_PROPERTY(BBLB, GetBBLB, SetBBLB),
    QOR_PROPERTY(SBXH, GetSBXH, SetSBXH), QOR_PROPERTY(DZSPHM, GetDZSPHM, SetDZSPHM),
    QOR_PROPERTY(ZFZTDM, GetZFZTDM, SetZFZTDM), QOR_PROPERTY(ZFZTMC, GetZFZTMC, SetZFZTMC),
    QOR_PROPERTY(JKFSDM, GetJKFSDM, SetJKFSDM), QOR_PROPERTY(JKFSMC, GetJKFSMC, SetJKFSMC),
    QOR_PROPERTY(ZFJE, GetZFJE, SetZFJE), QOR_PROPERTY(ZSJE, GetZSJE, SetZSJE),
    QOR_PROPERTY(ZNJ, GetZNJ, SetZNJ), QOR_PROPERTY(PAYTIME, GetPAYTIME, SetPAYTIME),
    QOR_PROPERTY(WSZMZTDM, GetWSZMZTDM, SetWSZMZTDM), QOR_PROPERTY(WSZMXX, GetWSZMXX, SetWSZMXX))

TSCJYTaxPayItem::TSCJYTaxPayItem() : SCJYSFXYItems(new TSCJYSFXYItems()), SCJYQSXXItem(new TSCJYQSXXItem()) {}

// An attached TZZItem answers first. Without one, NSRID is looked up through the taxpayer manager
// on each call and the result is not stored, so a changed NSRID takes effect at the next call.
WideString STDCALL TSCJYTaxPayItem::GetXM() {
    if (TZZItem) return TZZItem->GetXM();
    // A slot never raises: a missing taxpayer manager or investor gives the empty name.
    try {
        com::ComPtr<ITaxNsrManager> manager;
        GetTaxNsrManager(manager);
        if (!manager) return {};
        com::ComPtr<ITaxNsrItem> investor;
        manager->FindNsrItem(NSRID, &investor);
        if (investor) return investor->GetXM();
    } catch (...) {
    }
    return {};
}

void STDCALL TSCJYSFXYItems::AddNew(ISCJYSFXYItem** item) {
    AddNewTo<TSCJYSFXYItem>(*this, item);
}
// Follows the same rules as FindFirst, but written out so that our own agreements need no getter
// call and no text returned for each comparison. It relies on Texts holding what GetSFXYDJUUID
// would return.
void STDCALL TSCJYSFXYItems::FindBySFXYDJUUID(const WideString& sfxydjuuid, ISCJYSFXYItem** item) {
    if (!item) return;
    *item = nullptr;
    for (int32_t i = 0; i < Count(); ++i) {
        auto agreement = ItemAs<ISCJYSFXYItem>(i);
        if (!agreement) continue;
        // An agreement of ours is compared where its text lies; another's through its getter.
        auto* own = dynamic_cast<TSCJYSFXYItem*>(agreement.Get());
        if (own ? scjy::SameKeyText(own->Texts[TSCJYSFXYItem::SFXYDJUUID], sfxydjuuid)
                : scjy::SameKeyText(agreement->GetSFXYDJUUID(), sfxydjuuid)) {
            com::SetOut(item, agreement);
            return;
        }
    }
}
void STDCALL TSCJYSFXYItems::GetItem(int32_t index, ISCJYSFXYItem** item) {
    com::SetOut(item, ItemAs<ISCJYSFXYItem>(index));
}
void STDCALL TSCJYSFXYItems::SetItem(int32_t index, ISCJYSFXYItem* item) {
    Put(index, item);
}

// The new item arrives with an empty agreement list and an arrears record of its own, both made by
// its constructor.
void STDCALL TSCJYTaxPayItems::AddNew(ISCJYTaxPayItem** item) {
    AddNewTo<TSCJYTaxPayItem>(*this, item);
}
void STDCALL TSCJYTaxPayItems::FindBySBXH(const WideString& sbxh, ISCJYTaxPayItem** item) {
    FindFirst(*this, sbxh, &ISCJYTaxPayItem::GetSBXH, item);
}
void STDCALL TSCJYTaxPayItems::GetItem(int32_t index, ISCJYTaxPayItem** item) {
    com::SetOut(item, ItemAs<ISCJYTaxPayItem>(index));
}
void STDCALL TSCJYTaxPayItems::SetItem(int32_t index, ISCJYTaxPayItem* item) {
    Put(index, item);
}

void STDCALL TSCJYJKJLCXItems::GetItem(int32_t index, ISCJYJKJLCXItem** item) {
    com::SetOut(item, ItemAs<ISCJYJKJLCXItem>(index));
}
void STDCALL TSCJYJKJLCXItems::SetItem(int32_t index, ISCJYJKJLCXItem* item) {
    Put(index, item);
}
// Several records may carry the same DZSPHM; only the first in list order is returned.
void STDCALL TSCJYJKJLCXItems::FindByDZSPHM(const WideString& dzsphm, ISCJYJKJLCXItem** item) {
    FindFirst(*this, dzsphm, &ISCJYJKJLCXItem::GetDZSPHM, item);
}
