// The property bag of one fixture class with a sub-object and an interface property.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include "Host.h"
#include "ObjectFixture.h"
#include "f_BusinessIntf.h"
#include "f_CommonIntf.h"
#include "rtl/DateUtils.h"

using namespace fixture;

namespace {

// Gives each test a new host, a frame in its unloaded state and one fixture item. The item is
// reachable in two ways: its fields through the raw pointer, and its property operations through
// the counted interface.
class BusinessObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        FrameFinalize();
        host_ = std::make_unique<host::THost>();
        // A new item starts without any count, and the assignment to ref_ on the next line takes
        // the first one. From then on the item lives as long as someone holds it.
        item_ = new TFixtureItem();
        ref_ = item_;
    }
    void TearDown() override {
        // The item goes first, while the frame and the host are still there, because its release
        // may still write to the host's log, as the count-logging test shows.
        ref_ = nullptr;
        FrameFinalize();
        host_.reset();
    }

    // Reads through the interface like a real caller. The result starts empty, so an unknown name,
    // whose expected text is also "", gives the same answer whether the call clears the text or
    // leaves it alone.
    WideString Text(std::u16string_view path) {
        WideString text;
        ref_->GetPropertyTextByName(WideString(path), text);
        return text;
    }
    // Collects both error kinds in the order they were logged, so a test can compare the full list
    // without depending on which of the two was used.
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (auto& e : host_->Debugger().Entries())
            if (e.kind == "Error" || e.kind == "ErrorW") out.push_back(e.msg);
        return out;
    }

    std::unique_ptr<host::THost> host_;
    // Not an owner: it is valid while ref_ or another counted pointer holds the item.
    TFixtureItem* item_ = nullptr;
    com::ComPtr<IBusinessObject> ref_;
};

const rtl::TDateTime kJan5 = rtl::EncodeDate(2024, 1, 5);
// A date-time keeps the day in its whole part and the time in its fraction, so adding this to
// kJan5 gives 2024-01-05 10:20:30.
const rtl::TDateTime kTenTwenty = rtl::EncodeTime(10, 20, 30, 0);

} // namespace

TEST_F(BusinessObjectTest, KindsByIndexNameAndPath) {
    com::ComPtr<TFixtureItem> linked(new TFixtureItem());
    // The interface property needs an object behind it, since the paths "Link.Paid" and
    // "Link.Sub.Name" are resolved through whatever it holds.
    item_->Link = linked.Get();
    struct Case {
        const char16_t* path;
        // The value -1 covers every way to miss: an unknown name, an empty path, an unknown last
        // step, and a step through something that is not a business object, as in "Name.X".
        // "aMOUNT" answers like "Amount", so case does not matter.
        int32_t kind;
    } cases[] = {
        {u"Name", 1},          {u"Count", 0},  {u"Paid", 8},      {u"Day", 4},
        {u"Amount", 3},        {u"Sub", 10},   {u"Link", 15},     {u"Letters", 9},
        {u"Color", 8},         {u"Tri", 8},    {u"Rate", 2},      {u"Stamp", 6},
        {u"Clock", 5},         {u"Big", 16},   {u"Small", 0},     {u"Wide", 0},
        {u"Initial", 1},       {u"Note", 1},   {u"OnChange", 11}, {u"Values", 17},
        {u"Where", 14},        {u"Pair", 12},  {u"Foreign", 10},  {u"Fixed", 0},
        {u"Total", 2},         {u"aMOUNT", 3}, {u"Sub.Name", 1},  {u"Link.Paid", 8},
        {u"Link.Sub.Name", 1}, {u"Nope", -1},  {u"Name.X", -1},   {u"Sub.Nope", -1},
        {u"Foreign.x", -1},    {u"", -1},
    };
    for (auto& c : cases)
        EXPECT_EQ(ref_->GetPropertyKindByName(c.path), c.kind) << rtl::U8(c.path);

    // The 25 properties have indexes 0 to 24, so the 25 asked for further down is the first one
    // past the end.
    ASSERT_EQ(ref_->GetPropertyCount(), 25);
    WideString name;
    ref_->GetPropertyName(4, name);
    EXPECT_EQ(name, u"Amount");
    EXPECT_EQ(ref_->GetPropertyKind(4), 3);
    EXPECT_EQ(ref_->IndexOfProperty(u"amount"), 4);
    EXPECT_EQ(ref_->IndexOfProperty(u"Sub.Name"), -1) << "no paths here";
    // An index outside the list answers like a missing name.
    EXPECT_EQ(ref_->GetPropertyKind(25), -1);
    ref_->GetPropertyName(-1, name);
    EXPECT_EQ(name, u"");
}

// Fills one property of nearly every type and compares the whole table of texts. Kinds without a
// text form, such as Values, Where and Pair, must answer an empty string and not fail.
TEST_F(BusinessObjectTest, TextOutByType) {
    item_->Name = u"张三";
    item_->Count = -5;
    item_->Paid = true;
    item_->Day = kJan5;
    item_->Amount = rtl::Currency::FromDouble(12.5);
    item_->Letters.Include(TLetter::a).Include(TLetter::b);
    item_->Color = TColorKind::ckGreen;
    item_->Tri = TTriState::Yes;
    // In binary this value lies slightly below 2.675, so rounding the stored number directly to
    // two places gives 2.67. The expected "2.68" asks for rounding as the decimal digits read.
    item_->Rate = 2.675;
    item_->Stamp = kJan5 + kTenTwenty;
    item_->Clock = kTenTwenty;
    // A double cannot hold this number exactly, so a detour through floating point would change
    // the last digits.
    item_->Big = INT64_MAX;
    // Above the signed 32-bit range: treated as signed it would print as -294967296.
    item_->Wide = 4000000000u;
    // Set to a visible character because its text is expected to be empty all the same. Left at
    // zero, the row would prove nothing.
    item_->Initial = 'x';
    item_->Note = "备注";
    item_->Sub->Name = u"子";
    struct Case {
        const char16_t* path;
        const char16_t* text;
    } cases[] = {
        {u"Name", u"张三"},       {u"Count", u"-5"},
        {u"Paid", u"1"},          {u"Day", u"2024-01-05"},
        {u"Amount", u"12.50"},    {u"Letters", u"a,b"},
        {u"Color", u"ckGreen"},   {u"Tri", u"Yes"},
        {u"Rate", u"2.68"},       {u"Stamp", u"2024-01-05 10:20:30"},
        {u"Clock", u"10:20:30"},  {u"Big", u"9223372036854775807"},
        {u"Wide", u"4000000000"}, {u"Initial", u""},
        {u"Note", u"备注"},       {u"OnChange", u"TNotifyEvent"},
        {u"Values", u""},         {u"Where", u""},
        {u"Pair", u""},           {u"Link", u""},
        {u"Foreign", u"0"},       {u"Fixed", u"7"},
        {u"Sub.Name", u"子"},     {u"Nope", u""},
    };
    for (auto& c : cases)
        EXPECT_EQ(Text(c.path), c.text) << rtl::U8(c.path);

    // An object property answers its address as a decimal number, which is also why the unset
    // Foreign gives "0" in the table.
    EXPECT_EQ(Text(u"Sub"), rtl::W(std::to_string(reinterpret_cast<intptr_t>(item_->Sub))));
    item_->Paid = false;
    EXPECT_EQ(Text(u"Paid"), u"0");
    WideString byIndex;
    // Reading by index must give the same text as reading by name, including the two fixed
    // decimals.
    ref_->GetPropertyText(ref_->IndexOfProperty(u"Amount"), byIndex);
    EXPECT_EQ(byIndex, u"12.50");
}

// Writes a text and reads it back, so each row shows what is accepted and how it is normalised.
// Amounts may carry a currency sign, thousands separators and a trailing space; "￥1,234.50 " comes
// back as "1234.50".
TEST_F(BusinessObjectTest, TextInByType) {
    // The Count rows fix the rounding of halves to the even neighbour: 12.5 gives 12 and 13.5
    // gives 14. The rows at a type's limit, such as 255 and 4294967295, are the last values that
    // must still pass.
    struct Case {
        const char16_t* path;
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"Amount", u"￥1,234.50 ", u"1234.50"},
        {u"Amount", u"", u"0.00"},
        {u"Amount", u"-0.125", u"-0.13"},
        {u"Rate", u"1,234.5678", u"1234.57"},
        {u"Count", u"12.5", u"12"},
        {u"Count", u"13.5", u"14"},
        {u"Count", u"-2147483648", u"-2147483648"},
        {u"Big", u"9223372036854775807", u"9223372036854775807"},
        {u"Small", u"255", u"255"},
        {u"Wide", u"4294967295", u"4294967295"},
        {u"Paid", u"true", u"1"},
        {u"Paid", u"FALSE", u"0"},
        {u"Paid", u"1", u"1"},
        {u"Paid", u"0", u"0"},
        {u"Color", u"2", u"ckBlue"},
        {u"Color", u"ckgreen", u"ckGreen"},
        {u"Tri", u"all", u"All"},
        {u"Tri", u"YES", u"Yes"},
        {u"Tri", u"0", u"No"},
        {u"Tri", u"-1", u"All"},
        {u"Day", u"20240105", u"2024-01-05"},
        {u"Day", u"2024年1月5日", u"2024-01-05"},
        {u"Stamp", u"2024-1-5 10:20:30", u"2024-01-05 10:20:30"},
        {u"Clock", u"10:20:30", u"10:20:30"},
        {u"Name", u"李四", u"李四"},
        {u"Note", u"备注", u"备注"},
        {u"Total", u"3.5", u"3.50"},
        {u"Sub.Name", u"子", u"子"},
    };
    // All rows write to the same item, so the last row for a property decides what the checks
    // after the loop find.
    for (auto& c : cases) {
        item_->WritePropertyTextByName(c.path, c.in);
        EXPECT_EQ(Text(c.path), c.out) << rtl::U8(c.path) << " from " << rtl::U8(c.in);
    }
    // The stored amount counts ten-thousandths, so -0.125 is -1250 and nothing was lost on the way
    // in. The "-0.13" seen above comes from formatting to two decimals.
    EXPECT_EQ(item_->Amount, rtl::Currency::FromRaw(-1250));
    // The same holds for the rate: all four decimals are kept, and "1234.57" is just its text.
    EXPECT_DOUBLE_EQ(item_->Rate, 1234.5678);
    EXPECT_EQ(item_->Tri, TTriState::All);

    // This property has no text form to read back, as its text is empty, so it stays out of the
    // table and the field is checked directly.
    item_->WritePropertyTextByName(u"Initial", u"65");
    EXPECT_EQ(item_->Initial, 'A') << "a character is set from its number";
}

TEST_F(BusinessObjectTest, TextInFailuresNameThePropertyAndRepeatTheText) {
    enum Class { Range, Convert };
    struct Case {
        const char16_t* path;
        const char16_t* in;
        // The two classes separate a text of the wrong form from a value that does not fit. For
        // Paid, "yes" is a conversion error but "2" a range error. An unknown enumeration name
        // such as "purple" counts as out of range too.
        Class cls;
        // Null marks a row that must succeed. The others give the full message, which names class
        // and property and repeats the text as entered.
        const char* message;
    } cases[] = {
        {u"Amount", u"abc", Convert, "给[TFixtureItem.Amount]属性赋值异常，[abc]不是正确的金额数据格式。"},
        {u"Count", u"99999999999", Range,
         "给[TFixtureItem.Count]属性赋值异常，[99999999999]数据过大或者过小。"},
        {u"Count", u"abc", Convert, "给[TFixtureItem.Count]属性赋值异常，[abc]不是正确的整型数据格式。"},
        {u"Big", u"9223372036854775808", Range,
         "给[TFixtureItem.Big]属性赋值异常，[9223372036854775808]数据过大或者过小。"},
        {u"Small", u"256", Range, "给[TFixtureItem.Small]属性赋值异常，[256]数据过大或者过小。"},
        {u"Wide", u"-1", Range, "给[TFixtureItem.Wide]属性赋值异常，[-1]数据过大或者过小。"},
        {u"Paid", u"2", Range, "给[TFixtureItem.Paid]属性赋值异常，[2]数据过大或者过小。"},
        {u"Paid", u"yes", Convert, "给[TFixtureItem.Paid]属性赋值异常，[yes]不是正确的布尔数据格式。"},
        {u"Color", u"7", Range, "给[TFixtureItem.Color]属性赋值异常，[7]数据过大或者过小。"},
        {u"Color", u"purple", Range, "给[TFixtureItem.Color]属性赋值异常，[purple]数据过大或者过小。"},
        {u"Day", u"abc", Convert, "给[TFixtureItem.Day]属性赋值异常，[abc]不是正确的日期数据格式。"},
        {u"Stamp", u"abc", Convert, "给[TFixtureItem.Stamp]属性赋值异常，[abc]不是正确的日期/时间数据格式。"},
        {u"Sub.Name", u"", Convert, nullptr}, // text needs no conversion: nothing fails
    };
    for (auto& c : cases) {
        // Built before the call so that a failure of any kind names its row.
        std::string label = rtl::U8(c.path) + " from " + rtl::U8(c.in);
        if (!c.message) {
            EXPECT_NO_THROW(item_->WritePropertyTextByName(c.path, c.in)) << label;
            continue;
        }
        // Each handler checks the class the row expects, so a correct message raised as the wrong
        // class still fails.
        try {
            item_->WritePropertyTextByName(c.path, c.in);
            ADD_FAILURE() << label << " did not raise";
        } catch (const rtl::ERangeError& e) {
            EXPECT_EQ(c.cls, Range) << label;
            EXPECT_EQ(e.Message(), c.message) << label;
        } catch (const rtl::EConvertError& e) {
            EXPECT_EQ(c.cls, Convert) << label;
            EXPECT_EQ(e.Message(), c.message) << label;
        }
    }
    // Both Count rows were refused, so the field must still hold its initial 0 and no partly
    // converted number.
    EXPECT_EQ(item_->Count, 0) << "a failed setting keeps the value";
}

// The interface operations wrap the writing that WritePropertyTextByName does directly: the same
// failures occur, but they end in the log and the caller sees no exception.
TEST_F(BusinessObjectTest, TheSlotsLogAFailureInsteadOfRaisingIt) {
    // A value other than zero, so that a refused write that reset the field would be noticed.
    item_->Count = 3;
    host_->Debugger().Clear();
    EXPECT_NO_THROW(ref_->SetPropertyTextByName(u"Count", u"abc"));
    EXPECT_NO_THROW(ref_->SetPropertyText(ref_->IndexOfProperty(u"Count"), u"99999999999"));
    EXPECT_EQ(item_->Count, 3);
    // The log prefix names the class and the operation that was called, which tells a write by
    // name from a write by index, while the message behind it stays the same.
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{
                  "[TFixtureItem.SetPropertyTextByName]给[TFixtureItem.Count]属性赋值异常，[abc]不是正确的"
                  "整型数据格式。",
                  "[TFixtureItem.SetPropertyText]给[TFixtureItem.Count]属性赋值异常，[99999999999]数据"
                  "过大或者过小。",
              }));
    EXPECT_NO_THROW(ref_->SetPropertyText(99, u"1")) << "a bad index is logged too";
}

// Writes to a read-only property, to a kind that takes no text, or to an unknown path are dropped
// without an error. This differs from a bad text for a writable property, which fails.
TEST_F(BusinessObjectTest, ReadOnlyAndIgnoredKindsAreLeftAlone) {
    // Set to c while the table writes "a", so an ignored write can be told from one that took
    // effect.
    item_->Letters.Include(TLetter::c);
    struct Case {
        const char16_t* path;
        const char16_t* in;
    } cases[] = {
        {u"Fixed", u"9"},    {u"Letters", u"a"}, {u"Sub", u"1"},  {u"Link", u"1"},
        {u"OnChange", u"x"}, {u"Where", u"x"},   {u"Nope", u"1"}, {u"Name.X", u"1"},
    };
    for (auto& c : cases)
        EXPECT_NO_THROW(item_->WritePropertyTextByName(c.path, c.in)) << rtl::U8(c.path);
    EXPECT_EQ(Text(u"Fixed"), u"7");
    EXPECT_EQ(Text(u"Letters"), u"c");
    EXPECT_NE(item_->Sub, nullptr);
    EXPECT_EQ(item_->Link, nullptr);
}

TEST_F(BusinessObjectTest, DottedPathsFollowObjectsAndInterfaces) {
    com::ComPtr<TFixtureItem> linked(new TFixtureItem());
    linked->Name = u"linked";
    linked->Sub->Name = u"linked sub";
    item_->Sub->Name = u"sub";
    item_->Name = u"top";
    TForeign foreign;
    // The field x does exist in this object, but it is no business object and so has no property
    // list to search. The path ends here for reading and for writing.
    item_->Foreign = &foreign;

    struct Case {
        const char16_t* path;
        bool has;
        const char16_t* text;
    } cases[] = {
        {u"Sub.Name", true, u"sub"}, {u"sub.NAME", true, u"sub"}, {u"Sub.Nope", false, u""},
        {u"Name.X", false, u""},     {u"Link.Name", false, u""}, // the interface property holds nothing yet
        {u"Foreign.x", false, u""},                              // an object that is not a business object
        {u"Nope.Name", false, u""},  {u"Name", true, u"top"},     {u"", false, u""},
    };
    // The first pass runs while Link is still empty. A path through an empty interface property
    // must answer as absent and not fail.
    for (auto& c : cases) {
        EXPECT_EQ(ref_->HasProperty(c.path), c.has) << rtl::U8(c.path);
        EXPECT_EQ(Text(c.path), c.text) << rtl::U8(c.path);
    }

    item_->Link = linked.Get();
    // The same kind of path works as soon as the property holds an object, here over two steps, an
    // interface and then a sub-object.
    EXPECT_TRUE(ref_->HasProperty(u"Link.Sub.Name"));
    EXPECT_EQ(Text(u"Link.Name"), u"linked");
    EXPECT_EQ(Text(u"Link.Sub.Name"), u"linked sub");
    // Writing by path must reach the linked object, so the results are read from its own fields
    // and not through the path again.
    ref_->SetPropertyTextByName(u"Link.Count", u"12");
    ref_->SetPropertyTextByName(u"Link.Sub.Name", u"changed");
    EXPECT_EQ(linked->Count, 12);
    EXPECT_EQ(linked->Sub->Name, u"changed");
    ref_->SetPropertyTextByName(u"Foreign.x", u"5");
    // The write to "Foreign.x" was dropped, leaving the 0 the object started with.
    EXPECT_EQ(foreign.x, 0);
}

// Gives the properties values that clearing would have to change, then checks each kind. Plain
// values go to their empty value, while objects, interfaces and ordinary enumerations are left as
// they are.
TEST_F(BusinessObjectTest, ClearByKind) {
    item_->Name = u"x";
    item_->Count = 1;
    item_->Paid = true;
    item_->Day = kJan5;
    item_->Amount = rtl::Currency::FromInt(5);
    item_->Letters.Include(TLetter::a);
    item_->Color = TColorKind::ckBlue;
    item_->Tri = TTriState::Yes;
    item_->Rate = 1.5;
    item_->Stamp = kJan5;
    item_->Clock = kTenTwenty;
    item_->Big = 9;
    item_->Small = 9;
    item_->Initial = 'x';
    item_->Note = "n";
    item_->SetTotal(4);
    com::ComPtr<TFixtureItem> linked(new TFixtureItem());
    item_->Link = linked.Get();
    // Remembered so that the later check proves the same sub-object is still there, not a new one
    // in its place.
    TSubItem* sub = item_->Sub;

    ref_->Clear();
    EXPECT_EQ(item_->Name, u"");
    EXPECT_EQ(item_->Count, 0);
    EXPECT_FALSE(item_->Paid);
    // Cleared dates and times hold MinDateTime, so code testing for an empty date has to compare
    // with that constant.
    EXPECT_EQ(item_->Day, rtl::MinDateTime);
    EXPECT_EQ(item_->Amount, rtl::Currency());
    EXPECT_EQ(item_->Letters.Bits, 0u);
    EXPECT_EQ(item_->Color, TColorKind::ckBlue) << "other enumerations stay";
    // The three-state value goes to All, whereas writing the text "0" gives No. Clearing is
    // therefore not the same as writing zero.
    EXPECT_EQ(item_->Tri, TTriState::All);
    EXPECT_EQ(item_->Rate, 0);
    EXPECT_EQ(item_->Stamp, rtl::MinDateTime);
    EXPECT_EQ(item_->Clock, rtl::MinDateTime);
    EXPECT_EQ(item_->Big, 0);
    EXPECT_EQ(item_->Small, 0);
    EXPECT_EQ(item_->Initial, 0);
    EXPECT_EQ(item_->Note, "");
    // Total is set and read through methods, so clearing has to go through the property's
    // accessors too.
    EXPECT_EQ(item_->GetTotal(), 0);
    EXPECT_EQ(item_->Sub, sub);
    EXPECT_EQ(item_->Link.Get(), static_cast<IBusinessObject*>(linked.Get()));
}

// The two classes share some names but not all their types. Values are matched by name and
// converted where the types differ: the integer 42 becomes the text "42", and the amount becomes a
// double.
TEST_F(BusinessObjectTest, AssignFromCopiesOnlyTheNamesBothHave) {
    item_->Name = u"源";
    item_->Count = 42;
    item_->Paid = true;
    // Four decimals, so a copy that went through the two-decimal text would arrive as 1234.57 and
    // be caught.
    item_->Amount = rtl::Currency::FromRaw(12345678); // 1234.5678
    item_->Letters.Include(TLetter::b).Include(TLetter::c);
    com::ComPtr<TOtherItem> other(new TOtherItem());
    other->Only = 9;

    other->AssignFrom(ref_.Get());
    EXPECT_EQ(other->Name, u"源");
    EXPECT_EQ(other->Count, "42") << "an integer into a string";
    EXPECT_TRUE(other->Paid);
    EXPECT_DOUBLE_EQ(other->Amount, 1234.5678);
    EXPECT_EQ(other->Letters, item_->Letters);
    EXPECT_EQ(other->Only, 9) << "not in the source";
    // Copying the pointer would leave two items sharing one sub-object, so the target keeps what
    // it had, here nil.
    EXPECT_EQ(other->Sub, nullptr) << "object properties are not copied";

    other->Count = "77";
    other->Amount = 2.5;
    com::ComPtr<TFixtureItem> back(new TFixtureItem());
    // A value other than the default, so that a copy that reset it would show.
    back->Color = TColorKind::ckBlue;
    back->AssignFrom(other.Get());
    EXPECT_EQ(back->Count, 77);
    // 2.5 times 10000 gives 25000, the amount's internal form.
    EXPECT_EQ(back->Amount, rtl::Currency::FromRaw(25000));
    EXPECT_EQ(back->Name, u"源");
    EXPECT_EQ(back->Color, TColorKind::ckBlue);
    EXPECT_NE(back->Sub, nullptr);

    // Between two items of one class the types match, so even the time of day and the three-state
    // value must arrive unchanged.
    com::ComPtr<TFixtureItem> same(new TFixtureItem());
    item_->Stamp = kJan5 + kTenTwenty;
    item_->Tri = TTriState::Yes;
    same->AssignFrom(ref_.Get());
    EXPECT_EQ(same->Stamp, item_->Stamp);
    EXPECT_EQ(same->Tri, TTriState::Yes);
    EXPECT_EQ(same->Amount, item_->Amount) << "amounts are copied exactly";
}

TEST_F(BusinessObjectTest, AssignFromNilDoesNothingAndAFailureIsLogged) {
    item_->Count = 5;
    EXPECT_NO_THROW(ref_->AssignFrom(nullptr));
    EXPECT_EQ(item_->Count, 5);

    com::ComPtr<TOtherItem> other(new TOtherItem());
    other->Count = "abc";
    // The direct call raises and the interface operation does not, although both meet the same bad
    // text. Clearing the log in between ties the message below to the second call.
    EXPECT_THROW(item_->CopyPropertiesFrom(other.Get()), EVariantTypeCastError);
    host_->Debugger().Clear();
    EXPECT_NO_THROW(ref_->AssignFrom(other.Get()));
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"[TFixtureItem.AssignFrom]Could not convert variant of type "
                                        "(String) into type (Int64)"}));
}

TEST_F(BusinessObjectTest, AssignFromCopiesEveryPropertyItCanAndReportsTheFailuresTogether) {
    item_->Count = 5;
    item_->Amount = rtl::Currency::FromInt(3);
    com::ComPtr<TOtherItem> other(new TOtherItem());
    other->Name = u"乙";
    other->Count = "";
    other->Paid = true;
    other->Amount = std::numeric_limits<double>::infinity();
    other->Letters.Include(TLetter::a);
    ref_->AssignFrom(other.Get());
    EXPECT_EQ(item_->Name, u"乙");
    EXPECT_TRUE(item_->Paid) << "copied past the failing Count";
    EXPECT_EQ(item_->Letters, other->Letters);
    EXPECT_EQ(item_->Count, 5);
    EXPECT_EQ(item_->Amount, rtl::Currency::FromInt(3));
    const std::string both =
        "TFixtureItem.Count: Could not convert variant of type (String) into type (Int64)\r\n"
        "TFixtureItem.Amount: Amount out of range: INF";
    EXPECT_EQ(rtl::U8(LastRefusalOf(ref_.Get())), both);
    EXPECT_EQ(Errors(), std::vector<std::string>{"[TFixtureItem.AssignFrom]" + both});

    other->Count = "8";
    other->Amount = 1.5;
    ref_->AssignFrom(other.Get());
    EXPECT_EQ(item_->Count, 8);
    EXPECT_EQ(LastRefusalOf(ref_.Get()), u"") << "the last write succeeded";
}

// As the interface operations do not raise, LastRefusalOf is how a caller learns that a write
// failed. It gives the message without the log's prefix, and an empty text after a success.
TEST_F(BusinessObjectTest, ARefusedWriteThroughTheSlotsIsAnsweredToTheCaller) {
    com::ComPtr<TFixtureItem> linked(new TFixtureItem());
    item_->Link = linked;
    // Found once by name, because the rows that write by index need its number.
    const int32_t amount = ref_->IndexOfProperty(u"Amount");
    struct Case {
        std::function<void()> write;
        std::string refusal;
    } cases[] = {
        {[&] { ref_->SetPropertyText(amount, u"abc"); },
         "给[TFixtureItem.Amount]属性赋值异常，[abc]不是正确的金额数据格式。"},
        {[&] { ref_->SetPropertyText(amount, u"1.5"); }, ""},
        {[&] { ref_->SetPropertyTextByName(u"Count", u"99999999999"); },
         "给[TFixtureItem.Count]属性赋值异常，[99999999999]数据过大或者过小。"},
        {[&] { ref_->SetPropertyTextByName(u"Link.Amount", u"abc"); },
         "给[TFixtureItem.Amount]属性赋值异常，[abc]不是正确的金额数据格式。"},
        {[&] { ref_->SetPropertyTextByName(u"Link.Amount", u"2"); }, ""},
        {[&] { ref_->SetPropertyText(9999, u"1"); }, "List index out of bounds (9999)"},
        {[&] { ref_->SetPropertyTextByName(u"Stamp", u"2024-1-5 中午 12:00"); },
         "给[TFixtureItem.Stamp]属性赋值异常，[2024-1-5 中午 12:00]不是正确的日期/时间数据格式。"},
        {[&] { ref_->SetPropertyTextByName(u"Stamp", u"2024-1-5 3:00 PM"); }, ""},
    };
    // The order of the rows matters: accepted writes follow refused ones, so an empty answer
    // proves that the success cleared the earlier message.
    for (const auto& c : cases) {
        EXPECT_NO_THROW(c.write());
        // The outer item is asked even when the path led into the linked one, so a refusal further
        // down must be passed back to the object the caller used.
        EXPECT_EQ(rtl::U8(LastRefusalOf(ref_.Get())), c.refusal);
    }
    // The refused "abc" was followed by "1.5", stored as 15000 ten-thousandths. The linked item's
    // amount was written separately and must not have touched this one.
    EXPECT_EQ(item_->Amount, rtl::Currency::FromRaw(15000));
    EXPECT_EQ(linked->Amount, rtl::Currency::FromInt(2));
    // "3:00 PM" must be stored as 15:00. Dropping the marker would give three in the morning
    // without any error.
    EXPECT_EQ(item_->Stamp, rtl::EncodeDate(2024, 1, 5) + rtl::EncodeTime(15, 0, 0, 0))
        << "the afternoon kept";
    // Nil is allowed and answers an empty text, the same as no refusal.
    EXPECT_EQ(LastRefusalOf(nullptr), u"");
}

TEST_F(BusinessObjectTest, TagAndInheritedPropertiesFirst) {
    WideString tag = u"left over";
    ref_->GetTag(tag);
    EXPECT_EQ(tag, u"") << "a new object has no tag";
    ref_->SetTag(u"标记");
    ref_->GetTag(tag);
    EXPECT_EQ(tag, u"标记");
    ref_->SetTag(u"");
    ref_->GetTag(tag);
    EXPECT_EQ(tag, u"") << "an emptied tag";
    EXPECT_EQ(LastRefusalOf(ref_.Get()), u"") << "a tag is no refusal";

    com::ComPtr<TDerivedItem> derived(new TDerivedItem());
    ASSERT_EQ(derived->GetPropertyCount(), 26);
    WideString first, last;
    derived->GetPropertyName(0, first);
    derived->GetPropertyName(25, last);
    EXPECT_EQ(first, u"Name");
    EXPECT_EQ(last, u"Extra");
    derived->SetPropertyTextByName(u"Extra", u"e");
    derived->SetPropertyTextByName(u"Count", u"3");
    EXPECT_EQ(derived->Extra, u"e");
    EXPECT_EQ(derived->Count, 3);
    EXPECT_STREQ(derived->ClassName(), "TDerivedItem");
}

TEST_F(BusinessObjectTest, CountChangesAreLoggedWhenAsked) {
    // The messages are switched on per object, and the log is cleared just after, so it holds what
    // the short-lived second reference below causes.
    item_->LogRefCount = true;
    host_->Debugger().Clear();
    { com::ComPtr<IBusinessObject> second = ref_; }
    // The fixture's ref_ holds the one count at the start. The copy raises it to 2 and its end
    // brings it back to 1, each step logging the count before and after.
    EXPECT_EQ(host_->Debugger().Messages("Debug"),
              (std::vector<std::string>{"对象[TFixtureItem]的引用计数[1]加1，现在为[2]",
                                        "对象[TFixtureItem]的引用计数[2]减1，现在为[1]"}));
}

TEST(BusinessObjectLifetime, CountedByInterfacesAndDestroyedWithTheLast) {
    // The counter is global and shared by every fixture object in the program, so earlier tests
    // have already raised it.
    g_destroyed = 0;
    auto* item = new TFixtureItem();
    EXPECT_EQ(item->GetRefCount(), 0) << "a new object has no count";
    com::ComPtr<IBusinessObject> a(item);
    com::ComPtr<IBusinessObject> b = a;
    EXPECT_EQ(a->GetRefCount(), 2);
    // Free is for objects without a count. Here two pointers still hold the item, and destroying
    // it would leave both dangling.
    EXPECT_THROW(item->Free(), EInvalidPointer) << "destroying a counted object fails";
    a = nullptr;
    EXPECT_EQ(g_destroyed, 0);
    // Releasing by hand brings the count from 1 to 0 and destroys the item, while b still stores
    // its address.
    EXPECT_EQ(b->_Release(), 0);
    // The count b stood for is already given back, so b must forget the address without another
    // release; its destructor would otherwise touch a destroyed object.
    b.Detach();
    EXPECT_EQ(g_destroyed, 2) << "the item and its sub-object";

    auto* loose = new TSubItem();
    // With no count taken, the object may be freed directly, which brings the counter from 2 to 3.
    loose->Free();
    EXPECT_EQ(g_destroyed, 3);

    com::ComPtr<com::IInterface> unknown;
    com::ComPtr<IBusinessObject> c(new TSubItem());
    EXPECT_EQ(c->QueryInterface(com::IInterface::IID, reinterpret_cast<void**>(&unknown)), com::S_OK);
    // An interface the object does not offer is answered with an error code, not with an
    // exception.
    EXPECT_EQ(c->QueryInterface(IItems::IID, reinterpret_cast<void**>(&unknown)), com::E_NOINTERFACE);
}

TEST(Metaclass, BothVirtualConstructors) {
    TClass cls = &TFixtureItem::QorClass_;
    EXPECT_STREQ(cls->ClassName, "TFixtureItem");
    EXPECT_EQ(cls->Parent, &TBusinessObject::QorClass_);

    // Create hands over one count, and Attach takes it without adding another. The conversion on
    // the next line adds the second, which gives the 2 expected below.
    auto made = com::ComPtr<com::IInterface>::Attach(cls->Create());
    auto object = made.As<IBusinessObject>();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetRefCount(), 2) << "the caller's reference and ours";
    EXPECT_EQ(object->GetPropertyCount(), 25);

    // Amount is put before Count's neighbour Name on purpose, reversing the class's own order.
    // Index 0 of the new object must then be Amount, which shows that the given list is used in
    // its given order.
    const TPropInfo* own[] = {&TFixtureItem::QorProps_[4], &TFixtureItem::QorProps_[0]};
    auto shared = com::ComPtr<com::IInterface>::Attach(cls->CreateWithPropList(2, own)).As<IBusinessObject>();
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->GetPropertyCount(), 2);
    shared->SetPropertyTextByName(u"Amount", u"1.5");
    WideString text;
    // Reading index 0 returns the amount just written by name, so both ways of access use the
    // short list.
    shared->GetPropertyText(0, text);
    EXPECT_EQ(text, u"1.50");
    // Count is still a field of the object but not in the list, so for the property operations it
    // does not exist.
    EXPECT_EQ(shared->IndexOfProperty(u"Count"), -1);

    auto built =
        com::ComPtr<com::IInterface>::Attach(cls->CreateWithPropList(0, nullptr)).As<IBusinessObject>();
    EXPECT_EQ(built->GetPropertyCount(), 25) << "no list given: the class's own";
}
