// The property reader: a published property by name into a Variant, and back.
#include "GridFixture.h"

// Reads and writes properties of a TGridRow by name through TPropValueObject, with a Variant
// carrying the value each way. Reading is checked by the Variant's type as well as its text, since
// different types can print alike. Writing is checked on the object's own fields. The last test
// covers CompareVariants, which orders such values.
TEST(PropValue, ReadsEachKindByName) {
    auto row = MakeRow("张三", 3);
    auto* r = static_cast<TGridRow*>(row->GetInstance());
    r->Amount = rtl::Currency::FromRaw(123456); // 12.3456 stays exact
    r->Ratio = 0.125;
    r->Paid = true;
    r->Day = rtl::EncodeDate(2024, 1, 5) + 0.5;
    r->Stamp = rtl::EncodeDate(2024, 1, 5) + 0.5;
    r->Flag = "是";
    TPropValueObject reader;
    struct Case {
        const char* name;
        TVarType type;
        const char* text;
    };
    // "count" in lower case finds Count, so names match without regard to case. A bool arrives as
    // the integer 1, Derived comes from its getter as 3 * 10, and an unknown name gives Null. Day
    // loses its half day, while Stamp shows it as 12:00:00.
    const Case cases[] = {
        {"XM", varString, "张三"},
        {"count", varInteger, "3"},
        {"Amount", varCurrency, "12.3456"},
        {"Ratio", varDouble, "0.125"},
        {"Paid", varInteger, "1"},
        {"Day", varDate, "2024/1/5"},
        {"Stamp", varDate, "2024/1/5 12:00:00"},
        {"Flag", varString, "是"},
        {"Derived", varInteger, "30"},
        {"NoSuch", varNull, ""},
    };
    for (const Case& c : cases) {
        const Variant v = reader.GetPropValue(row.Get(), c.name);
        EXPECT_EQ(v.VarType(), c.type) << c.name;
        EXPECT_EQ(v.AsString(), c.text) << c.name;
    }
    // The raw value is compared because the text alone would not show a detour through a rounded
    // double.
    EXPECT_EQ(reader.GetPropValue(row.Get(), "Amount").CurrencyValue().Raw(), 123456);
    EXPECT_TRUE(reader.GetPropValue(nullptr, "XM").IsNull());
}

TEST(PropValue, WritesByKindAndLeavesWhatCannotBeWritten) {
    auto row = MakeRow("x", 7, 5);
    auto* r = static_cast<TGridRow*>(row->GetInstance());
    TPropValueObject writer;
    writer.SetPropValue(row.Get(), "Count", Variant("12.5")); // halves to even
    EXPECT_EQ(r->Count, 12);
    // Null is written as zero over the 5 the row started with.
    writer.SetPropValue(row.Get(), "Amount", Variant::Null());
    EXPECT_EQ(r->Amount.Raw(), 0);
    writer.SetPropValue(row.Get(), "Ratio", Variant(rtl::Currency::FromDouble(2.5)));
    EXPECT_EQ(r->Ratio, 2.5);
    writer.SetPropValue(row.Get(), "Paid", Variant(5));
    EXPECT_TRUE(r->Paid);
    writer.SetPropValue(row.Get(), "XM", Variant(42));
    EXPECT_EQ(r->XM, u"42");
    // Text that is no number, a read-only property and an unknown name: nothing changes.
    writer.SetPropValue(row.Get(), "Count", Variant("abc"));
    writer.SetPropValue(row.Get(), "Derived", Variant(1));
    writer.SetPropValue(row.Get(), "NoSuch", Variant(1));
    writer.SetPropValue(nullptr, "Count", Variant(1));
    // Still the 12 from the first write, so none of the four calls above got through to Count or
    // raised an exception.
    EXPECT_EQ(r->Count, 12);
}

TEST(PropValue, VariantOrder) {
    struct Case {
        Variant a, b;
        int want;
    };
    // Text against a number compares as a number if it can: "2" is below 10. Two texts compare as
    // text, so "10" is below "2". A date counts by its day number, 2 against 1, and the text "x",
    // which is no number, ranks above 3.
    const Case cases[] = {
        {Variant(2), Variant(10), -1},
        {Variant("2"), Variant(10), -1},
        {Variant("10"), Variant("2"), -1},
        {Variant("李"), Variant("王"), -1},
        {Variant(1.5), Variant(rtl::Currency::FromDouble(1.5)), 0},
        {Variant::FromDate(2), Variant(1), 1},
        {Variant("x"), Variant(3), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareVariants(c.a, c.b), c.want) << c.a.AsString() << " " << c.b.AsString();
    // A direct conversion throws where the comparison above copes with "x".
    EXPECT_THROW(Variant::Null().AsDouble(), rtl::EConvertError);
    EXPECT_THROW(Variant("abc").AsDouble(), rtl::EConvertError);
}
