// The footer: summary kinds, default formats and the summary event.
#include "GridFixture.h"

namespace {

struct FooterFixture : GridFixture {
    // One summary column over `field` for the rows made by `fill`; the footer text of it.
    std::string Summary(const std::string& field, uint8_t kind, const std::vector<double>& values,
                        std::string displayFormat = "") {
        // With the check column in front, the summary column is 1 and the name column 2, hence the
        // three summary values checked below. Clearing the columns and rows on each call lets one
        // test call this repeatedly on the same viewer.
        AddColumns({{"值", field}, {"姓名", "XM"}});
        TVSTFooterColumn* footer = (*viewer->Columns)[1]->FooterColumn.get();
        footer->SummaryKind = kind;
        footer->DisplayFormat = std::move(displayFormat);
        std::vector<com::ComPtr<IBusinessObject>> rows;
        for (double v : values) {
            auto row = MakeRow("x");
            auto* r = static_cast<TGridRow*>(row->GetInstance());
            // Each value goes into all four fields, so the same list serves whichever field is
            // summed. Count drops the fraction, so 1.5 would become 1 there.
            r->Count = static_cast<int32_t>(v);
            r->Ratio = v;
            r->Amount = rtl::Currency::FromDouble(v);
            r->Stamp = v;
            rows.push_back(row);
        }
        Show(rows);
        EXPECT_EQ(viewer->SummaryValues.size(), 3u);
        EXPECT_EQ(viewer->SummaryValues[2].AsString(), "--"); // no kind
        return rtl::U8(Footer()->GetText(Footer()->GetFirst(), 1));
    }
};

} // namespace

TEST_F(FooterFixture, KindsAndDefaultFormats) {
    // Dates are whole day numbers and the fraction is the time, so jan5 + 0.5 is noon and 0.25
    // alone shows as 6:00 without a date.
    const double jan5 = rtl::EncodeDate(2024, 1, 5), dec31 = rtl::EncodeDate(2023, 12, 31);
    struct Case {
        const char* field;
        uint8_t kind;
        std::vector<double> values;
        const char* text;
    };
    // Kind 1 sums, 2 takes the smallest, 3 the largest, 4 counts and 5 averages, as in (1 + 2 + 6)
    // / 3 = 3.00. Kind 6 gives the same dashes as a column without a kind.
    const Case cases[] = {
        {"Ratio", 1, {1.5, 2}, "3.50"},
        {"Ratio", 1, {-1, -2}, "-3.00"},
        {"Count", 3, {5, 7}, "MAX=7.00"},
        {"Count", 3, {-5, -7}, "MAX=-5.00"}, // the rows' own extremes, not 0
        {"Count", 2, {5, 7}, "MIN=5.00"},
        {"Count", 2, {-5, -7}, "MIN=-7.00"},
        {"Count", 4, {1, 2, 3}, "3"},
        {"Ratio", 5, {1, 2, 6}, "AVG=3.00"},
        {"Ratio", 5, {}, ""}, // no rows, no average
        {"Count", 3, {}, ""},
        {"Amount", 3, {1234.5, 99}, "MAX=￥1,234.50"},
        {"Amount", 2, {-1234.5, 5}, "MIN=-￥1,234.50"},
        {"Amount", 1, {1234.5, 0.25}, "1234.75"}, // a sum is a plain number
        {"Stamp", 2, {jan5, dec31}, "MIN=2023/12/31"},
        {"Stamp", 3, {jan5 + 0.5, dec31}, "MAX=2024/1/5 12:00"},
        {"Stamp", 3, {0.25}, "MAX=6:00"},
        {"NoSuchField", 1, {1, 2}, "0.00"}, // each row logged and skipped
        {"Count", 6, {1}, "--"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Summary(c.field, c.kind, c.values), c.text) << c.field << " " << int(c.kind);
    // A format set on the column replaces the default one: 1234.5 + 99 = 1333.5 is shown with
    // grouping and one decimal.
    EXPECT_EQ(Summary("Amount", 1, {1234.5, 99}, "#,##0.0"), "1,333.5");
}

TEST_F(FooterFixture, CurrencyFormatFollowsTheLocale) {
    TVSTFooterColumn column;
    column.SummaryKind = 3;
    // The two sections are for positive and negative numbers, and the prefix is repeated in both.
    // A date gets only the prefix as its format.
    EXPECT_EQ(column.GetDefaultFormat(varCurrency), "MAX=￥,0.00;MAX=-￥,0.00");
    EXPECT_EQ(column.GetDefaultFormat(varDate), "MAX=");
    EXPECT_EQ(column.GetDefaultFormat(varDouble), "MAX=0.00;MAX=-0.00");
    column.SummaryKind = 0;
    EXPECT_EQ(column.GetDefaultFormat(varCurrency), "");
    EXPECT_EQ(column.FormatValue(Variant(12)), "12");
    EXPECT_EQ(column.FormatValue(Variant::Null()), "");

    // The format settings are global, so they are put back at the end. The checks in between are
    // EXPECTs, which do not leave the test early and skip that step.
    const rtl::TFormatSettings saved = rtl::FormatSettings();
    rtl::FormatSettings() = rtl::TFormatSettings::DayFirst(); // "€" after the number, with a blank
    column.SummaryKind = 1;
    EXPECT_EQ(column.GetDefaultFormat(varCurrency), ",0.00 €;-,0.00 €");
    // The dot in the currency text is quoted so that the format does not read it as a decimal
    // point. Format 0 puts the currency in front without a blank, and zero decimals leave nothing
    // after the last dot.
    rtl::FormatSettings().CurrencyString = "S.";
    rtl::FormatSettings().CurrencyFormat = 0;
    rtl::FormatSettings().CurrencyDecimals = 0;
    EXPECT_EQ(column.GetDefaultFormat(varCurrency), "S'.',0.;-S'.',0.");
    rtl::FormatSettings() = saved;
}

TEST_F(FooterFixture, TheSummaryEventDecidesForEachColumnAfresh) {
    AddColumns({{"数量", "Count"}, {"比例", "Ratio"}, {"姓名", "XM"}});
    for (int i = 1; i <= 2; ++i)
        (*viewer->Columns)[i]->FooterColumn->SummaryKind = 1;
    std::vector<std::pair<std::string, bool>> seen;
    // The event comes only for the two columns with a kind, and handled starts as false for Ratio
    // although Count has just set it. The 42 replaces the sum 1 + 2 = 3 but still gets the default
    // format, while Ratio is summed as usual to 0.75.
    viewer->Events->OnGetSummary = [&](TVSTFooterColumn* column, Variant& value, bool& handled) {
        seen.push_back({column->Column->FieldName, handled});
        EXPECT_TRUE(value.IsEmpty());
        if (column->Column->FieldName == "Count") {
            value = Variant(42.0);
            handled = true;
        }
    };
    Show({MakeRow("a", 1, 0, 0.5), MakeRow("b", 2, 0, 0.25)});
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"Count", false}, {"Ratio", false}}));
    EXPECT_EQ(viewer->SummaryValues[1].AsString(), "42.00");
    EXPECT_EQ(viewer->SummaryValues[2].AsString(), "0.75");
    EXPECT_EQ(viewer->SummaryValues[3].AsString(), "--");
    // A text outside the summaries is empty.
    EXPECT_EQ(Footer()->GetText(Footer()->GetFirst(), 7), u"");
}

// ShowData has to cope with a viewer that has no columns at all. Once a column is back, the footer
// keeps its single row even with no data rows.
TEST_F(FooterFixture, NoColumnsNoSummariesAndTheFooterRowStays) {
    viewer->Columns->Clear();
    viewer->BuildColumns();
    viewer->ShowData();
    EXPECT_TRUE(viewer->SummaryValues.empty());
    AddColumns({{"姓名", "XM"}});
    Show({});
    EXPECT_EQ(Footer()->RootNodeCount(), 1u);
    EXPECT_EQ(Footer()->GetText(Footer()->GetFirst(), 1), u"--");
}
