// Error information made by the host through the factory's procedure, and the declaration list.
#include <gtest/gtest.h>

#include <memory>

#include "Host.h"
#include "HostErrorInfo.h"
#include "ObjectFixture.h"
#include "f_BusinessIntf.h"
#include "f_QOR_DeclareInfoIntf.h"

namespace {

// The least that satisfies IQOR_DeclareInfo for the list tests. Only WYSBH carries data, as the
// text IndexOf is checked against; the other getters answer constants and the setters discard what
// they are given.
class TDeclareInfo : public TBusinessObjectOf<IQOR_DeclareInfo> {
public:
    QOR_BUSINESS_CLASS(TDeclareInfo, TBusinessObjectOf<IQOR_DeclareInfo>)
    explicit TDeclareInfo(WideString wysbh = {}) : WYSBH(std::move(wysbh)) {}
    WideString WYSBH;

    WideString STDCALL GetWYSBH() override { return WYSBH; }
    WideString STDCALL GetBBLB() override { return {}; }
    WideString STDCALL GetSDYF() override { return {}; }
    int32_t STDCALL GetDeclareState() override { return 0; }
    int32_t STDCALL GetReportState() override { return 0; }
    int32_t STDCALL GetJKZT() override { return 0; }
    uint32_t STDCALL GetFlags() override { return 0; }
    void STDCALL SetJKZT(int32_t) override {}
    void STDCALL SetJKXX(const WideString&) override {}
    bool STDCALL GetActive() override { return true; }
    bool STDCALL GetIsCloud() override { return false; }
    WideString STDCALL GetSBXH() override { return {}; }
    void STDCALL SetDZSPHM(const WideString&) override {}
};

} // namespace

// Completes the QOR_BUSINESS_CLASS declaration in the class body and lists WYSBH as its field. A
// field added to the class and meant to be listed has to be named here too.
QOR_DEFINE_BUSINESS_CLASS(TDeclareInfo, QOR_FIELD(WYSBH))

TEST(ErrorInfo, MadeByTheHostThroughTheFactory) {
    FrameFinalize();
    host::THost host;
    // Declared after host, so both records are released before the host that made them is
    // destroyed.
    com::ComPtr<IErrorInfo> first, second;
    NewErrorInfo(first);
    NewErrorInfo(second);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second) << "a new record on every call";

    // Filled beforehand so that the empty result shows GetMessage overwriting the old text, not
    // leaving it alone.
    WideString text = u"x";
    EXPECT_EQ(first->GetCode(), 0);
    first->GetMessage(text);
    EXPECT_EQ(text, u"");

    first->SetError(1000001, u"[TSCJYTaxPayManager.PayTax_SFXY]失败");
    // Assign copies both the code and the message. The later Assign from nil changes nothing, so
    // the code stays 1000001.
    second->Assign(first.Get());
    EXPECT_EQ(second->GetCode(), 1000001);
    second->GetMessage(text);
    EXPECT_EQ(text, u"[TSCJYTaxPayManager.PayTax_SFXY]失败");
    second->Assign(nullptr);
    EXPECT_EQ(second->GetCode(), 1000001) << "nothing to copy from nil";

    // Clear resets code and message together. SetCode and SetMessage then fill them one at a time,
    // and setting the message leaves the code at 1.
    first->Clear();
    first->GetMessage(text);
    EXPECT_EQ(first->GetCode(), 0);
    EXPECT_EQ(text, u"");
    first->SetCode(1);
    first->SetMessage(u"拒绝");
    first->GetMessage(text);
    EXPECT_EQ(first->GetCode(), 1);
    EXPECT_EQ(text, u"拒绝");
    FrameFinalize();
}

TEST(DeclareInfos, IndexOfIsExactAndGetItemNilOutside) {
    com::ComPtr<TQOR_DeclareInfos> list(new TQOR_DeclareInfos());
    com::ComPtr<IQOR_DeclareInfo> a(new TDeclareInfo(u"abc001")), b(new TDeclareInfo(u"ABC002"));
    EXPECT_EQ(list->Add(a.Get()), 0);
    EXPECT_EQ(list->Add(b.Get()), 1);
    // The cast picks the Add of IItems, which takes a plain business object. This puts an element
    // that is not a declaration at index 2, in range but of the wrong kind for GetItem.
    static_cast<IItems*>(list.Get())->Add(com::ComPtr<IBusinessObject>(new fixture::TSubItem()).Get());

    // Case matters: ABC001 misses abc001 and abc002 misses ABC002. The empty text also gives -1,
    // so the element at index 2, which has no WYSBH, does not count as a match for it.
    struct Case {
        const char16_t* wysbh;
        int32_t index;
    } cases[] = {{u"abc001", 0}, {u"ABC002", 1}, {u"ABC001", -1}, {u"abc002", -1}, {u"", -1}};
    for (auto& c : cases)
        EXPECT_EQ(list->IndexOf(c.wysbh), c.index) << rtl::U8(c.wysbh);

    com::ComPtr<IQOR_DeclareInfo> got;
    list->GetItem(1, &got);
    EXPECT_EQ(got, b);
    // got still holds b from the call before, so nil here means GetItem overwrites the result even
    // when it finds nothing suitable. Index 3 is one past the end.
    list->GetItem(2, &got);
    EXPECT_EQ(got, nullptr) << "not a declaration";
    list->GetItem(3, &got);
    EXPECT_EQ(got, nullptr);

    // Now b stands at both 0 and 1. Its text is found at 0, the first match, and abc001 is gone
    // from the list.
    list->Put(0, b.Get());
    EXPECT_EQ(list->IndexOf(u"abc001"), -1);
    EXPECT_EQ(list->IndexOf(u"ABC002"), 0);
    // A holder that knows the list only as IItems can still query it for the typed interface.
    EXPECT_TRUE(com::ComPtr<IItems>(list.Get()).As<IQOR_DeclareInfos>());
}

TEST(DeclareInfos, TableTitles) {
    struct Case {
        const char16_t* code;
        const char16_t* title;
    } cases[] = {
        {u"SB0701", u"综合所得预扣预缴表"},
        {u"SB0702", u"分类所得代扣代缴表"},
        {u"SB0703", u"非居民代扣代缴表"},
        {u"SB0636", u"限售股转让所得扣缴表"},
        {u"sb0703", u""},
        {u"SB0704", u""},
        {u"", u""},
    };
    for (auto& c : cases) {
        // The old text must be replaced even for an unknown code, which gives an empty title.
        // Codes match by exact case, so sb0703 is unknown while SB0703 is not.
        WideString title = u"old";
        GetDeclareTableTitle(c.code, title);
        EXPECT_EQ(title, c.title) << rtl::U8(c.code);
    }
}
