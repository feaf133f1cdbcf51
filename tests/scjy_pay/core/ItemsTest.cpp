// Payment items, agreements, arrears records, payment-record details and their lists, made
// by the plug-in's manager and used through their interfaces.
#include <gtest/gtest.h>

#include "ScjyFixture.h"
#include "f_QOR_SCJY_TaxPayItemImpl.h"

namespace {

class ScjyItems : public ScjyTest {
protected:
    com::ComPtr<ISCJYTaxPayItem> NewItem() {
        com::ComPtr<ISCJYTaxPayItem> item;
        Manager().CreateTaxPayItem(&item);
        return item;
    }
    // AddNew appends an item and hands it back, so setting the key afterwards changes the item
    // already in the list. Items stand in the order of the arguments, and repeated keys are kept.
    com::ComPtr<ISCJYTaxPayItems> NewItems(std::initializer_list<const char16_t*> sbxhs) {
        com::ComPtr<ISCJYTaxPayItems> items;
        Manager().CreateTaxPayItems(&items);
        for (const char16_t* sbxh : sbxhs) {
            com::ComPtr<ISCJYTaxPayItem> item;
            items->AddNew(&item);
            item->SetSBXH(sbxh);
        }
        return items;
    }
    // The index of the item FindBySBXH answers, or -1.
    int FoundAt(ISCJYTaxPayItems* items, const WideString& key) {
        // The search answers an interface and not a position, so the position is found by
        // comparing pointers. That tells two items with the same key apart: for "ABC" stored at 0
        // and 2, this shows which of them was returned. A nil result skips the loop and gives -1.
        com::ComPtr<ISCJYTaxPayItem> found;
        items->FindBySBXH(key, &found);
        for (int32_t i = 0; found && i < items->Count(); ++i) {
            com::ComPtr<ISCJYTaxPayItem> at;
            items->GetItem(i, &at);
            if (at == found) return i;
        }
        return -1;
    }
};

TEST_F(ScjyItems, NewPaymentItemStartsEmptyWithItsAttachments) {
    auto item = NewItem();
    com::ComPtr<ISCJYSFXYItems> agreements;
    item->GetSCJYSFXYItems(&agreements);
    // The list must exist even when it has no entries, since callers use it without asking first.
    // The same holds for the arrears record below, while the investor record starts as nil.
    ASSERT_TRUE(agreements);
    EXPECT_EQ(agreements->Count(), 0);
    com::ComPtr<ISCJYQSXXItem> arrears;
    item->GetSCJYQSXXItem(&arrears);
    ASSERT_TRUE(arrears);
    EXPECT_EQ(arrears->GetFetchState(), 0);
    EXPECT_EQ(arrears->GetYBTYE(), rtl::Currency());
    EXPECT_EQ(arrears->GetZNJ(), rtl::Currency());
    com::ComPtr<IHDXXTZZItem> investor;
    item->GetTZZItem(&investor);
    EXPECT_FALSE(investor);
    EXPECT_EQ(item->GetJKZT(), 0);
    EXPECT_EQ(item->GetJKLX(), 0);
    EXPECT_EQ(item->GetDYCS(), 0);
    EXPECT_EQ(item->GetDYSJ(), rtl::MinDateTime);
    EXPECT_EQ(item->GetSBXH(), u"");

    // Two items never share their attachments.
    auto other = NewItem();
    // The first list is still held here, so the second can't have been given the same address by
    // reuse of freed memory.
    com::ComPtr<ISCJYSFXYItems> otherAgreements;
    other->GetSCJYSFXYItems(&otherAgreements);
    EXPECT_NE(otherAgreements.Get(), agreements.Get());
}

TEST_F(ScjyItems, AccessorsKeepWhatTheyAreGiven) {
    auto item = NewItem();
    // 45000.75 has an exact binary form, so the value can be compared for equality without a
    // tolerance.
    item->SetDYSJ(45000.75);
    EXPECT_EQ(item->GetDYSJ(), 45000.75);
    item->SetRequestId(u"R-1");
    item->SetYHDDZSPHM(u"332");
    item->SetSBLX(4);
    EXPECT_EQ(item->GetRequestId(), u"R-1");
    EXPECT_EQ(item->GetYHDDZSPHM(), u"332");
    EXPECT_EQ(item->GetSBLX(), 4);

    // Replacing the agreement list hands back exactly that reference, nil included.
    com::ComPtr<ISCJYSFXYItems> replacement;
    // The temporary item is gone after this statement. The list lives on because replacement holds
    // a reference of its own.
    NewItem()->GetSCJYSFXYItems(&replacement);
    item->SetSCJYSFXYItems(replacement.Get());
    com::ComPtr<ISCJYSFXYItems> got;
    item->GetSCJYSFXYItems(&got);
    EXPECT_EQ(got.Get(), replacement.Get());
    item->SetSCJYSFXYItems(nullptr);
    item->GetSCJYSFXYItems(&got);
    EXPECT_FALSE(got);
}

TEST_F(ScjyItems, NameComesFromTheInvestorRecordElseFromTheTaxpayerManager) {
    auto item = NewItem();
    item->SetNSRID(u"1001");
    EXPECT_EQ(rtl::U8(item->GetXM()), "张三") << "the taxpayer manager knows 1001";
    // Changing the identifier after a first read changes the name, so the name is looked up on
    // each call and not kept from the earlier one.
    item->SetNSRID(u"nobody");
    EXPECT_EQ(item->GetXM(), u"");

    // A loaded item carries the assessed-information record, whose name wins.
    host::TAssessedRecord record;
    record.NSRID = "1001";
    record.XM = "张三丰";
    // The records that the fixture supplies are removed first, so the one added here is the only
    // candidate. It must be in place before the load, which is when items get their record.
    Services().HDXX().Clear();
    Services().HDXX().Add(record);
    InsertPayRow({});
    com::ComPtr<ISCJYTaxPayItems> items;
    com::ComPtr<ISCJYTaxPayCondition> condition;
    Manager().CreateCondition(&condition);
    ASSERT_EQ(Manager().LoadTaxPayItems(items, condition.Get(), nullptr), 0);
    com::ComPtr<ISCJYTaxPayItem> loaded;
    items->GetItem(0, &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(rtl::U8(loaded->GetXM()), "张三丰");
}

TEST_F(ScjyItems, FindBySBXHTakesTheFirstMatchWithLatinCaseIgnored) {
    auto empty = NewItems({});
    EXPECT_EQ(FoundAt(empty.Get(), u"S1"), -1);

    // 丄 and 乤 differ only in a trail byte that looks like "A" and "a" in code page 936.
    auto items = NewItems({u"ABC", u"x1", u"ABC", u"丄", u"ＡＢ"});
    // "abc" and "ABC" both give 0, and "X1" finds "x1" at 1. Folding case byte by byte would
    // wrongly find 乤 at 3. The full-width lower-case key misses the entry at 4, and the empty key
    // matches nothing because no item has an empty one.
    struct Case {
        const char16_t* key;
        int want;
    } cases[] = {
        {u"abc", 0}, {u"ABC", 0}, {u"X1", 1}, {u"abd", -1}, {u"丄", 3}, {u"乤", -1}, {u"ａｂ", -1}, {u"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoundAt(items.Get(), c.key), c.want) << rtl::U8(c.key);
}

TEST_F(ScjyItems, AgreementAndRecordListsFindByTheirKeys) {
    com::ComPtr<ISCJYSFXYItems> agreements;
    NewItem()->GetSCJYSFXYItems(&agreements);
    com::ComPtr<ISCJYSFXYItem> a, b, found;
    agreements->AddNew(&a);
    agreements->AddNew(&b);
    a->SetSFXYDJUUID(u"u-1");
    b->SetSFXYDJUUID(u"U-2");
    // The key differs from the stored "U-2" in case alone, so this search ignores Latin case as
    // well.
    agreements->FindBySFXYDJUUID(u"u-2", &found);
    EXPECT_EQ(found.Get(), b.Get());
    // found still names b from the search above. The nil afterwards shows that a miss doesn't
    // leave the old result standing.
    agreements->FindBySFXYDJUUID(u"u-3", &found);
    EXPECT_FALSE(found);

    com::ComPtr<ISCJYJKJLCXItems> records;
    Manager().CreateJKJLCXItems(&records);
    EXPECT_EQ(records->Count(), 0);
    // Details come from elsewhere: another item kind in the list is not one.
    records->Add(a.Get());
    com::ComPtr<ISCJYJKJLCXItem> record;
    records->GetItem(0, &record);
    EXPECT_FALSE(record);
    // The list now has an entry that isn't a detail. The search has to pass over it, and even the
    // empty key must not match it.
    records->FindByDZSPHM(u"", &record);
    EXPECT_FALSE(record);
}

TEST_F(ScjyItems, EachAgreementTextKeepsItsOwnValueAndACopyItsOwnChanges) {
    struct Text {
        WideString (*get)(ISCJYSFXYItem&);
        void (*set)(ISCJYSFXYItem&, const WideString&);
    };
#define QOR_TEXT(Name)                                                                                       \
    Text {                                                                                                   \
        [](ISCJYSFXYItem& a) { return a.Get##Name(); },                                                      \
            [](ISCJYSFXYItem& a, const WideString& v) { a.Set##Name(v); }                                    \
    }
    const Text texts[] = {QOR_TEXT(NSRID),    QOR_TEXT(SFXYDJUUID), QOR_TEXT(DJXH),     QOR_TEXT(SKSSSWJGDM),
                          QOR_TEXT(SFXYH),    QOR_TEXT(YHHBDM),     QOR_TEXT(YHHBMC),   QOR_TEXT(YHYYWDDM),
                          QOR_TEXT(XZQHSZDM), QOR_TEXT(QSYHHH),     QOR_TEXT(KHYHHH),   QOR_TEXT(JKZH),
                          QOR_TEXT(JKZHMC),   QOR_TEXT(SFXYZTDM),   QOR_TEXT(SFXYYZXX), QOR_TEXT(SFXYYZTGRQ),
                          QOR_TEXT(PKBZ),     QOR_TEXT(SJTBSJ)};
#undef QOR_TEXT
    auto value = [](size_t i, const char16_t* kind) {
        // An empty one among them, and texts longer than a string keeps in itself.
        return i == 5 ? WideString() : kind + WideString(u"张三-") + rtl::W(std::to_string(i * 1000003));
    };
    com::ComPtr<TSCJYSFXYItem> original(new TSCJYSFXYItem());
    for (size_t i = 0; i < std::size(texts); ++i)
        texts[i].set(*original.Get(), value(i, u"original "));
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(texts[i].get(*original.Get()), value(i, u"original ")) << i;

    // A copy as the load makes one for each further item of an investor.
    com::ComPtr<TSCJYSFXYItem> copy(new TSCJYSFXYItem());
    copy->Texts = original->Texts;
    for (size_t i = 0; i < std::size(texts); ++i) {
        texts[i].set(*copy.Get(), value(i, u"copy "));
        for (size_t k = 0; k < std::size(texts); ++k) {
            EXPECT_EQ(texts[k].get(*original.Get()), value(k, u"original ")) << i << " " << k;
            EXPECT_EQ(texts[k].get(*copy.Get()), value(k, k <= i ? u"copy " : u"original ")) << i << " " << k;
        }
    }
}

TEST_F(ScjyItems, GetItemOutsideTheListIsNilAndSetItemReplaces) {
    auto items = NewItems({u"A", u"B"});
    com::ComPtr<ISCJYTaxPayItem> item;
    // With two items, -1 lies just below the range, 2 is the first index past the end, and 100 is
    // far outside. All of them give nil and raise nothing.
    for (int32_t index : {-1, 2, 100}) {
        items->GetItem(index, &item);
        EXPECT_FALSE(item) << index;
    }
    auto replacement = NewItem();
    replacement->SetSBXH(u"C");
    // The new item takes over position 1, so the count stays at 2.
    items->SetItem(1, replacement.Get());
    items->GetItem(1, &item);
    EXPECT_EQ(item.Get(), replacement.Get());
    EXPECT_EQ(items->Count(), 2);
}

TEST_F(ScjyItems, OnlyThePaymentRecordDetailPublishesProperties) {
    com::ComPtr<ISCJYTaxPayItem> item = NewItem();
    com::ComPtr<ISCJYSFXYItems> agreements;
    item->GetSCJYSFXYItems(&agreements);
    com::ComPtr<ISCJYSFXYItem> agreement;
    agreements->AddNew(&agreement);
    com::ComPtr<ISCJYQSXXItem> arrears;
    item->GetSCJYQSXXItem(&arrears);
    EXPECT_EQ(item->GetPropertyCount(), 0);
    EXPECT_EQ(agreement->GetPropertyCount(), 0);
    EXPECT_EQ(arrears->GetPropertyCount(), 0);
}

// No other plug-in can make a detail (the record query does), so this one is made by the
// class compiled into the test program.
TEST(ScjyRecordDetail, PublishesSixteenPropertiesInOrder) {
    com::ComPtr<ISCJYJKJLCXItem> detail(new TSCJYJKJLCXItem());
    // Index i of the property list must carry names[i]. Moving a property changes the index under
    // which users of the bag find it.
    const char* names[] = {"NSRID",  "SKSSQQ", "SKSSQZ", "BBLB", "SBXH", "DZSPHM",  "ZFZTDM",   "ZFZTMC",
                           "JKFSDM", "JKFSMC", "ZFJE",   "ZSJE", "ZNJ",  "PAYTIME", "WSZMZTDM", "WSZMXX"};
    // The count is asserted first, so the loop doesn't ask for an index outside the list.
    ASSERT_EQ(detail->GetPropertyCount(), 16);
    for (int32_t i = 0; i < 16; ++i) {
        WideString name;
        detail->GetPropertyName(i, name);
        EXPECT_EQ(rtl::U8(name), names[i]) << i;
    }
    EXPECT_EQ(detail->GetPropertyKindByName(u"ZFJE"), PropertyKind::Currency);
    EXPECT_EQ(detail->GetPropertyKindByName(u"BBLB"), PropertyKind::Integer);
    // A name that isn't among the sixteen gives NotFound as its kind.
    EXPECT_EQ(detail->GetPropertyKindByName(u"TZZItem"), PropertyKind::NotFound);

    // The property bag reads and writes through the accessors.
    detail->SetZFJE(rtl::Currency::FromRaw(1234500));
    WideString text;
    detail->GetPropertyTextByName(u"ZFJE", text);
    EXPECT_EQ(rtl::U8(text), "123.45");
    // Written by name and read back by the accessor, so both must reach the same field. The list
    // search at the end uses this value too.
    detail->SetPropertyTextByName(u"DZSPHM", u"320001");
    EXPECT_EQ(detail->GetDZSPHM(), u"320001");

    // The counterpart to the foreign item in the list test above: a real detail is found by its
    // key, and as the same object.
    com::ComPtr<ISCJYJKJLCXItems> records(new TSCJYJKJLCXItems());
    records->Add(detail.Get());
    com::ComPtr<ISCJYJKJLCXItem> found;
    records->FindByDZSPHM(u"320001", &found);
    EXPECT_EQ(found.Get(), detail.Get());
}

} // namespace
