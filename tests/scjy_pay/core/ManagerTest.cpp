// The payment manager of the real plug-in: registration and creation by the host factory,
// the getter, the status texts, the check before a payment, and save and delete on the
// payment table with the database failing or the host service raising.
#include <gtest/gtest.h>

#include <algorithm>

#include "ScjyFixture.h"

namespace {

// Drives the manager through its interface against a live host and database, then checks results
// from outside: with SQL on the payment table, in the host's error log, and in the error object.
// That object is shared by the calls, so a test that cares about it plants an old error first or
// reads it straight after the call. The fixture starts the plug-in for each test, and the helpers
// below build a payment item and its agreements. Failure cases are tables of calls run in a loop,
// with the case name printed on a mismatch.
constexpr char16_t kManagerId[] = u"{CBEED2B9-B0FB-4C57-9B38-74DB4493E08E}";
constexpr char kDatabaseFail[] = "执行数据库操作失败，请联系主管税务机关。";

// A prefix longer than s gives false, because compare then sees only the shorter text. The log and
// error checks use it where the text after the prefix is not fixed.
bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

class ScjyManager : public ScjyTest {
protected:
    // Every item made here has the same payer, period and declaration fields, so two of them saved
    // unchanged land on one row. A test that wants a second row must change such a field first, as
    // the save test does with SBLX. The payer's name is not set.
    com::ComPtr<ISCJYTaxPayItem> NewItem(int jkzt = 0, int jklx = 0) {
        com::ComPtr<ISCJYTaxPayItem> item;
        Manager().CreateTaxPayItem(&item);
        item->SetNSRID(u"1001");
        item->SetSKSSQQ(u"2024-01-01");
        item->SetSKSSQZ(u"2024-03-31");
        item->SetBBLB(1);
        item->SetSBLX(1);
        item->SetSBXH(u"S1");
        item->SetJKZT(jkzt);
        item->SetJKLX(jklx);
        return item;
    }
    // The agreement goes into the list the item hands out, not into a copy set back afterwards.
    // CheckCanPayTax sees it only because that list belongs to the item.
    void AddAgreement(ISCJYTaxPayItem* item, const char16_t* uuid) {
        com::ComPtr<ISCJYSFXYItems> agreements;
        item->GetSCJYSFXYItems(&agreements);
        com::ComPtr<ISCJYSFXYItem> agreement;
        agreements->AddNew(&agreement);
        agreement->SetSFXYDJUUID(uuid);
    }
    // Plants code 7 so that an expected code of 0 proves the call cleared the error. Without it, a
    // call that never touches the error object would pass too.
    void SetErrorFirst() {
        com::ComPtr<IErrorInfo> info;
        Manager().GetErrorInfo(&info);
        info->SetError(7, u"earlier");
    }
    std::vector<std::string> Errors() { return Host().Debugger().Messages("ErrorW"); }
};

TEST_F(ScjyManager, RegisteredByTheStartProcedureAndGoneAfterTheStop) {
    // The factory made the plug-in's own class through its virtual constructor.
    EXPECT_STREQ(Manager().GetInstance()->ClassName(), "TSCJYTaxPayManager");
    auto& plugin = *Host().Plugins()[0];
    WideString msg;
    EXPECT_NE(plugin.GetServiceClass(kManagerId, msg), 0);
    // Takes the class out of the registry. The same lookup that just gave a nonzero answer must
    // now give 0 and put the identifier into the message.
    plugin.ServicesFinal();
    EXPECT_EQ(plugin.GetServiceClass(kManagerId, msg), 0);
    EXPECT_EQ(rtl::U8(msg), rtl::U8(kManagerId) + "服务不存在或尚未注册！");
}

TEST_F(ScjyManager, TheGetterFindsTheFactorySingleton) {
    com::ComPtr<ISCJYTaxPayManager> got;
    GetSCJYTaxPayManager(got);
    EXPECT_EQ(got.Get(), &Manager());
    // The second call passes a pointer that is already filled, so the getter must cope with that
    // and still give the same object.
    GetSCJYTaxPayManager(got);
    EXPECT_EQ(got.Get(), &Manager());

    // A host without the plug-in refuses the class: the getter logs and answers nil.
    got = nullptr;
    // The reference is dropped before the stop because the object belongs to the plug-in. It also
    // means got is empty when the getter runs on the bare host.
    Stop();
    host::THost bare;
    GetSCJYTaxPayManager(got);
    EXPECT_FALSE(got);
    // The message is searched for among the errors rather than compared with the whole log, so
    // other entries do not matter.
    auto errors = bare.Debugger().Messages("ErrorW");
    EXPECT_NE(std::find(errors.begin(), errors.end(), "[SCJYTaxPayManager]创建生产经营网上缴款接口失败！"),
              errors.end());
    bare.UnloadAll();
    FrameFinalize();
}

TEST_F(ScjyManager, ErrorInformationIsOneObjectAndNewObjectsStartEmpty) {
    com::ComPtr<IErrorInfo> a, b;
    Manager().GetErrorInfo(&a);
    Manager().GetErrorInfo(&b);
    // Two null pointers would compare equal, so this must hold before the identity check means
    // anything.
    ASSERT_TRUE(a);
    EXPECT_EQ(a.Get(), b.Get());

    com::ComPtr<ISCJYTaxPayCondition> condition;
    Manager().CreateCondition(&condition);
    EXPECT_EQ(condition->GetBBLB(), 0);
    EXPECT_TRUE(condition->GetJKLXList().empty());
    EXPECT_EQ(condition->GetSKSSQQ(), u"");
    EXPECT_FALSE(condition->GetIncludeSettled());
    condition->SetJKLXList({0, 1});
    EXPECT_EQ(condition->GetJKLXList(), (std::vector<int32_t>{0, 1}));

    com::ComPtr<ISCJYTaxPayItems> items;
    Manager().CreateTaxPayItems(&items);
    EXPECT_EQ(items->Count(), 0);
}

TEST_F(ScjyManager, StatusTexts) {
    // The position in the array is the status code: code 5 must give the sixth text.
    const char* texts[] = {"待缴款",     "缴款成功",   "缴款失败",    "无需缴款",
                           "缴款已冻结", "缴款待反馈", "缴款状态不明"};
    for (int32_t code = 0; code < 7; ++code)
        EXPECT_EQ(rtl::U8(Manager().GetJKZTMC(code)), texts[code]) << code;
    // -1 and 7 lie just outside the known range of 0 to 6. An unknown code gives an empty text,
    // not an error.
    for (int32_t code : {-1, 7, 100})
        EXPECT_EQ(Manager().GetJKZTMC(code), u"") << code;
}

TEST_F(ScjyManager, CheckCanPayTax) {
    // agreements are the identifiers put into the item's list, and chosen is the one the item
    // points to. The two are set independently, so a choice can name an agreement that is not in
    // the list. result is the return value, while code and text are read from the error object.
    struct Case {
        const char* what;
        int jkzt, jklx;
        std::vector<const char16_t*> agreements;
        const char16_t* chosen;
        int result, code;
        std::string text;
    } cases[] = {
        {"paid", 1, 1, {u"A"}, u"A", -1, 1, "张三 已经缴款成功！"},
        {"awaiting feedback", 5, 1, {u"A"}, u"A", -1, 1, "张三 缴款状态为：缴款待反馈,请先获取缴款反馈。"},
        {"undetermined", 6, 0, {}, u"", -1, 1, "张三 缴款状态为：缴款状态不明,请先获取缴款反馈。"},
        {"unpaid, no channel", 0, 0, {}, u"", 0, 0, ""},
        {"failed, card network", 2, 2, {}, u"", 0, 0, ""},
        {"unpaid, voucher", 0, 3, {}, u"", 0, 0, ""},
        {"agreement, none known", 0, 1, {}, u"A", -1, 1, "\n\r张三 没有三方协议信息！"},
        {"agreement, none chosen",
         0,
         1,
         {u"A", u"B"},
         u"",
         -1,
         1,
         "\n\r张三 请先在三方协议账户所在列选择需要缴款的三方协议！"},
        {"agreement, stale choice",
         2,
         1,
         {u"A"},
         u"C",
         -1,
         1,
         "\n\r张三 请先在三方协议账户所在列选择需要缴款的三方协议！"},
        {"agreement chosen, case differs", 0, 1, {u"A", u"b"}, u"B", 0, 0, ""},
    };
    for (const auto& c : cases) {
        // A new item for each case keeps agreements from piling up across the table.
        auto item = NewItem(c.jkzt, c.jklx);
        for (const char16_t* uuid : c.agreements)
            AddAgreement(item.Get(), uuid);
        item->SetSFXYDJUUID(c.chosen);
        SetErrorFirst();
        EXPECT_EQ(Manager().CheckCanPayTax(item.Get()), c.result) << c.what;
        EXPECT_EQ(ErrorCode(), c.code) << c.what;
        EXPECT_EQ(ErrorText(), c.text) << c.what;
    }
    // A nil item is refused with -1 but without an explanation: the planted error is cleared and
    // nothing replaces it. Callers cannot rely on the text here.
    SetErrorFirst();
    EXPECT_EQ(Manager().CheckCanPayTax(nullptr), -1);
    EXPECT_EQ(ErrorCode(), 0);
    EXPECT_EQ(ErrorText(), "");
}

TEST_F(ScjyManager, SaveWritesOneRowPerDeclarationAndDeleteRemovesIt) {
    auto item = NewItem(5, 1);
    // Both kinds of quote must come back unchanged, which fails if the text reaches the SQL
    // unescaped.
    item->SetJKFKXX(u"O'Brien 的 \"反馈\"");
    item->SetYBLSH(u"L1");
    item->SetSFXYDJUUID(u"U1");
    item->SetDYCS(2);
    item->SetYHDDZSPHM(u"D1");
    item->SetJKSJ(u"2024-04-01");
    ASSERT_EQ(Manager().SaveTaxPayItem(item.Get(), nullptr), 0);
    item->SetJKZT(1);
    // The second save has the same key, so it replaces the row: the query below finds JKZT 1, not
    // 5, and no extra row.
    ASSERT_EQ(Manager().SaveTaxPayItem(item.Get(), nullptr), 0);
    // Another declaration type of the same period is another row.
    auto other = NewItem();
    other->SetSBLX(2);
    ASSERT_EQ(Manager().SaveTaxPayItem(other.Get(), nullptr), 0);

    // Sorting by SBLX puts the first item in rows[0] and the other declaration in rows[1].
    auto rows =
        Rows("select KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH, JKLX, JKZT, JKSJ, JKFKXX, YBLSH, "
             "SFXYDJUUID, DYCS, YHDDZSPHM from QOR_SCJY_JKZB order by SBLX");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"1", "1001", "2024-01-01", "2024-03-31", "1", "1", "S1", "1", "1",
                                        "2024-04-01", "O'Brien 的 \"反馈\"", "L1", "U1", "2", "D1"}));

    // Only the row with SBLX 2 may remain, so the delete has to match on the declaration type as
    // well as the period.
    ASSERT_EQ(Manager().DeleteTaxPayItem(item.Get()), 0);
    rows = Rows("select SBLX from QOR_SCJY_JKZB");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "2");
}

TEST_F(ScjyManager, AFailedWriteStoresTheDatabaseCode) {
    auto item = NewItem();
    // Saved before the failures are armed, so there is a row that a failed replace or delete could
    // lose.
    ASSERT_EQ(Manager().SaveTaxPayItem(item.Get(), nullptr), 0);
    struct Case {
        const char* what;
        std::function<int32_t()> run;
        std::string logged;
    } cases[] = {
        {"save", [&] { return Manager().SaveTaxPayItem(item.Get(), nullptr); },
         "[TSCJYTaxPayManager.SaveTaxPayItem]保存缴款信息失败。replace into QOR_SCJY_JKZB"},
        {"delete", [&] { return Manager().DeleteTaxPayItem(item.Get()); },
         "[TSCJYTaxPayManager.DeleteTaxPayItem]删除缴款信息失败。delete from QOR_SCJY_JKZB"},
    };
    for (const auto& c : cases) {
        // Clearing the log for each case makes sure the message found below comes from this call.
        Host().Debugger().Clear();
        // The failure is armed anew for each case, and it hits the first statement run after this
        // point.
        Db().FailNthStatement(1);
        EXPECT_EQ(c.run(), -1) << c.what;
        EXPECT_EQ(ErrorCode(), 1000002) << c.what;
        EXPECT_EQ(ErrorText(), kDatabaseFail) << c.what;
        auto errors = Errors();
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](auto& e) {
            return StartsWith(e, c.logged);
        })) << c.what;
    }
    // Nothing was lost: the row is still there.
    EXPECT_EQ(Rows("select NSRID from QOR_SCJY_JKZB").size(), 1u);
}

// The host service raising inside save or delete must not reach the caller.
TEST_F(ScjyManager, SaveAndDeleteAreGuarded) {
    auto item = NewItem();
    // Taking the business information away from the host makes save and delete raise before they
    // reach the table. This gives code 1000001, where a failed statement gives 1000002.
    Host().GlobalAccess().SetKjywrInfo(nullptr);
    struct Case {
        const char* what;
        std::function<int32_t()> run;
        std::string tag;
    } cases[] = {
        {"save", [&] { return Manager().SaveTaxPayItem(item.Get(), nullptr); },
         "[TSCJYTaxPayManager.SaveTaxPayItem]"},
        {"delete", [&] { return Manager().DeleteTaxPayItem(item.Get()); },
         "[TSCJYTaxPayManager.DeleteTaxPayItem]"},
        {"save nil", [&] { return Manager().SaveTaxPayItem(nullptr, nullptr); },
         "[TSCJYTaxPayManager.SaveTaxPayItem]"},
    };
    for (const auto& c : cases) {
        // Starts at 0, the success value, so a call that throws fails the -1 check as well.
        int32_t result = 0;
        EXPECT_NO_THROW(result = c.run()) << c.what;
        EXPECT_EQ(result, -1) << c.what;
        EXPECT_EQ(ErrorCode(), 1000001) << c.what;
        EXPECT_TRUE(StartsWith(ErrorText(), c.tag)) << c.what << ": " << ErrorText();
    }
    EXPECT_TRUE(Rows("select NSRID from QOR_SCJY_JKZB").empty());
}

} // namespace
