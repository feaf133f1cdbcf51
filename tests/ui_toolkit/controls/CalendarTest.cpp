// The calendar's grids (days, months, years), its navigation and choosing, and the date
// edit: normalising typed dates, the placeholder, the button and the calendar mode.
#include "ControlsFixture.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "vqKoDateEdit.h"
#include "winapi/Desktop.h"

using rtl::EncodeDate;
using rtl::TDateTime;

namespace {

// Checks three layers that build on each other: TCalendarInfo computes the grid of cells from a
// date and a view mode, TvqKoCalendarForm pages through it and turns clicks into a coarser or
// finer view, and TvqVantrelDateEdit keeps a text and a date in step and opens the form. The clock
// is fixed for every test, so today is always 2019-10-05. Cells is indexed by row and then column,
// while ClickCell takes the column first.
class CalendarTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // The fraction 0.5 is noon, so finding today must ignore the time of day.
        rtl::SetClock([] { return EncodeDate(2019, 10, 5) + 0.5; });
    }
    void TearDown() override {
        // The clock is shared by the whole process; left in place, it would fix today for tests
        // that run later.
        rtl::SetClock(nullptr);
        ControlsTest::TearDown();
    }
    static std::string Day(TDateTime d) { return rtl::FormatDateTime("yyyy-mm-dd", d); }
    TvqVantrelDateEdit* MakeEdit() { return Add<TvqVantrelDateEdit>(40, 40); }
};

TEST_F(CalendarTest, DaysGridStartsOnTheSundayBeforeTheIsoWeek) {
    // The grid starts on the Sunday before the Monday of the ISO week that holds the 1st.
    // 2019-09-01 is a Sunday and closes the week of Monday 08-26, so the grid starts on 08-25 and
    // the 1st stands in row 1.
    struct Case {
        int year, month;
        const char* first;
        int firstInPeriodRow;
    } cases[] = {
        {2019, 9, "2019-08-25", 1}, // starts on a Sunday: the first row is the whole week before
        {2019, 7, "2019-06-30", 0}, // starts on a Monday
        {2019, 6, "2019-05-26", 0}, // starts on a Saturday
        {2020, 3, "2020-02-23", 1}, // Sunday after a leap February
    };
    TCalendarInfo info;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        info.SetDate(EncodeDate(c.year, c.month, 15));
        ASSERT_EQ(info.Cells.size(), 6u);
        EXPECT_EQ(Day(info.Cells[0][0].Date), c.first);
        EXPECT_EQ(info.Cells[0][0].Weekend, true);
        // The number serves as row and as answer. For September 2019 row 1 starts at 08-25 + 7 =
        // 09-01, inside the month; for July it is 0, and row 0 starts on 06-30, outside it.
        EXPECT_EQ(info.Cells[static_cast<size_t>(c.firstInPeriodRow)][0].InPeriod, c.firstInPeriodRow == 1);
        int inPeriod = 0, selected = 0;
        for (const auto& row : info.Cells)
            for (const TCalendarData& cell : row) {
                // The flags are added up as 0 or 1, so each total is a count of cells.
                inPeriod += cell.InPeriod;
                selected += cell.Selected;
                EXPECT_EQ(cell.FontColor, cell.InPeriod ? info.CurrentTextColor : info.OtherTextColor);
            }
        EXPECT_EQ(inPeriod, rtl::DaysInMonth(c.year, c.month));
        EXPECT_EQ(selected, 1);
        // Six rows of seven are 42 consecutive days, so the last is 41 after the first; a skipped
        // or repeated day would change the difference.
        EXPECT_EQ(info.Cells[5][6].Date - info.Cells[0][0].Date, 41);
    }
}

TEST_F(CalendarTest, TodayIsTheFullDate) {
    TCalendarInfo info;
    info.SetDate(EncodeDate(2019, 9, 10));
    // This grid runs from 08-25 to 08-25 + 41 days, which is 2019-10-05 itself. Even that cell
    // must stay unmarked, because it lies outside the month shown.
    for (const auto& row : info.Cells)
        for (const TCalendarData& cell : row)
            EXPECT_FALSE(cell.Today) << Day(cell.Date) << " is the 5th of another month";
    // The October grid runs on to 9 November and so holds two cells with day number 5; just the
    // one in October is today.
    info.SetDate(EncodeDate(2019, 10, 10));
    int today = 0;
    for (const auto& row : info.Cells)
        for (const TCalendarData& cell : row)
            if (cell.Today) {
                ++today;
                EXPECT_EQ(Day(cell.Date), "2019-10-05");
            }
    EXPECT_EQ(today, 1);

    info.SetViewMode(TCalendarMode::cmMonths);
    info.SetDate(EncodeDate(2018, 10, 1));
    for (const auto& row : info.Cells)
        for (const TCalendarData& cell : row)
            EXPECT_FALSE(cell.Today) << "October of another year";
    info.SetDate(EncodeDate(2019, 3, 1));
    // The months fill rows of four: row 2, column 1 is index 9, the tenth month, and row 0, column
    // 2 is March, the month of the date set.
    EXPECT_TRUE(info.Cells[2][1].Today);
    EXPECT_EQ(info.Cells[2][1].Caption, "10月");
    EXPECT_TRUE(info.Cells[0][2].Selected);
}

TEST_F(CalendarTest, YearsViewShowsTheDecadeAndPagesByTen) {
    // The local name hides the fixture's form, which is reached through this->form and is the new
    // form's owner.
    auto* form = new TvqKoCalendarForm(this->form);
    TCalendarInfo* info = form->Info();
    info->SetDate(EncodeDate(2015, 6, 20));
    // The decade comes from the date: 2015 gives 2010 to 2019 in the first ten of twelve cells.
    // 2015 is index 5, so row 1, column 1; the eleventh cell is out of the period and the twelfth
    // is blank.
    info->SetViewMode(TCalendarMode::cmYears);
    EXPECT_EQ(info->Columns(), 4);
    EXPECT_EQ(info->Rows(), 3);
    EXPECT_EQ(info->Cells[0][0].Caption, "2010");
    EXPECT_EQ(info->Cells[2][1].Caption, "2019");
    EXPECT_TRUE(info->Cells[2][1].Today);
    EXPECT_TRUE(info->Cells[1][1].Selected);
    EXPECT_FALSE(info->Cells[2][2].InPeriod);
    EXPECT_EQ(info->Cells[2][3].Caption, "");
    EXPECT_EQ(form->lbl_Year->Caption(), "2010年  －2019年  ");
    EXPECT_TRUE(form->Collapsed());
    EXPECT_FALSE(form->pnlWeekArea->Visible());

    // In this view the year buttons move by a whole decade: 2010 to 2020, then twice back to 2000.
    form->NextYear();
    EXPECT_EQ(info->Cells[0][0].Caption, "2020");
    form->PrevYear();
    form->PrevYear();
    EXPECT_EQ(info->Cells[0][0].Caption, "2000");

    // A year shows the months of that year, a month the days of that month.
    form->ClickCell(1, 0); // 2001
    EXPECT_EQ(info->ViewMode(), TCalendarMode::cmMonths);
    EXPECT_EQ(rtl::FormatDateTime("yyyy", info->Date()), "2001");
    form->ClickCell(3, 1); // August
    EXPECT_EQ(info->ViewMode(), TCalendarMode::cmDays);
    EXPECT_EQ(rtl::FormatDateTime("yyyy-mm", info->Date()), "2001-08");
    EXPECT_FALSE(form->Collapsed());
    EXPECT_TRUE(form->pnlWeekArea->Visible());
    form->Free();
}

TEST_F(CalendarTest, NormalisingTypedDates) {
    struct Case {
        TCalendarMode mode;
        const char* text;
        // Normalising replaces the separators, drops a trailing one and fills missing parts with
        // 01. It keeps digits as typed and does not check the date: month 13 passes through here.
        const char* normalised;
        // Enter parses the normalised text and writes it back in the mode's own format, without
        // leading zeros. A text that is no date, such as 2019-13-5, leaves the edit empty.
        const char* afterEnter;
    } cases[] = {
        {TCalendarMode::cmDays, "2019年3月5日", "2019-3-5", "2019.3.5"},
        {TCalendarMode::cmDays, "2019/03/05", "2019-03-05", "2019.3.5"},
        {TCalendarMode::cmDays, "2019.12.31.", "2019-12-31", "2019.12.31"},
        {TCalendarMode::cmDays, "2019年13月5日", "2019-13-5", ""},
        {TCalendarMode::cmDays, "abc", "", ""},
        {TCalendarMode::cmMonths, "2019年3月", "2019-3-01", "2019.3"},
        {TCalendarMode::cmYears, "2019年", "2019-01-01", "2019"},
        {TCalendarMode::cmDays, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TvqVantrelDateEdit* e = MakeEdit();
        // The mode is set before the text because it decides how many parts are expected and which
        // are filled in.
        e->SetCalendarMode(c.mode);
        e->EditControl()->SetFocus();
        e->SetText(c.text);
        EXPECT_EQ(e->NormalizedText(), c.normalised);
        Type(e->EditControl(), u"\r");
        EXPECT_EQ(e->GetText(), c.afterEnter);
        e->Free();
    }
}

TEST_F(CalendarTest, TypedDateWinsAndEmptyMeansTheSmallestDate) {
    TvqVantrelDateEdit* e = MakeEdit();
    EXPECT_EQ(e->GetText(), "2019.10.5") << "today at creation";
    e->EditControl()->SetFocus();
    e->EditControl()->SelectAll();
    Type(e->EditControl(), u"2019年3月5日");
    EXPECT_EQ(Day(e->GetDate()), "2019-03-05");
    // The first call loses to the typed text but rewrites it from 2019年3月5日 to 2019.3.5. That
    // rewriting counts as the program's, so the same call made again takes effect.
    e->SetDate(EncodeDate(2020, 1, 2));
    EXPECT_EQ(e->GetText(), "2019.3.5") << "a text the user changed wins over the date given";
    e->SetDate(EncodeDate(2020, 1, 2));
    EXPECT_EQ(e->GetText(), "2020.1.2") << "the text set by the program is no user's change";

    e->SetText("");
    EXPECT_EQ(e->GetDate(), rtl::MinDateTime);
    // The placeholder is the inner edit's background picture, so a null background means that it
    // is hidden.
    ASSERT_NE(e->EditControl()->Background(), nullptr) << "the placeholder shows";
    e->SetText("2020.1.2");
    EXPECT_EQ(e->EditControl()->Background(), nullptr);
}

TEST_F(CalendarTest, CalendarModeMonthsSetsTheFormat) {
    TvqVantrelDateEdit* e = MakeEdit();
    e->SetCalendarMode(TCalendarMode::cmMonths);
    EXPECT_EQ(e->DateFmt(), "yyyy.m");
    EXPECT_EQ(e->GetText(), "2019.10");
    e->SetCalendarMode(TCalendarMode::cmYears);
    EXPECT_EQ(e->DateFmt(), "yyyy");
}

TEST_F(CalendarTest, ChoosingInTheCalendar) {
    TvqVantrelDateEdit* e = MakeEdit();
    e->SetText("2019.9.10");
    e->ShowCalendar();
    TvqKoCalendarForm* cal = e->CalendarForm();
    ASSERT_TRUE(cal->Shown());
    EXPECT_EQ(cal->Left(), form->Left() + 40);
    // The calendar hangs one pixel below the edit, which MakeEdit put at 40, 40 in the form.
    EXPECT_EQ(cal->Top(), form->Top() + 40 + e->Height() + 1);
    // A grey day of the next month does nothing.
    cal->ClickCell(2, 5);
    EXPECT_TRUE(cal->Shown());
    EXPECT_EQ(Day(e->GetDate()), "2019-09-10");

    // A handler that refuses keeps the calendar open and the date.
    bool refuse = true;
    // The handler answers through its last argument and captures refuse by reference, so changing
    // the variable later changes the answer without setting a new handler.
    e->OnSelectDate = [&](vcl::TObject*, TDateTime, bool& can) { can = !refuse; };
    // Row 2, column 3 is 17 days after 2019-08-25. A refused choice must leave both the date and
    // the open calendar as they were.
    cal->ClickCell(3, 2); // 2019-09-11
    EXPECT_TRUE(cal->Shown());
    EXPECT_EQ(Day(e->GetDate()), "2019-09-10");
    refuse = false;
    cal->ClickCell(3, 2);
    EXPECT_FALSE(cal->Shown());
    EXPECT_EQ(e->GetText(), "2019.9.11");
}

TEST_F(CalendarTest, CalendarNearTheScreenBottomOpensAbove) {
    TvqVantrelDateEdit* e = MakeEdit();
    // The edit's top lands 120 - 40 = 80 pixels above the screen's bottom, too little for the
    // calendar, which must then end one pixel above the edit.
    form->SetBounds(100, winapi::GetSystemMetrics(winapi::SM_CYSCREEN) - 120, 600, 110);
    e->ShowCalendar();
    EXPECT_EQ(e->CalendarForm()->Top(), form->Top() + 40 - e->CalendarForm()->Height() - 1);
}

TEST_F(CalendarTest, TheButtonClearsAFocusedNonEmptyEdit) {
    TvqVantrelDateEdit* e = MakeEdit();
    e->PaintNow();
    const vcl::RECT b = e->ButtonRect();
    ASSERT_GT(b.Width(), 0);
    e->EditControl()->SetFocus();
    // A click acts on the picture painted last. Without this second paint the button would still
    // show the calendar picture from before the focus, and the click would open the calendar
    // instead of clearing.
    e->PaintNow();
    winapi::SendMessageW(e->Handle(), winapi::WM_LBUTTONDOWN, winapi::MK_LBUTTON,
                         winapi::MakeLParam(b.left + 3, b.top + 3));
    winapi::SendMessageW(e->Handle(), winapi::WM_LBUTTONUP, 0, winapi::MakeLParam(b.left + 3, b.top + 3));
    EXPECT_EQ(e->GetText(), "");
    EXPECT_EQ(e->GetDate(), rtl::MinDateTime);
    EXPECT_FALSE(e->CalendarForm()->Shown());
    // The edit still has the focus but is empty now, so the same click opens the calendar, and
    // opening it fills in today's date.
    winapi::SendMessageW(e->Handle(), winapi::WM_LBUTTONDOWN, winapi::MK_LBUTTON,
                         winapi::MakeLParam(b.left + 3, b.top + 3));
    winapi::SendMessageW(e->Handle(), winapi::WM_LBUTTONUP, 0, winapi::MakeLParam(b.left + 3, b.top + 3));
    EXPECT_TRUE(e->CalendarForm()->Shown()) << "an empty edit opens the calendar";
    EXPECT_EQ(e->GetText(), "2019.10.5");
}

TEST_F(CalendarTest, TypedDatesAndTheButtonAfterTheCalendarWasUsed) {
    // Does not paint first, so that each case decides which picture the button shows when it is
    // clicked.
    auto clickButton = [](TvqVantrelDateEdit* e) {
        const vcl::RECT b = e->ButtonRect();
        const auto at = winapi::MakeLParam(b.left + 3, b.top + 3);
        winapi::SendMessageW(e->Handle(), winapi::WM_LBUTTONDOWN, winapi::MK_LBUTTON, at);
        winapi::SendMessageW(e->Handle(), winapi::WM_LBUTTONUP, 0, at);
    };
    // The calendar opened, switched to a coarser view by its header label, then left.
    auto leaveIn = [](TvqVantrelDateEdit* e, vcl::TControl* label) {
        // The calendar is left without a choice, so the date stays but the grid is in the coarser
        // view. That leftover view must not affect how the edit reads or writes dates afterwards.
        e->ShowCalendar();
        label->Click();
        e->CalendarForm()->HideCalendar();
    };
    auto type = [](TvqVantrelDateEdit* e, const std::u16string& text) {
        e->EditControl()->SetFocus();
        // Selecting everything makes the typed characters replace the old text instead of adding
        // to it.
        e->EditControl()->SelectAll();
        Type(e->EditControl(), text);
    };
    struct Case {
        const char* name;
        std::function<void(TvqVantrelDateEdit*)> act;
        const char* text;
        const char* date;
        bool calendarShown;
    } cases[] = {
        {"typed after the months view",
         [&](TvqVantrelDateEdit* e) {
             leaveIn(e, e->CalendarForm()->lbl_Month);
             type(e, u"2024.12.31");
         },
         "2024.12.31", "2024-12-31", false},
        {"typed after the years view",
         [&](TvqVantrelDateEdit* e) {
             leaveIn(e, e->CalendarForm()->lbl_Year);
             type(e, u"2024.12.31");
         },
         "2024.12.31", "2024-12-31", false},
        {"reopened on a typed date after the months view",
         [&](TvqVantrelDateEdit* e) {
             leaveIn(e, e->CalendarForm()->lbl_Month);
             type(e, u"2024.12.31");
             e->ShowCalendar();
         },
         "2024.12.31", "2024-12-31", true},
        {"set by the program after the years view",
         [&](TvqVantrelDateEdit* e) {
             leaveIn(e, e->CalendarForm()->lbl_Year);
             // No text was typed here, so the date given by the program is taken at the first
             // call.
             e->SetDate(EncodeDate(2024, 3, 31));
         },
         "2024.3.31", "2024-03-31", false},
        {"the calendar picture of a just focused edit opens the calendar",
         [&](TvqVantrelDateEdit* e) {
             // Painted before the focus and not after it: the button still shows the calendar
             // picture, and the click follows what is shown.
             e->PaintNow();
             e->EditControl()->SetFocus();
             clickButton(e);
         },
         "2019.10.5", "2019-10-05", true},
        {"the focused edit shows the clear picture, which clears",
         [&](TvqVantrelDateEdit* e) {
             e->EditControl()->SetFocus();
             // Waits for the repaint that the focus itself causes, instead of forcing one. An
             // ASSERT inside a lambda leaves just the lambda, so the checks in the loop still run
             // after a failure.
             ASSERT_TRUE(PumpUntil([e] { return e->ClearShown(); })) << "the focus repaints the button";
             clickButton(e);
         },
         "", "0001-01-01", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TvqVantrelDateEdit* e = MakeEdit();
        c.act(e);
        EXPECT_EQ(e->GetText(), c.text);
        // An empty edit gives rtl::MinDateTime, which formats as 0001-01-01.
        EXPECT_EQ(Day(e->GetDate()), c.date);
        EXPECT_EQ(e->CalendarForm()->Shown(), c.calendarShown);
        // Typing, setting a date or reopening must bring the grid back to days, whatever view it
        // was left in.
        EXPECT_EQ(e->Calendar()->ViewMode(), TCalendarMode::cmDays);
        // Some cases end with the calendar open, so it is closed before its edit is freed.
        e->CalendarForm()->HideCalendar();
        e->Free();
    }
}

TEST_F(CalendarTest, TheButtonPictureIsBesideTheInnerEdit) {
    TvqVantrelDateEdit* e = MakeEdit();
    e->SetWidth(150);
    e->PaintNow();
    const vcl::RECT b = e->ButtonRect();
    EXPECT_LE(e->EditControl()->Left() + e->EditControl()->Width(), b.left);
    // The calendar picture's frame is drawn where the button is, and no edit covers it.
    Pump();
    // The grab includes child windows, so an inner edit lying over the button would show up in the
    // sampled pixel.
    QImage shot = e->Widget()->grab().toImage();
    SaveShot(shot.scaled(shot.size() * 4), "date_edit_button");
    const QColor left(shot.pixel(b.left, b.top + 8));
    EXPECT_LT(left.red(), 200) << "the page's left edge shows";
}

TEST_F(CalendarTest, ScreenshotsOfTheThreeViews) {
    TvqVantrelDateEdit* e = MakeEdit();
    e->SetText("2019.9.10");
    e->ShowCalendar();
    TvqKoCalendarForm* cal = e->CalendarForm();
    const struct {
        TCalendarMode mode;
        const char* name;
    } views[] = {{TCalendarMode::cmDays, "calendar_days"},
                 {TCalendarMode::cmMonths, "calendar_months"},
                 {TCalendarMode::cmYears, "calendar_years"}};
    for (const auto& v : views) {
        cal->Info()->SetViewMode(v.mode);
        Pump();
        cal->PaintNow();
        for (vcl::TControl* c : cal->Controls())
            if (auto* w = dynamic_cast<vcl::TWinControl*>(c)) w->PaintNow();
        SaveShot(cal->Widget()->grab().toImage(), v.name);
    }
}

} // namespace
