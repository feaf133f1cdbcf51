// Batches, levy items, agreements, payer accounts, the batch condition and their lists, made
// by the real plug-in's manager and used through their interfaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "G3Fixture.h"

using namespace g3test;

namespace {

// Shared base for the list tests, which take their objects from the manager that G3Test provides.
class ItemsTest : public G3Test {
protected:
    // The manager hands the list over through an out pointer. The ComPtr holds that reference and
    // releases it, so callers need no clean-up.
    com::ComPtr<ITaxPayG3PCItems> Batches() {
        com::ComPtr<ITaxPayG3PCItems> items;
        Manager().CreatePCItems(&items);
        return items;
    }
};

// Collects the names by index from 0 to the count, so the result also shows the order. They are
// turned into UTF-8 to be readable in a failure message.
std::vector<std::string> PropertyNames(IBusinessObject* object) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < object->GetPropertyCount(); ++i) {
        WideString name;
        object->GetPropertyName(i, name);
        names.push_back(rtl::U8(name));
    }
    return names;
}

} // namespace

// Order matters as well as presence, since properties can be reached by index: a name inserted in
// the middle shifts all that follow it.
TEST_F(ItemsTest, PublishedPropertiesKeepTheirOrderAndKinds) {
    auto items = Batches();
    com::ComPtr<ITaxPayG3PCItem> batch;
    items->AddNew(&batch);
    EXPECT_EQ(PropertyNames(batch.Get()),
              (std::vector<std::string>{"YZPZXH",  "WYSBH",   "DZSPHM",  "KKFHDM", "KKFHMC", "SDYF",
                                        "BBLB",    "SKSSQ_Q", "SKSSQ_Z", "SJSE",   "SJSEHZ", "YBTSE",
                                        "YBTSEHZ", "JKQX",    "JKRQ",    "JKZT",   "JKXX",   "KKFKTBBZ",
                                        "SFXYH",   "SFXY",    "YBLSH",   "SBXH"}));
    struct KindCase {
        const char16_t* name;
        int32_t kind;
    };
    // One property stands for each kind checked. JKZT must count as an integer, while BBLB is
    // text.
    for (const auto& c : {KindCase{u"SKSSQ_Q", PropertyKind::Date}, KindCase{u"SJSE", PropertyKind::Currency},
                          KindCase{u"JKZT", PropertyKind::Integer},
                          KindCase{u"SFXY", PropertyKind::Interface}, KindCase{u"BBLB", PropertyKind::Text}})
        EXPECT_EQ(batch->GetPropertyKindByName(c.name), c.kind) << rtl::U8(c.name);

    com::ComPtr<ITaxPayG3ZSPMItems> zspms;
    batch->GetZSPMs(&zspms);
    com::ComPtr<ITaxPayG3ZSPMItem> levy;
    zspms->AddNew(&levy);
    EXPECT_EQ(PropertyNames(levy.Get()),
              (std::vector<std::string>{"YZPZXH",     "WYSBH",      "YZPZMXXH", "YBTSE",  "SKGKDM",
                                        "ZSSWJGDM",   "ZSXMDM",     "ZSXMMC",   "ZSPMDM", "ZSPMMC",
                                        "SL",         "SKSSQ_Q",    "SKSSQ_Z",  "JKQX",   "SJSE",
                                        "SKSSSWJGDM", "SKSSSWJGMC", "ZNJ",      "ZNTS",   "VERSION"}));

    com::ComPtr<ITaxPayG3XYItems> agreements;
    Manager().CreateXYItems(&agreements);
    com::ComPtr<ITaxPayG3XYItem> agreement;
    agreements->AddNew(&agreement);
    EXPECT_EQ(PropertyNames(agreement.Get()),
              (std::vector<std::string>{"SFXYDJUUID", "DJXH",     "SKSSSWJGDM", "SFXYH",    "YHHBDM",
                                        "YHHBMC",     "YHYYWDDM", "XZQHSZDM",   "QSYHHH",   "KHYHHH",
                                        "JKZH",       "JKZHMC",   "SFXYZTDM",   "SFXYYZXX", "SFXYYZTGRQ",
                                        "PKBZ",       "SJTBSJ",   "GXSJ",       "SFYX",     "SKSSSWJGMC"}));
    EXPECT_EQ(agreement->GetPropertyKindByName(u"GXSJ"), PropertyKind::DateTime);

    com::ComPtr<ITaxPayYHDJKPZItems> vouchers;
    Manager().CreateYHDJKPZItems(&vouchers);
    com::ComPtr<ITaxPayYHDJKPZItem> voucher;
    vouchers->AddNew(&voucher);
    // The voucher publishes no properties, so code that walks the property list finds nothing to
    // read on it.
    EXPECT_EQ(voucher->GetPropertyCount(), 0);
}

// Sets distinct values first and reads them only afterwards, so a setter that writes a neighbour's
// field shows up either in its own getter or in the other one.
TEST_F(ItemsTest, SettersWriteTheFieldTheirGetterReads) {
    // The getter and setter columns of a batch run in different orders.
    auto items = Batches();
    com::ComPtr<ITaxPayG3PCItem> b;
    items->AddNew(&b);
    b->SetBBLB(u"SB0702");
    b->SetWYSBH(u"W1");
    b->SetYBTSE(rtl::Currency::FromInt(7));
    b->SetJKRQ(45000);
    b->SetYZPZXH(u"Y1");
    b->SetSJSEHZ(rtl::Currency::FromInt(3));
    b->SetKKFKTBBZ(1);
    b->SetSFXYH(u"X1");
    b->SetYBLSH(u"L1");
    b->SetSBXH(u"S1");
    // Reads one value by its published name too, which ties the property list to the same field as
    // the accessors.
    WideString text;
    b->GetPropertyTextByName(u"WYSBH", text);
    EXPECT_EQ(text, u"W1");
    EXPECT_EQ(b->GetBBLB(), u"SB0702");
    EXPECT_EQ(b->GetYBTSE(), rtl::Currency::FromInt(7));
    EXPECT_EQ(b->GetJKRQ(), 45000);
    EXPECT_EQ(b->GetYZPZXH(), u"Y1");
    EXPECT_EQ(b->GetSJSEHZ(), rtl::Currency::FromInt(3));
    // YBTSEHZ was not set. It must still hold the default, which shows that setting the similarly
    // named YBTSE and SJSEHZ did not touch it.
    EXPECT_EQ(b->GetYBTSEHZ(), rtl::Currency());
    EXPECT_EQ(b->GetKKFKTBBZ(), 1);
    EXPECT_EQ(b->GetSFXYH(), u"X1");
    EXPECT_EQ(b->GetYBLSH(), u"L1");
    EXPECT_EQ(b->GetSBXH(), u"S1");

    com::ComPtr<ITaxPayG3ZSPMItems> zspms;
    b->GetZSPMs(&zspms);
    com::ComPtr<ITaxPayG3ZSPMItem> z;
    zspms->AddNew(&z);
    z->SetSL(rtl::Currency::FromInt(3));
    z->SetWYSBH(u"W1");
    z->SetZSXMMC(u"个人所得税");
    z->SetSKSSSWJGMC(u"历下");
    z->SetZNTS(rtl::Currency::FromInt(2));
    EXPECT_EQ(z->GetSL(), rtl::Currency::FromInt(3));
    EXPECT_EQ(z->GetWYSBH(), u"W1");
    EXPECT_EQ(z->GetZSXMMC(), u"个人所得税");
    EXPECT_EQ(z->GetSKSSSWJGMC(), u"历下");
    EXPECT_EQ(z->GetZNTS(), rtl::Currency::FromInt(2));
    // The same check for levies: ZNTS was set, ZNJ was not.
    EXPECT_EQ(z->GetZNJ(), rtl::Currency());
}

// The list ends up as "w1" at 0 and "W1" at 1, two keys that differ in case only. A search that
// ignored case would return 0 for "W1".
TEST_F(ItemsTest, ListsFindByIdentityAndExactKeys) {
    auto items = Batches();
    com::ComPtr<ITaxPayG3PCItem> first, second, stranger, none;
    items->AddNew(&first);
    first->SetWYSBH(u"w1");
    // NewItem makes an item that is outside the list until Add is called, while AddNew does both
    // at once.
    items->NewItem(&second);
    EXPECT_EQ(items->Count(), 1) << "NewItem does not append";
    second->SetWYSBH(u"W1");
    second->SetYZPZXH(u"Y2");
    items->Add(second.Get());
    // The stranger comes from this same list but is not added, so it has to be unknown to IndexOf
    // and Remove.
    items->NewItem(&stranger);

    EXPECT_EQ(items->IndexOfWYSBH(u"W1"), 1) << "letter case counts";
    EXPECT_EQ(items->IndexOfYZPZXH(u"Y2"), 1);
    EXPECT_EQ(items->IndexOfYZPZXH(u"Y3"), -1);
    EXPECT_EQ(items->IndexOf(second.Get()), 1);
    EXPECT_EQ(items->IndexOf(stranger.Get()), -1);
    // Remembered here because the earlier additions may already have set the flag. Removing an
    // unknown item must leave it as it was.
    const bool modified = items->GetInstance()->Modified;
    EXPECT_EQ(items->Remove(stranger.Get()), -1);
    EXPECT_EQ(items->GetInstance()->Modified, modified);
    // Indexes just below and just past the valid range give an empty pointer and raise nothing, so
    // callers have to test the result.
    items->GetItem(-1, &none);
    EXPECT_FALSE(none);
    items->GetItem(items->Count(), &none);
    EXPECT_FALSE(none);
    // Remove returns the index the item had, and a real removal marks the list as modified.
    EXPECT_EQ(items->Remove(first.Get()), 0);
    EXPECT_TRUE(items->GetInstance()->Modified);

    // The batch hands out its own levy list, never a copy.
    com::ComPtr<ITaxPayG3ZSPMItems> a, b;
    // Both pointers must lead to one list: the levy added through a is found through b.
    second->GetZSPMs(&a);
    second->GetZSPMs(&b);
    com::ComPtr<ITaxPayG3ZSPMItem> levy;
    a->AddNew(&levy);
    // -1 is also what a failed search returns. As a key it is an ordinary value: the search for it
    // gives position 0, and the search for 0 gives -1.
    levy->SetYZPZMXXH(-1);
    EXPECT_EQ(b->Count(), 1);
    EXPECT_EQ(b->IndexOfYZPZMXXH(-1), 0);
    EXPECT_EQ(b->IndexOfYZPZMXXH(0), -1);

    com::ComPtr<ITaxPayG3XYItems> agreements;
    Manager().CreateXYItems(&agreements);
    // Starts with a value so the test sees that a search without a match clears the output.
    WideString account = u"x";
    agreements->GetJKZHByJKZHMC(u"某企业", account);
    EXPECT_EQ(account, u"");
    // Both agreements carry the same JKZHMC, which makes the search below ambiguous. The one added
    // first must win, giving 111.
    for (const char16_t* jkzh : {u"111", u"222"}) {
        com::ComPtr<ITaxPayG3XYItem> agreement;
        agreements->AddNew(&agreement);
        agreement->SetJKZHMC(u"某企业");
        agreement->SetJKZH(jkzh);
        agreement->SetSFXYH(jkzh);
    }
    agreements->GetJKZHByJKZHMC(u"某企业", account);
    EXPECT_EQ(account, u"111");
    EXPECT_EQ(agreements->IndexOfJKZH(u"222"), 1);
    EXPECT_EQ(agreements->IndexOfSFXYH(u"333"), -1);
}

TEST_F(ItemsTest, StatusTextsValidityAndTheConditionsReset) {
    auto items = Batches();
    com::ComPtr<ITaxPayG3PCItem> batch;
    items->AddNew(&batch);
    // The batch's own status is 1, yet the loop asks for other codes too. GetJKZTMC has to go by
    // its argument, not by this field.
    batch->SetJKZT(1);
    struct TextCase {
        int32_t jkzt;
        const char16_t* text;
    };
    // Codes 0 to 6 have a text. The neighbours 7 and -1 must clear the output, which starts as
    // "x".
    for (const auto& c : {TextCase{0, u"未缴款"}, TextCase{1, u"缴款成功"}, TextCase{2, u"缴款失败"},
                          TextCase{3, u"无需缴款"}, TextCase{4, u"缴款已冻结"}, TextCase{5, u"已缴款未反馈"},
                          TextCase{6, u"状态不明"}, TextCase{7, u""}, TextCase{-1, u""}}) {
        WideString text = u"x";
        batch->GetJKZTMC(c.jkzt, text);
        EXPECT_EQ(text, c.text) << c.jkzt;
    }

    com::ComPtr<ITaxPayG3XYItems> agreements;
    Manager().CreateXYItems(&agreements);
    com::ComPtr<ITaxPayG3XYItem> agreement;
    agreements->AddNew(&agreement);
    struct ValidCase {
        const char16_t* state;
        bool valid;
    };
    // Only the exact text "02" is valid: blanks are not trimmed, and "2" is not read as the same
    // number. One agreement serves all cases, so GetSFYX has to follow each new state.
    for (const auto& c : {ValidCase{u"02", true}, ValidCase{u" 02", false}, ValidCase{u"2", false},
                          ValidCase{u"03", false}, ValidCase{u"", false}}) {
        agreement->SetSFXYZTDM(c.state);
        EXPECT_EQ(agreement->GetSFYX(), c.valid) << rtl::U8(c.state);
    }

    com::ComPtr<ITaxPayG3PCQueryCondition> cond;
    Manager().CreatePCQueryCondition(&cond);
    // A new condition is not the same as a reset one: JKZT and RQ_Q start at 0, and only Reset
    // gives -1 and MinDateTime. Because 0 is itself a status with a text, code that wants the
    // reset values must call Reset.
    EXPECT_EQ(cond->GetJKZT(), 0);
    EXPECT_EQ(cond->GetRQ_Q(), 0);
    cond->SetSDYF_Q(u"2024-01");
    cond->SetSDYF_Z(u"2024-12");
    cond->SetJKZT(5);
    cond->Reset();
    EXPECT_EQ(cond->GetJKZT(), -1);
    EXPECT_EQ(cond->GetRQ_Q(), rtl::MinDateTime);
    EXPECT_EQ(cond->GetRQ_Z(), rtl::MinDateTime);
    EXPECT_EQ(cond->GetSDYF_Q(), u"");
    EXPECT_EQ(cond->GetSDYF_Z(), u"");
}

// The batch holds only the agreement's number and GetSFXY looks the agreement up from it. The
// first search comes back empty, and setting the number afterwards must still lead to a hit, so
// the empty result may not stick.
TEST_F(ItemsTest, ABatchFindsItsStoredAgreement) {
    StoreAgreement();
    auto items = Batches();
    com::ComPtr<ITaxPayG3PCItem> batch;
    items->AddNew(&batch);
    com::ComPtr<ITaxPayG3XYItem> agreement;
    batch->GetSFXY(&agreement);
    EXPECT_FALSE(agreement) << "no stored agreement has an empty number";
    batch->SetSFXYH(rtl::W(kSfxyh));
    batch->GetSFXY(&agreement);
    // ASSERT ends the test here if nothing was found, since the next line goes through the
    // pointer.
    ASSERT_TRUE(agreement);
    EXPECT_EQ(agreement->GetJKZH(), rtl::W(kAccount));
    WideString text;
    // A dotted name goes through the interface property SFXY to the agreement and reads JKZH
    // there.
    batch->GetPropertyTextByName(u"SFXY.JKZH", text);
    EXPECT_EQ(text, rtl::W(kAccount));
}
