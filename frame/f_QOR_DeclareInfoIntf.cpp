/*
 * Gives the untyped item list a typed face for declaration records, and maps the four withholding
 * report codes to their titles.
 */
#include "f_QOR_DeclareInfoIntf.h"

int32_t TQOR_DeclareInfos::Add(IQOR_DeclareInfo* item) {
    return TItems::Add(item);
}

// The old value of *item is overwritten without a release, so callers must pass an empty pointer.
void TQOR_DeclareInfos::GetItem(int32_t index, IQOR_DeclareInfo** item) {
    if (!item) return;
    *item = nullptr;
    com::SetOut(item, ItemAs<IQOR_DeclareInfo>(index));
}

void TQOR_DeclareInfos::Put(int32_t index, IQOR_DeclareInfo* item) {
    TItems::Put(index, item);
}

// Scans from the front, so the first of duplicate numbers wins; entries that yield no declaration
// interface are skipped.
int32_t TQOR_DeclareInfos::IndexOf(const WideString& wysbh) {
    for (int32_t i = 0; i < TItems::Count(); ++i) {
        auto info = ItemAs<IQOR_DeclareInfo>(i);
        if (info && info->GetWYSBH() == wysbh) return i;
    }
    return -1;
}

void GetDeclareTableTitle(const WideString& code, WideString& title) {
    struct Entry {
        const char16_t* code;
        const char16_t* title;
    };
    static constexpr Entry kTitles[] = {
        {u"SB0701", u"综合所得预扣预缴表"},
        {u"SB0702", u"分类所得代扣代缴表"},
        {u"SB0703", u"非居民代扣代缴表"},
        {u"SB0636", u"限售股转让所得扣缴表"},
    };
    // Clearing first makes an unknown code give an empty title instead of the caller's old text.
    title.clear();
    for (const Entry& e : kTitles)
        if (code == e.code) title = e.title;
}
