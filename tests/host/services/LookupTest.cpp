// What the investors, their assessed information, the code dictionary and the agent
// answer, reached as the plug-ins reach them: through the frame's getters.
#include <string>

#include "ServicesFixture.h"
#include "f_CAManagerIntf.h"
#include "f_CodeDictIntf.h"
#include "f_GlobalAccessIntf.h"
#include "f_QOR_SCJY_HDXXMgrIntf.h"
#include "f_TaxNsrIntf.h"
#include "rtl/DateUtils.h"

namespace {

const char* const kZhangNsrdah = "37010219800101123401"; // the seed ledger's first investor

// Derives the other numbers from the NSRID, so records with different ids never share one: "2001"
// gives ID2001, DAH2001 and DJXH2001. The ID text is used twice, as the fourth and as the last
// value.
host::TTaxpayerRecord Taxpayer(const std::string& nsrid, const std::string& xm) {
    return {nsrid, xm, "201", "ID" + nsrid, "DAH" + nsrid, "DJXH" + nsrid, "156", "ID" + nsrid};
}

} // namespace

// The host finds a person by its own number, 1001, while the bureau's ledger is searched by
// nsrdah. Both lookups have to end at the same person, field by field, or requests built from host
// data would miss in the ledger.
TEST_F(ServicesTest, TheSeedInvestorsAreTheBureausPeopleUnderHostNumbers) {
    auto& s = Install();
    com::ComPtr<ITaxNsrManager> manager;
    GetTaxNsrManager(manager);
    // The getter has to give the installed object itself and not a copy. The cast picks the
    // interface part of the object, so that the two addresses can be compared.
    ASSERT_EQ(manager.Get(), static_cast<ITaxNsrManager*>(&s.TaxNsr()));

    com::ComPtr<ITaxNsrItem> zhang;
    manager->FindNsrItem(u"1001", zhang.ClearAndGetAddressOf());
    ASSERT_TRUE(zhang);
    const bureau::TInvestor* seed = s.Bureau().Ledger().FindInvestor(kZhangNsrdah);
    ASSERT_NE(seed, nullptr);
    EXPECT_EQ(rtl::U8(zhang->GetNSRDAH()), seed->nsrdah);
    EXPECT_EQ(rtl::U8(zhang->GetDJXH()), seed->djxh);
    EXPECT_EQ(rtl::U8(zhang->GetXM()), "张三");
    EXPECT_EQ(rtl::U8(zhang->GetZJLXDM()), seed->zjlxdm);
    EXPECT_EQ(rtl::U8(zhang->GetZJHM()), seed->zjhm);
    EXPECT_EQ(rtl::U8(zhang->GetGJDQDM()), seed->gjdqdm);
    EXPECT_EQ(zhang->GetNSRID(), u"1001");
    EXPECT_EQ(zhang->GetNSRSBH(), zhang->GetZJHM());

    com::ComPtr<ITaxNsrItem> none;
    manager->FindNsrItem(u"9999", none.ClearAndGetAddressOf());
    EXPECT_FALSE(none);
}

TEST(TaxNsrItemTest, EveryGetterGivesItsOwnField) {
    // Distinct texts of different lengths, an empty one between others, and a name beyond ASCII.
    const host::TTaxpayerRecord record{
        "N100001", "欧阳 娜娜",         "", "37010219800101123X", "37010219800101123401", "10113701000012345",
        "156",     "91370102MA3C0X1Y2Z"};
    host::THostTaxNsrItem item(record);
    struct Case {
        WideString (ITaxNsrItem::*get)();
        const std::string& want;
    } cases[] = {{&ITaxNsrItem::GetNSRID, record.NSRID},   {&ITaxNsrItem::GetXM, record.XM},
                 {&ITaxNsrItem::GetZJLXDM, record.ZJLXDM}, {&ITaxNsrItem::GetZJHM, record.ZJHM},
                 {&ITaxNsrItem::GetNSRDAH, record.NSRDAH}, {&ITaxNsrItem::GetDJXH, record.DJXH},
                 {&ITaxNsrItem::GetGJDQDM, record.GJDQDM}, {&ITaxNsrItem::GetNSRSBH, record.NSRSBH}};
    ITaxNsrItem& asked = item;
    for (const auto& c : cases)
        EXPECT_EQ(rtl::U8((asked.*c.get)()), c.want);
    EXPECT_EQ(item.GetXM(), u"欧阳 娜娜");
}

// The match is on the exact text, so "1001 " with a trailing space is not found and gives -1. Two
// seed investors make 0 and 1 the valid positions; -1 and 2 lie just outside on either side.
TEST_F(ServicesTest, InvestorListFindsByNsridAndRefusesPositionsOutside) {
    auto& s = Install();
    com::ComPtr<ITaxNsrItems> items;
    s.TaxNsr().GetNsrItems(items.ClearAndGetAddressOf());
    ASSERT_TRUE(items);
    EXPECT_EQ(items->IndexOfNSRID(u"1001"), 0);
    EXPECT_EQ(items->IndexOfNSRID(u"1002"), 1);
    for (const char16_t* absent : {u"", u"9999", u"1001 "})
        EXPECT_EQ(items->IndexOfNSRID(absent), -1) << rtl::U8(absent);

    struct Case {
        int32_t index;
        const char* xm; // nullptr: no item
    } cases[] = {{0, "张三"}, {1, "李四"}, {-1, nullptr}, {2, nullptr}};
    for (const auto& c : cases) {
        // The pointer starts out holding an item, so for a position outside the list it has to end
        // up empty rather than keep what it had.
        com::ComPtr<ITaxNsrItem> item(new host::THostTaxNsrItem(Taxpayer("stale", "x")));
        items->GetItem(c.index, item.ClearAndGetAddressOf());
        if (!c.xm) {
            EXPECT_FALSE(item) << c.index;
        } else {
            ASSERT_TRUE(item) << c.index;
            EXPECT_EQ(rtl::U8(item->GetXM()), c.xm);
        }
    }
}

// A list is a snapshot: adding, replacing or removing an investor shows in the list fetched next,
// while a plug-in that is still walking an earlier one sees no positions shift.
TEST_F(ServicesTest, ChangesReachTheNextListButNotOneHandedOut) {
    auto& s = Install();
    com::ComPtr<ITaxNsrItems> before;
    s.TaxNsr().GetNsrItems(before.ClearAndGetAddressOf());

    s.TaxNsr().Add(Taxpayer("2001", "王五"));
    s.TaxNsr().Add(Taxpayer("1001", "张三丰")); // same NSRID: replaced in its place
    EXPECT_TRUE(s.TaxNsr().Remove("1002"));
    EXPECT_FALSE(s.TaxNsr().Remove("1002"));

    com::ComPtr<ITaxNsrItems> after;
    s.TaxNsr().GetNsrItems(after.ClearAndGetAddressOf());
    // The replaced 1001 keeps position 0. Since 1002 is removed, the added 2001 moves up from
    // position 2 to 1.
    EXPECT_EQ(after->IndexOfNSRID(u"1001"), 0);
    EXPECT_EQ(after->IndexOfNSRID(u"2001"), 1);
    EXPECT_EQ(after->IndexOfNSRID(u"1002"), -1);
    com::ComPtr<ITaxNsrItem> first;
    after->GetItem(0, first.ClearAndGetAddressOf());
    EXPECT_EQ(rtl::U8(first->GetXM()), "张三丰");

    EXPECT_EQ(before->IndexOfNSRID(u"1002"), 1);
    EXPECT_EQ(before->IndexOfNSRID(u"2001"), -1);
    com::ComPtr<ITaxNsrItems> again;
    s.TaxNsr().GetNsrItems(again.ClearAndGetAddressOf());
    EXPECT_EQ(again.Get(), after.Get()) << "no change, no new list";
}

// A record is found only if its period contains the whole period asked for, with both end days
// included. The span 2023-10-01 to 2024-03-31 touches both records of 1001, but one starts too
// late and the other ends too early, so nothing is found.
TEST_F(ServicesTest, AssessedInformationCoversThePeriodsOfItsRecord) {
    auto& s = Install();
    // Removes the seed's records, so that only the three added below can match.
    s.HDXX().Clear();
    // The leading number is the agent the record belongs to. An empty start or end date leaves
    // that side of the period open.
    s.HDXX().Add({1, "1001", "2024-01-01", "2024-12-31", "张三", "201", "370102198001011234"});
    s.HDXX().Add({1, "1001", "", "2023-12-31", "张三（旧）", "201", "370102198001011234"});
    s.HDXX().Add({2, "1002", "", "", "李四", "208", "E1234567"});

    com::ComPtr<ISCJYHDXXManager> manager;
    GetHDXXManager(manager);
    ASSERT_EQ(manager.Get(), static_cast<ISCJYHDXXManager*>(&s.HDXX()));
    struct Case {
        const char16_t *q, *z;
        int32_t agent;
        const char16_t* nsrid;
        const char* xm; // nullptr: no record
    } cases[] = {
        {u"2024-01-01", u"2024-03-31", 1, u"1001", "张三"},
        {u"2024-01-01", u"2024-12-31", 1, u"1001", "张三"},
        {u"2023-10-01", u"2023-12-31", 1, u"1001", "张三（旧）"},
        {u"2023-10-01", u"2024-03-31", 1, u"1001", nullptr}, // neither covers all of it
        {u"2025-01-01", u"2025-03-31", 1, u"1001", nullptr},
        {u"2024-01-01", u"2024-03-31", 2, u"1001", nullptr}, // another agent's
        {u"2024-01-01", u"2024-03-31", 2, u"1002", "李四"},  // open bounds
        {u"", u"", 2, u"1002", "李四"},
        {u"2024-01-01", u"2024-03-31", 1, u"9999", nullptr},
    };
    for (const auto& c : cases) {
        std::string what = rtl::U8(c.q) + ".." + rtl::U8(c.z) + " " + rtl::U8(c.nsrid);
        com::ComPtr<ISCJYHDXXItems> items;
        // Loading returns 0 and a list even when no record fits; the absence shows only in
        // FindByNSRID, which leaves the item empty.
        ASSERT_EQ(manager->LoadHDXXItems(c.q, c.z, c.agent, 0, items.ClearAndGetAddressOf()), 0) << what;
        ASSERT_TRUE(items) << what;
        com::ComPtr<ISCJYHDXXItem> item;
        items->FindByNSRID(c.nsrid, item.ClearAndGetAddressOf());
        if (!c.xm) {
            EXPECT_FALSE(item) << what;
            continue;
        }
        ASSERT_TRUE(item) << what;
        com::ComPtr<IHDXXTZZItem> tzz;
        item->GetTZZItem(tzz.ClearAndGetAddressOf());
        ASSERT_TRUE(tzz) << what;
        EXPECT_EQ(rtl::U8(tzz->GetXM()), c.xm) << what;
    }
}

// Asks for the same investor in two different periods and expects the same object, not merely
// equal values.
TEST_F(ServicesTest, InvestorRecordIsOneSharedBusinessObject) {
    auto& s = Install();
    // Does one load per call and returns an empty pointer when the investor has no record. The
    // number of calls matters, because LoadCount is checked further down.
    auto tzzOf = [&](const char16_t* q, const char16_t* z) {
        com::ComPtr<ISCJYHDXXItems> items;
        s.HDXX().LoadHDXXItems(q, z, 1, 0, items.ClearAndGetAddressOf());
        com::ComPtr<ISCJYHDXXItem> item;
        items->FindByNSRID(u"1002", item.ClearAndGetAddressOf());
        com::ComPtr<IHDXXTZZItem> tzz;
        if (item) item->GetTZZItem(tzz.ClearAndGetAddressOf());
        return tzz;
    };
    auto a = tzzOf(u"2024-01-01", u"2024-03-31");
    auto b = tzzOf(u"2023-01-01", u"2023-12-31");
    ASSERT_TRUE(a);
    EXPECT_EQ(a.Get(), b.Get()) << "ten thousand items of one investor share one record";
    EXPECT_EQ(rtl::U8(a->GetXM()), "李四");
    EXPECT_EQ(rtl::U8(a->GetZJLXDM()), "201");
    EXPECT_EQ(rtl::U8(a->GetZJHM()), "370103198505052345");

    com::ComPtr<IBusinessObject> object = a.As<IBusinessObject>();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetPropertyCount(), 0);
    // One load for a and one for b. This has to be checked before the next tzzOf call, which loads
    // again.
    EXPECT_EQ(s.HDXX().LoadCount(), 2);

    // Removal affects later loads only. The pointer a still holds its record, so the name stays
    // readable after the manager has let go of it.
    EXPECT_TRUE(s.HDXX().Remove("1002"));
    EXPECT_FALSE(tzzOf(u"2024-01-01", u"2024-03-31")) << "an investor without a record";
    EXPECT_EQ(rtl::U8(a->GetXM()), "李四") << "a record handed out stays whole";
}

TEST_F(ServicesTest, RemovingAnInvestorKeepsTheOthersRecordsInTheirOrder) {
    auto& s = Install();
    s.HDXX().Clear();
    // 1001's records both cover 2024: the first added answers.
    s.HDXX().Add({1, "1001", "2024-01-01", "2024-12-31", "张三", "201", "1"});
    s.HDXX().Add({1, "1002", "", "", "李四", "201", "2"});
    s.HDXX().Add({1, "1001", "", "", "张三（旧）", "201", "1"});
    s.HDXX().Add({1, "1003", "", "", "王五", "201", "3"});
    EXPECT_TRUE(s.HDXX().Remove("1002"));
    s.HDXX().Add({1, "1002", "", "2022-12-31", "李四（新）", "201", "2"});

    struct Case {
        const char16_t *q, *z, *nsrid;
        const char* xm; // nullptr: no record
    } cases[] = {
        {u"2024-01-01", u"2024-03-31", u"1001", "张三"},
        {u"2023-01-01", u"2023-03-31", u"1001", "张三（旧）"},
        {u"2024-01-01", u"2024-03-31", u"1003", "王五"},
        {u"2024-01-01", u"2024-03-31", u"1002", nullptr},
        {u"2022-01-01", u"2022-03-31", u"1002", "李四（新）"},
    };
    for (const auto& c : cases) {
        std::string what = rtl::U8(c.q) + " " + rtl::U8(c.nsrid);
        com::ComPtr<ISCJYHDXXItems> items;
        s.HDXX().LoadHDXXItems(c.q, c.z, 1, 0, items.ClearAndGetAddressOf());
        com::ComPtr<ISCJYHDXXItem> item;
        items->FindByNSRID(c.nsrid, item.ClearAndGetAddressOf());
        com::ComPtr<IHDXXTZZItem> tzz;
        if (item) item->GetTZZItem(tzz.ClearAndGetAddressOf());
        if (!c.xm) {
            EXPECT_FALSE(tzz) << what;
            continue;
        }
        ASSERT_TRUE(tzz) << what;
        EXPECT_EQ(rtl::U8(tzz->GetXM()), c.xm) << what;
    }
    EXPECT_FALSE(s.HDXX().Remove("1002 "));
}

// With the clock at 2025-03-14 the period runs from 2025-01-01 to 2025-12-31, the whole year and
// not just the part that has passed.
TEST_F(ServicesTest, CurrentPeriodIsTheCalendarYearUnlessSet) {
    auto& s = Install();
    rtl::SetClock([] { return rtl::EncodeDate(2025, 3, 14); });
    WideString q, z;
    s.HDXX().GetSKSSQ(1, q, z);
    rtl::SetClock(nullptr);
    EXPECT_EQ(q, u"2025-01-01");
    EXPECT_EQ(z, u"2025-12-31");
    // The clock is back to normal by now, so the 2024 dates can come only from the period set
    // here, which need not be a full year.
    s.HDXX().SetCurrentPeriod("2024-01-01", "2024-06-30");
    s.HDXX().GetSKSSQ(1, q, z);
    EXPECT_EQ(q, u"2024-01-01");
    EXPECT_EQ(z, u"2024-06-30");
}

// GetMCByDM takes only a code, so a name passed to it gives an empty text. LookupDM takes a code
// or a name and returns the code, but the name must be complete: 身份证 alone does not find 居民身份证.
// Unknown values give an empty text in both directions.
TEST_F(ServicesTest, IdentityDocumentTypesByCodeAndByName) {
    Install();
    com::ComPtr<IZZLXCodeDict> dict;
    GetZZLXCodeDict(dict);
    ASSERT_TRUE(dict);
    struct Case {
        const char* code;
        const char* name;
    } names[] = {{"201", "居民身份证"}, {"208", "外国护照"}, {"299", "其他个人证件"}, {"999", ""}, {"", ""},
                 {"居民身份证", ""}};
    for (const auto& c : names)
        EXPECT_EQ(rtl::U8(dict->GetMCByDM(rtl::W(c.code))), c.name) << c.code;
    struct Lookup {
        const char* value;
        const char* code;
    } lookups[] = {{"201", "201"}, {"居民身份证", "201"}, {"外国护照", "208"}, {"身份证", ""}, {"", ""}};
    for (const auto& c : lookups)
        EXPECT_EQ(rtl::U8(dict->LookupDM(rtl::W(c.value))), c.code) << c.value;
}

TEST_F(ServicesTest, AgentAndCertificateServiceThroughGlobalAccess) {
    auto& s = Install();
    com::ComPtr<IKjywrInfo> agent;
    GetKjywrInfo(agent);
    ASSERT_TRUE(agent);
    const bureau::TWithholdingAgent& seed = s.Bureau().Ledger().agents.front();
    EXPECT_EQ(agent->GetKJYWRID(), 1);
    EXPECT_EQ(rtl::U8(agent->GetDJXH()), seed.djxh);
    EXPECT_EQ(rtl::U8(agent->GetNSRSBH()), seed.nsrsbh);
    EXPECT_EQ(rtl::U8(agent->GetNSRMC()), seed.nsrmc);
    EXPECT_EQ(rtl::U8(agent->GetSWJGDM()), seed.swjgDm);
    EXPECT_EQ(rtl::U8(agent->GetSWJGMC()), seed.swjgMc);

    // The agent fetched earlier is the live object, so it shows the new values without being
    // fetched again. This differs from the investor list, which stays as it was when handed out.
    s.Agent().Set({7, "D7", "N7", "某某企业", "S7", "某某税务局", ""});
    EXPECT_EQ(agent->GetKJYWRID(), 7);
    EXPECT_EQ(agent->GetNSRMC(), u"某某企业");

    com::ComPtr<ICAManager> ca;
    GetCAManager(ca);
    ASSERT_TRUE(ca);
    EXPECT_EQ(ca->SetState(1), 0);
    // The service keeps the states it was given. Comparing the whole list shows that the single
    // call was recorded once and that nothing was recorded before it.
    EXPECT_EQ(s.Certificates().States(), std::vector<int32_t>{1});
}

// Covers the remaining getters, then sends a real query, which shows that the installed services
// share one set of books and are not merely present.
TEST_F(ServicesTest, GlobalAccessHandsOutTheDatabaseAndTheBureausRequestServices) {
    auto& s = Install();
    com::ComPtr<IDBMechanism> db;
    GetDBMechanism(db);
    EXPECT_EQ(db.Get(), static_cast<IDBMechanism*>(&s.Database()));
    com::ComPtr<INetManager> file;
    GetFileNetManager(file);
    EXPECT_EQ(file.Get(), static_cast<INetManager*>(&s.FileNet()));

    // The host's investor and the bureau agree: arrears asked with the host's file number.
    com::ComPtr<ITaxNsrItem> zhang;
    s.TaxNsr().FindNsrItem(u"1001", zhang.ClearAndGetAddressOf());
    com::ComPtr<INetManager> net;
    GetNetManager(net);
    ASSERT_EQ(net.Get(), static_cast<INetManager*>(&s.Net()));
    com::ComPtr<INetRequest> request;
    net->NewRequest(u"J099", request.ClearAndGetAddressOf());
    // The file number comes from the host's investor and not from a constant. If host and bureau
    // disagreed on it, the arrears of 1234.5 would not be in the answer.
    request->SetRequestText(u"{\"nsrdah\":\"" + zhang->GetNSRDAH() +
                            u"\",\"sbxhs\":[\"10013701000000500001\"]}");
    ASSERT_EQ(net->Send(request.Get()), 0);
    WideString answer;
    request->GetResponseText(answer);
    EXPECT_NE(rtl::U8(answer).find("\"ybtye\":1234.5"), std::string::npos) << rtl::U8(answer);
}

// Books given in the options take the place of the seed and are not merged with it: the agent is
// number 3, one taxpayer is left, and the seed's 1001 is no longer known.
TEST_F(ServicesTest, OwnBooksReplaceTheSeed) {
    host::THostServiceOptions options;
    host::THostBooks books;
    books.agent = {3, "D3", "N3", "三号企业", "S3", "三号税务局", ""};
    books.taxpayers = {Taxpayer("7", "赵六")};
    options.books = books;
    auto& s = Install(options);
    EXPECT_EQ(s.Agent().GetKJYWRID(), 3);
    EXPECT_EQ(s.TaxNsr().Count(), 1);
    com::ComPtr<ITaxNsrItem> item;
    s.TaxNsr().FindNsrItem(u"1001", item.ClearAndGetAddressOf());
    EXPECT_FALSE(item);
    com::ComPtr<ISCJYHDXXItems> records;
    s.HDXX().LoadHDXXItems(u"", u"", 3, 0, records.ClearAndGetAddressOf());
    com::ComPtr<ISCJYHDXXItem> record;
    records->FindByNSRID(u"7", record.ClearAndGetAddressOf());
    EXPECT_FALSE(record) << "no assessed record unless the books give one";
}

// The order is OpenBatch, Enqueue for each request, GetFinished until more turns false, then
// CloseBatch. One payment is wrong and one is right, and the refusal of the first must not stop
// the second.
TEST_F(ServicesTest, AgreementPaymentsInABatchAreTakenOrRefusedOneByOne) {
    auto& s = Install();
    // The seed's 张三 owes 1234.50 on one declaration at the office of his agreement A...1.
    auto body = [](const std::string& yblsh, const std::string& sjje) {
        return rtl::W(R"({"yblsh":")" + yblsh +
                      R"(","requestId":"R","nsrdah":"37010219800101123401","jyqdDm":"13",)"
                      R"("sfxyInfoDTO":{"djxh":"10213701000000100001","sfxyh":"3701020000000001"},)"
                      R"("kpSkDTOs":[{"sbxh":"10013701000000500001","ybtskxh":"20013701000000500001",)"
                      R"("sjje":)" +
                      sjje + R"(,"znj":0.00,"skssswjgDm":"13701020000","version":"1"}]})");
    };
    INetManager& net = s.Net();
    int32_t batch = net.OpenBatch();
    // SHORT offers 1000.00 against a debt of 1234.50 and is refused; FULL matches it exactly. The
    // id serves as both yblsh and request id, so each result can be traced to its payment.
    for (auto [id, sjje] : {std::pair{"SHORT", "1000.00"}, std::pair{"FULL", "1234.50"}}) {
        com::ComPtr<INetRequest> request;
        net.NewRequest(u"J100", request.ClearAndGetAddressOf());
        request->SetRequestText(body(id, sjje));
        request->SetRequestId(rtl::W(id));
        ASSERT_EQ(net.Enqueue(batch, request.Get()), 0);
    }
    std::vector<std::string> seen;
    bool more = true;
    while (more) {
        com::ComPtr<INetRequest> done;
        // The return value belongs to the request handed back, not to the batch, and is nonzero
        // for a refusal. The last finished request already sets more to false, so the loop never
        // asks for one too many.
        int32_t failed = net.GetFinished(batch, done.ClearAndGetAddressOf(), more);
        ASSERT_TRUE(done);
        WideString id, answer;
        done->GetRequestId(id);
        done->GetResponseText(answer);
        seen.push_back(rtl::U8(id) + (failed ? " refused " : " taken ") + rtl::U8(answer));
    }
    net.CloseBatch(batch);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(
        seen[0],
        "SHORT refused "
        R"({"errorCode":"","errorMessage":"缴款金额与欠税金额不一致，请重新获取欠税信息","type":"FAIL"})");
    EXPECT_EQ(seen[1], "FULL taken "
                       R"({"data":{"yblsh":"FULL"},"errorCode":"","errorMessage":"","type":"SUCCESS"})");
    // Both payments reached the bureau, so the short one was refused there and not held back by
    // the host.
    EXPECT_EQ(s.Bureau().Received("J100").size(), 2u);
}
