// Payment batches, levy items, agreements, vouchers, payer accounts, the batch condition and
// their lists.
#include "f_TaxPayG3Impl_Items.h"

#include <iterator>

#include "f_BusinessIntf_Guard.h"
#include "f_TaxPayG3Impl.h"

namespace {

// The position of the entry that holds that very reference, or -1.
template <class I, class List> int32_t IdentityIndex(List& list, I* item) {
    // A null item must give -1 before the scan, because an element whose interface query yields
    // null would otherwise match it.
    if (!item) return -1;
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list.template ItemAs<I>(i).Get() == item) return i;
    // Only the reference is compared, so an item with the same field values but another object
    // behind it is not found.
    return -1;
}

// Returns the position the item held before it was deleted, or -1 with the list unchanged. Of an
// item entered twice only the first entry goes: for entries A, B, A, removing A gives 0 and leaves
// the last one.
template <class I, class List> int32_t RemoveItem(List& list, I* item) {
    int32_t index = IdentityIndex(list, item);
    if (index >= 0) list.Delete(index);
    return index;
}

// The first element whose key equals `key` exactly (code unit by code unit).
template <class I, class List, class Key, class Getter>
int32_t FirstIndex(List& list, const Key& key, Getter keyOf) {
    // The scan runs upward, so among elements with the same key the lowest index wins.
    for (int32_t i = 0; i < list.Count(); ++i) {
        auto item = list.template ItemAs<I>(i);
        // The null test has to come first, since the getter is called through the element's
        // interface pointer.
        if (item && (item.Get()->*keyOf)() == key) return i;
    }
    return -1;
}

// The item joins the list before the caller gets its pointer, so what the caller then fills in is
// the object the list holds. The position that Add returns is not passed on.
template <class T, class I, class List> void AddNewTo(List& list, I** out) {
    com::ComPtr<I> item(new T());
    // The cast to the common base lets one template serve the lists that declare a typed Add and
    // those that only inherit one.
    list.Add(static_cast<com::IInterface*>(item.Get()));
    com::SetOut(out, item);
}

// Creates an item that belongs to no list; the caller has to add it where it is wanted.
template <class T, class I> void MakeNew(I** out) {
    com::SetOut(out, com::ComPtr<I>(new T()));
}

} // namespace

// Date fields name their property type explicitly, while the other fields leave it out. SFYX and
// SFXY have no field behind them and are bound to value functions instead. The entries keep the
// order in which the header declares the fields, so a new field belongs at the same place in both.
QOR_DEFINE_BUSINESS_CLASS(TTaxPayG3ZSPMItem, QOR_FIELD(YZPZXH), QOR_FIELD(WYSBH), QOR_FIELD(YZPZMXXH),
                          QOR_FIELD(YBTSE), QOR_FIELD(SKGKDM), QOR_FIELD(ZSSWJGDM), QOR_FIELD(ZSXMDM),
                          QOR_FIELD(ZSXMMC), QOR_FIELD(ZSPMDM), QOR_FIELD(ZSPMMC), QOR_FIELD(SL),
                          QOR_FIELD(SKSSQ_Q, PropTypes::TDate), QOR_FIELD(SKSSQ_Z, PropTypes::TDate),
                          QOR_FIELD(JKQX, PropTypes::TDate), QOR_FIELD(SJSE), QOR_FIELD(SKSSSWJGDM),
                          QOR_FIELD(SKSSSWJGMC), QOR_FIELD(ZNJ), QOR_FIELD(ZNTS), QOR_FIELD(VERSION))

QOR_DEFINE_BUSINESS_CLASS(TTaxPayG3XYItem, QOR_FIELD(SFXYDJUUID), QOR_FIELD(DJXH), QOR_FIELD(SKSSSWJGDM),
                          QOR_FIELD(SFXYH), QOR_FIELD(YHHBDM), QOR_FIELD(YHHBMC), QOR_FIELD(YHYYWDDM),
                          QOR_FIELD(XZQHSZDM), QOR_FIELD(QSYHHH), QOR_FIELD(KHYHHH), QOR_FIELD(JKZH),
                          QOR_FIELD(JKZHMC), QOR_FIELD(SFXYZTDM), QOR_FIELD(SFXYYZXX), QOR_FIELD(SFXYYZTGRQ),
                          QOR_FIELD(PKBZ), QOR_FIELD(SJTBSJ), QOR_FIELD(GXSJ, PropTypes::TDateTime),
                          QOR_READONLY_PROPERTY(SFYX, SFYXValue), QOR_FIELD(SKSSSWJGMC))

QOR_DEFINE_BUSINESS_CLASS(TTaxPayG3PCItem, QOR_FIELD(YZPZXH), QOR_FIELD(WYSBH), QOR_FIELD(DZSPHM),
                          QOR_FIELD(KKFHDM), QOR_FIELD(KKFHMC), QOR_FIELD(SDYF), QOR_FIELD(BBLB),
                          QOR_FIELD(SKSSQ_Q, PropTypes::TDate), QOR_FIELD(SKSSQ_Z, PropTypes::TDate),
                          QOR_FIELD(SJSE), QOR_FIELD(SJSEHZ), QOR_FIELD(YBTSE), QOR_FIELD(YBTSEHZ),
                          QOR_FIELD(JKQX, PropTypes::TDate), QOR_FIELD(JKRQ, PropTypes::TDate),
                          QOR_FIELD(JKZT), QOR_FIELD(JKXX), QOR_FIELD(KKFKTBBZ), QOR_FIELD(SFXYH),
                          QOR_READONLY_PROPERTY(SFXY, SFXYValue), QOR_FIELD(YBLSH), QOR_FIELD(SBXH))

QOR_DEFINE_BUSINESS_CLASS(TTaxPayG3YHXXItem, QOR_FIELD(KHYHMC), QOR_FIELD(FKRZH), QOR_FIELD(FKRMC))
QOR_DEFINE_BUSINESS_CLASS(TTaxPayYHDJKPZItem)
QOR_DEFINE_BUSINESS_CLASS(TTaxPayG3PCQueryCondition)

// ---- Batch ----

TTaxPayG3PCItem::TTaxPayG3PCItem() : ZSPMs(new TTaxPayG3ZSPMItems()) {}

// Turns the batch's agreement number into the agreement object. Each call asks the manager for the
// agreements again, so the answer follows the present SFXYH and nothing is cached here.
void STDCALL TTaxPayG3PCItem::GetSFXY(ITaxPayG3XYItem** agreement) {
    // Without a place for the answer nothing is loaded at all.
    if (!agreement) return;
    *agreement = nullptr;
    // Batches have no error information: a failure is only logged and gives nil.
    GuardedProcedure("TTaxPayG3PCItem.GetSFXY", [&] {
        com::ComPtr<ITaxPayG3Manager> manager;
        GetTaxPayG3Manager(manager);
        if (!manager) return;
        com::ComPtr<ITaxPayG3XYItems> agreements;
        // A nonzero result or a missing list ends the lookup with the nil that was set at the
        // start.
        if (manager->LoadXYObjects(agreements, nullptr, nullptr) != 0 || !agreements) return;
        // The numbers must match exactly; if two agreements carry the same number, the first one
        // is taken.
        int32_t index = agreements->IndexOfSFXYH(SFXYH);
        if (index != -1) agreements->GetItem(index, agreement);
    });
}

com::ComPtr<ITaxPayG3XYItem> TTaxPayG3PCItem::SFXYValue() {
    // The former answer is dropped before the lookup, so a lookup that fails yields null and not
    // the agreement of an earlier SFXYH.
    lastSFXY_ = nullptr;
    // GetSFXY overwrites the pointer without releasing it, so the smart pointer must be empty when
    // its address is handed over.
    GetSFXY(lastSFXY_.ClearAndGetAddressOf());
    return lastSFXY_;
}

// The text belongs to the status passed in, not to the JKZT of this batch.
void STDCALL TTaxPayG3PCItem::GetJKZTMC(int32_t jkzt, WideString& text) {
    text = g3::JKZTText(jkzt);
}

// ---- Condition ----

void STDCALL TTaxPayG3PCQueryCondition::Reset() {
    // Reset does not give the state of a new condition: JKZT becomes -1 and both dates become
    // MinDateTime, while construction leaves all three at 0. Code that wants the reset state has
    // to call this.
    JKZT = -1;
    RQ_Q = rtl::MinDateTime;
    RQ_Z = rtl::MinDateTime;
    SDYF_Q.clear();
    SDYF_Z.clear();
}

// ---- Lists ----

int32_t STDCALL TTaxPayG3ZSPMItems::IndexOf(ITaxPayG3ZSPMItem* item) {
    // Searches by reference; IndexOfYZPZMXXH is the search by key.
    return IdentityIndex(*this, item);
}
int32_t STDCALL TTaxPayG3ZSPMItems::Remove(ITaxPayG3ZSPMItem* item) {
    return RemoveItem(*this, item);
}
void STDCALL TTaxPayG3ZSPMItems::AddNew(ITaxPayG3ZSPMItem** item) {
    AddNewTo<TTaxPayG3ZSPMItem>(*this, item);
}
int32_t STDCALL TTaxPayG3ZSPMItems::Add(ITaxPayG3ZSPMItem* item) {
    // The qualified name reaches the base class. A plain Add(item) would choose this same override
    // and recurse without end.
    return TItems::Add(item);
}
void STDCALL TTaxPayG3ZSPMItems::NewItem(ITaxPayG3ZSPMItem** item) {
    MakeNew<TTaxPayG3ZSPMItem>(item);
}
void STDCALL TTaxPayG3ZSPMItems::GetItem(int32_t index, ITaxPayG3ZSPMItem** item) {
    com::SetOut(item, ItemAs<ITaxPayG3ZSPMItem>(index));
}
int32_t STDCALL TTaxPayG3ZSPMItems::IndexOfYZPZMXXH(int32_t yzpzmxxh) {
    // Items that were never given a number hold 0, so a search for 0 finds the first of those.
    return FirstIndex<ITaxPayG3ZSPMItem>(*this, yzpzmxxh, &ITaxPayG3ZSPMItem::GetYZPZMXXH);
}

int32_t STDCALL TTaxPayG3PCItems::IndexOf(ITaxPayG3PCItem* item) {
    return IdentityIndex(*this, item);
}
int32_t STDCALL TTaxPayG3PCItems::Remove(ITaxPayG3PCItem* item) {
    return RemoveItem(*this, item);
}
void STDCALL TTaxPayG3PCItems::AddNew(ITaxPayG3PCItem** item) {
    // The new batch already owns an empty levy list from its constructor, so the caller can add
    // levy items at once.
    AddNewTo<TTaxPayG3PCItem>(*this, item);
}
int32_t STDCALL TTaxPayG3PCItems::Add(ITaxPayG3PCItem* item) {
    return TItems::Add(item);
}
void STDCALL TTaxPayG3PCItems::NewItem(ITaxPayG3PCItem** item) {
    // The batch is left outside this list until Add is called.
    MakeNew<TTaxPayG3PCItem>(item);
}
void STDCALL TTaxPayG3PCItems::GetItem(int32_t index, ITaxPayG3PCItem** item) {
    com::SetOut(item, ItemAs<ITaxPayG3PCItem>(index));
}
int32_t STDCALL TTaxPayG3PCItems::IndexOfWYSBH(const WideString& wysbh) {
    // The comparison is exact, so a difference in letter case or a trailing blank means no match.
    return FirstIndex<ITaxPayG3PCItem>(*this, wysbh, &ITaxPayG3PCItem::GetWYSBH);
}
int32_t STDCALL TTaxPayG3PCItems::IndexOfYZPZXH(const WideString& yzpzxh) {
    // With duplicate numbers the first batch is found, the same choice DealKKFK makes when it
    // assigns feedback.
    return FirstIndex<ITaxPayG3PCItem>(*this, yzpzxh, &ITaxPayG3PCItem::GetYZPZXH);
}

int32_t STDCALL TTaxPayG3XYItems::IndexOf(ITaxPayG3XYItem* item) {
    return IdentityIndex(*this, item);
}
int32_t STDCALL TTaxPayG3XYItems::Remove(ITaxPayG3XYItem* item) {
    return RemoveItem(*this, item);
}
void STDCALL TTaxPayG3XYItems::AddNew(ITaxPayG3XYItem** item) {
    AddNewTo<TTaxPayG3XYItem>(*this, item);
}
int32_t STDCALL TTaxPayG3XYItems::Add(ITaxPayG3XYItem* item) {
    return TItems::Add(item);
}
void STDCALL TTaxPayG3XYItems::NewItem(ITaxPayG3XYItem** item) {
    MakeNew<TTaxPayG3XYItem>(item);
}
void STDCALL TTaxPayG3XYItems::GetItem(int32_t index, ITaxPayG3XYItem** item) {
    com::SetOut(item, ItemAs<ITaxPayG3XYItem>(index));
}
int32_t STDCALL TTaxPayG3XYItems::IndexOfSFXYH(const WideString& sfxyh) {
    // GetSFXY of a batch depends on this search to get from the number to the agreement.
    return FirstIndex<ITaxPayG3XYItem>(*this, sfxyh, &ITaxPayG3XYItem::GetSFXYH);
}
int32_t STDCALL TTaxPayG3XYItems::IndexOfJKZH(const WideString& jkzh) {
    return FirstIndex<ITaxPayG3XYItem>(*this, jkzh, &ITaxPayG3XYItem::GetJKZH);
}
void STDCALL TTaxPayG3XYItems::GetJKZHByJKZHMC(const WideString& jkzhmc, WideString& jkzh) {
    // Cleared first, so an unknown name gives an empty account and not the caller's old text.
    jkzh.clear();
    // Names need not be unique; the account of the first agreement with this name is returned.
    int32_t index = FirstIndex<ITaxPayG3XYItem>(*this, jkzhmc, &ITaxPayG3XYItem::GetJKZHMC);
    // No null test is needed here, because FirstIndex only returns positions whose element is not
    // null.
    if (index >= 0) jkzh = ItemAs<ITaxPayG3XYItem>(index)->GetJKZH();
}

void STDCALL TTaxPayG3YHXXItems::GetItem(int32_t index, ITaxPayG3YHXXItem** item) {
    com::SetOut(item, ItemAs<ITaxPayG3YHXXItem>(index));
}
void STDCALL TTaxPayG3YHXXItems::SetItem(int32_t index, ITaxPayG3YHXXItem* item) {
    // Replaces the element at this position, whereas the Add methods append.
    Put(index, item);
}
void STDCALL TTaxPayG3YHXXItems::FindByFKRZH(const WideString& fkrzh, ITaxPayG3YHXXItem** item) {
    // The caller's pointer is set to nil before the search, so an account number that is not found
    // leaves nil and no stale reference.
    if (!item) return;
    *item = nullptr;
    int32_t index = FirstIndex<ITaxPayG3YHXXItem>(*this, fkrzh, &ITaxPayG3YHXXItem::GetFKRZH);
    if (index >= 0) GetItem(index, item);
}

void STDCALL TTaxPayYHDJKPZItems::GetItem(int32_t index, ITaxPayYHDJKPZItem** item) {
    com::SetOut(item, ItemAs<ITaxPayYHDJKPZItem>(index));
}
void STDCALL TTaxPayYHDJKPZItems::AddNew(ITaxPayYHDJKPZItem** item) {
    // The new voucher has no declaration and no payer account yet; both stay null until their
    // setters are called.
    AddNewTo<TTaxPayYHDJKPZItem>(*this, item);
}
void STDCALL TTaxPayYHDJKPZItems::NewItem(ITaxPayYHDJKPZItem** item) {
    MakeNew<TTaxPayYHDJKPZItem>(item);
}
