/*
 * Draws a popup calendar and lets the user page through it and pick a day, month or year.
 * TCalendarInfo keeps the date, the view mode and the colours and turns them into Cells, a matrix
 * that TvqKoCalendarForm paints and tests clicks against. A new date or view refills Cells and
 * ends in OnChange, on which the form renews its captions and repaints; a new view first raises
 * OnCalendarModeChange, so the layout fits the new grid by then. Clicking a cell in a coarser view
 * steps down one level, while a click in the calendar's own mode picks the date and closes the
 * window.
 */
#include "vqKoCalendarFrm.h"

#include <algorithm>
#include <cmath>

#include "controls/VantrelCalendar.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "winapi/Window.h"

using rtl::TDateTime;

namespace {

constexpr winapi::DWORD CS_SAVEBITS = 0x0800;
constexpr winapi::DWORD CS_DROPSHADOW = 0x00020000;
// Shared by the year and month labels and the hover pictures of the arrows, so all header controls
// light up alike.
constexpr vcl::TColor kLabelHover = vcl::RGB(66, 133, 250);
constexpr vcl::TColor kLabelNormal = vcl::RGB(53, 53, 53);

// A date in parts, for the month and year arithmetic that a TDateTime, a count of days, can't do
// directly.
struct Ymd {
    int y = 0, m = 0, d = 0;
};

Ymd Split(TDateTime t) {
    Ymd r;
    rtl::DecodeDate(t, r.y, r.m, r.d);
    return r;
}

// The same day in another month (the last day when the month is shorter); the value itself
// when the result would leave the calendar.
TDateTime MoveTo(TDateTime t, int year, int month) {
    const Ymd a = Split(t);
    // Month may lie outside 1 to 12, which lets callers pass a.m - 1 or a.m + 1 unchecked: month 0
    // of 2024 becomes month 12 of 2023, month 13 becomes month 1 of 2025.
    while (month < 1) {
        month += 12;
        --year;
    }
    while (month > 12) {
        month -= 12;
        ++year;
    }
    if (year < 1 || year > 9999) return t;
    // 31 March 2024 moved to month 2 gives min(31, 29) = 29 February. The lost days don't come
    // back: moving on to month 3 from there gives 29 March.
    const int day = std::min(std::max(a.d, 1), rtl::DaysInMonth(year, month));
    TDateTime out = t;
    rtl::TryEncodeDate(year, month, day, out);
    return out;
}

std::string Fmt(const std::string& f, TDateTime t) {
    return rtl::FormatDateTime(f, t);
}

} // namespace

// --- TCalendarInfo

TCalendarInfo::TCalendarInfo() : Cells(6, TCalendarColArray(7)) {}

// Writes the fields directly, so neither Rebuild nor OnChange runs here. A null source fails the
// cast too and is named "nil" in the exception.
void TCalendarInfo::Assign(vcl::TPersistent* source) {
    auto* other = dynamic_cast<TCalendarInfo*>(source);
    if (!other) {
        throw rtl::EConvertError("Cannot assign a " + std::string(source ? source->ClassName() : "nil") +
                                 " to a TCalendarInfo");
    }
    MonthFmt = other->MonthFmt;
    Cells = other->Cells;
    date_ = other->date_;
    ShowToday = other->ShowToday;
    ShowLunar = other->ShowLunar;
    ShowHoliday = other->ShowHoliday;
    WeekBackColor_ = other->WeekBackColor_;
    HoverBackColor_ = other->HoverBackColor_;
    HoverTextColor_ = other->HoverTextColor_;
    SelectBackColor_ = other->SelectBackColor_;
    SelectTextColor_ = other->SelectTextColor_;
    BackColor_ = other->BackColor_;
    MonthBackColor_ = other->MonthBackColor_;
    TodayTextColor_ = other->TodayTextColor_;
    TodayBackColor_ = other->TodayBackColor_;
    MonthTextColor_ = other->MonthTextColor_;
    CurrentTextColor = other->CurrentTextColor;
    OtherTextColor = other->OtherTextColor;
    WeekendLabelColor = other->WeekendLabelColor;
    WeekdayLabelColor = other->WeekdayLabelColor;
    TodayText = other->TodayText;
}

// Cuts the date down to the start of its period: 17 May 2024 is stored as 17 May in days, 1 May in
// months and 1 January in years. A date in the period already held returns early, so date_ keeps
// its exact day and no OnChange is raised; with 20 May held, 17 May in months mode leaves 20 May.
void TCalendarInfo::SetDateBy(TCalendarMode mode, TDateTime d) {
    TDateTime next = date_;
    switch (mode) {
    case TCalendarMode::cmDays:
        if (rtl::DateOf(d) == rtl::DateOf(date_)) return;
        next = rtl::DateOf(d);
        break;
    case TCalendarMode::cmMonths: {
        if (Fmt("yyyymm", d) == Fmt("yyyymm", date_)) return;
        const Ymd a = Split(d);
        if (!rtl::TryEncodeDate(a.y, a.m, 1, next)) next = rtl::DateOf(d);
        break;
    }
    case TCalendarMode::cmYears: {
        if (Fmt("yyyy", d) == Fmt("yyyy", date_)) return;
        const Ymd a = Split(d);
        if (!rtl::TryEncodeDate(a.y, 1, 1, next)) next = rtl::DateOf(d);
        break;
    }
    }
    date_ = next;
    Rebuild();
}

// The calendar mode is the level at which a click picks a date; the view mode is the level on
// display, which the header labels can make coarser for a while. Setting the first also brings the
// view back to it.
void TCalendarInfo::SetCalendarMode(TCalendarMode m) {
    calendarMode_ = m;
    SetViewMode(m);
}

void TCalendarInfo::SetViewMode(TCalendarMode m) {
    // Without a change of view nothing is rebuilt and neither event is raised, so a caller that
    // altered something else must call Rebuild itself.
    if (m == viewMode_) return;
    viewMode_ = m;
    columns_ = m == TCalendarMode::cmDays ? 7 : 4;
    rows_ = m == TCalendarMode::cmDays ? 6 : 3;
    // Size and cells must be in place before OnCalendarModeChange, as its handler in the form
    // reads Columns and Rows for the grid panel. The cells are still blank at that moment; the
    // Rebuild after the event fills them.
    Cells.assign(static_cast<size_t>(rows_), TCalendarColArray(static_cast<size_t>(columns_)));
    if (OnCalendarModeChange) OnCalendarModeChange(this);
    Rebuild();
}

// Replaces the whole matrix, so a reference or pointer to a cell is invalid afterwards and the
// hover marks are gone until the next mouse move. OnChange comes last, when the new cells are
// complete.
void TCalendarInfo::Rebuild() {
    Cells.assign(static_cast<size_t>(rows_), TCalendarColArray(static_cast<size_t>(columns_)));
    switch (viewMode_) {
    case TCalendarMode::cmDays:
        BuildDays();
        break;
    case TCalendarMode::cmMonths:
        BuildMonths();
        break;
    case TCalendarMode::cmYears:
        BuildYears();
        break;
    }
    if (OnChange) OnChange(this);
}

void TCalendarInfo::BuildDays() {
    const Ymd cur = Split(date_);
    const TDateTime today = rtl::Date();
    TDateTime first = rtl::DateOf(date_);
    rtl::TryEncodeDate(cur.y, cur.m, 1, first);
    // Rows run from Sunday: the day before the Monday of the ISO week of the first.
    const int isoDay = (rtl::DayOfWeek(first) + 5) % 7 + 1;
    // With the first on a Saturday isoDay is 6, the grid starts 6 days earlier and the first lands
    // in column 6. With the first on a Sunday isoDay is 7 and the whole top row belongs to the
    // month before; even then 7 + 31 = 38 cells hold the longest month within the 42.
    const TDateTime start = first - (isoDay - 1) - 1;
    for (int32_t i = 0; i < 42; ++i) {
        TCalendarData& c = Cells[static_cast<size_t>(i / 7)][static_cast<size_t>(i % 7)];
        c = TCalendarData{};
        c.Date = start + i;
        const Ymd day = Split(c.Date);
        const int dow = rtl::DayOfWeek(c.Date);
        c.Selected = rtl::DateOf(c.Date) == rtl::DateOf(date_);
        c.Weekend = dow == 1 || dow == 7;
        const std::string lunar = controls::GetLunarHolDay(c.Date);
        const std::string holiday = controls::Holiday(c.Date);
        c.IsLunarHoliday = !lunar.empty();
        c.IsHoliday = !holiday.empty();
        // Comparing the month number alone is enough, since 42 days in a row can't reach the same
        // month of another year.
        c.InPeriod = day.m == cur.m;
        c.FontSize = 9;
        // Today is the full date, not the same day number of another month.
        const bool isToday = c.InPeriod && rtl::DateOf(c.Date) == today;
        // Only one caption fits, so the order decides: today, lunar holiday, holiday, day number.
        // Each Show flag holds back only its own text, so with ShowLunar off a day that is both
        // shows its holiday name. The IsLunarHoliday and IsHoliday marks are set regardless of the
        // flags.
        if (isToday && ShowToday)
            c.Caption = TodayText;
        else if (c.IsLunarHoliday && ShowLunar)
            c.Caption = lunar;
        else if (c.IsHoliday && ShowHoliday)
            c.Caption = holiday;
        else
            c.Caption = std::to_string(day.d);
        c.FontColor = c.InPeriod ? CurrentTextColor : OtherTextColor;
        c.Today = isToday;
    }
}

void TCalendarInfo::BuildMonths() {
    const Ymd cur = Split(date_);
    const Ymd now = Split(rtl::Date());
    for (int32_t i = 0; i < 12; ++i) {
        TCalendarData& c = Cells[static_cast<size_t>(i / 4)][static_cast<size_t>(i % 4)];
        c = TCalendarData{};
        c.Caption = std::to_string(i + 1) + "月";
        // Keeps the day of the current date where the month has it: from 31 January, cell 4
        // carries 30 April.
        c.Date = MoveTo(date_, cur.y, i + 1);
        c.Selected = cur.m == i + 1;
        c.Today = now.y == cur.y && now.m == i + 1;
        c.InPeriod = true;
        c.FontSize = 9;
        c.FontColor = CurrentTextColor;
    }
}

void TCalendarInfo::BuildYears() {
    const Ymd cur = Split(date_);
    // Integer division drops the last digit: 2024 / 10 * 10 = 2020, so the cells run from 2020 to
    // 2029.
    const int decade = cur.y / 10 * 10;
    const int thisYear = rtl::CurrentYear();
    for (int32_t i = 0; i < 12; ++i) {
        TCalendarData& c = Cells[static_cast<size_t>(i / 4)][static_cast<size_t>(i % 4)];
        c = TCalendarData{};
        c.FontSize = 9;
        c.FontColor = CurrentTextColor;
        c.Date = date_;
        const int year = decade + i;
        // The 4 x 3 grid has two cells more than a decade has years, and the first decade would
        // begin with year 0. Such cells keep an empty caption and InPeriod false, which stops them
        // from being hovered or clicked.
        if (i >= 10 || year < 1) continue;
        c.Caption = std::to_string(year);
        c.Date = MoveTo(date_, year, cur.m);
        c.Selected = year == cur.y;
        c.Today = year == thisYear;
        c.InPeriod = true;
    }
}

// --- TvqKoCalendarForm

namespace {

// The arrow pictures: one or two chevrons in a 20 x 28 cell.
void DrawChevrons(vcl::TPicture* picture, bool right, bool doubled, vcl::TColor color) {
    vcl::TBitmap bmp;
    bmp.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    bmp.SetSize(20, 28);
    vcl::TCanvas* c = bmp.Canvas();
    c->Brush()->SetColor(vcl::clWhite);
    c->FillRect(vcl::RECT{0, 0, 20, 28});
    c->Pen()->SetColor(color);
    const int count = doubled ? 2 : 1;
    for (int k = 0; k < count; ++k) {
        // Each chevron is 5 pixels wide: a single one covers columns 8 to 12, a double one 6 to 10
        // and 11 to 15.
        const int x = (doubled ? 6 : 8) + k * 5;
        for (int i = 0; i <= 4; ++i) {
            const int px = right ? x + i : x + 4 - i;
            // The two strokes start at rows 10 and 18 and meet at row 14 when i is 4. Counting px
            // up puts that tip on the right, counting it down puts it on the left.
            c->SetPixel(px, 14 - 4 + i, color);
            c->SetPixel(px, 14 + 4 - i, color);
        }
    }
    picture->SetGraphic(&bmp);
}

} // namespace

TvqKoCalendarForm::TvqKoCalendarForm(vcl::TComponent* owner)
    : vcl::TForm(owner), info_(std::make_unique<TCalendarInfo>()) {
    SetBorderStyle(vcl::TFormBorderStyle::bsNone);
    SetColor(vcl::clWhite);
    SetCaption("日历窗口");
    Font()->SetName("Arial");
    Font()->SetHeight(-12);
    SetClientWidth(317);
    SetClientHeight(271);

    pnlHeaderArea = new controls::TMorvPanel(this);
    pnlHeaderArea->SetParent(this);
    pnlHeaderArea->SetBorderOuter(controls::TFrameStyle::fsNone);
    // The 245 pixels divide into two arrows of 20, the date panel of 165 and two more arrows of
    // 20. The arrow offsets and pnl_Date's bounds rest on this sum, so a new width means changing
    // them together.
    pnlHeaderArea->SetBounds(33, 12, 245, 28);
    pnlHeaderArea->SetColor(vcl::clWhite);
    imgPrevYear = MakeArrow(0, false, true);
    imgPrevMonth = MakeArrow(20, false, false);
    imgNextMonth = MakeArrow(245 - 40, true, false);
    imgNextYear = MakeArrow(245 - 20, true, true);
    imgPrevYear->OnClick = [this](vcl::TObject*) { PrevYear(); };
    imgPrevMonth->OnClick = [this](vcl::TObject*) { PrevMonth(); };
    imgNextMonth->OnClick = [this](vcl::TObject*) { NextMonth(); };
    imgNextYear->OnClick = [this](vcl::TObject*) { NextYear(); };

    pnl_Date = new controls::TMorvPanel(this);
    pnl_Date->SetParent(pnlHeaderArea);
    pnl_Date->SetBorderOuter(controls::TFrameStyle::fsNone);
    pnl_Date->SetBounds(40, 0, 165, 28);
    pnl_Date->SetColor(vcl::clWhite);
    auto label = [this](const char* caption, int32_t left, vcl::TAlignment a) {
        auto* l = new vcl::TLabel(this);
        l->SetParent(pnl_Date);
        l->SetAutoSize(false);
        l->SetTransparent(true);
        l->SetBounds(left, 0, 82, 28);
        l->SetCaption(caption);
        l->SetAlignment(a);
        l->SetLayout(vcl::TTextLayout::tlCenter);
        l->Font()->SetName("Arial");
        l->Font()->SetHeight(-12);
        l->Font()->SetColor(kLabelNormal);
        l->SetCursor(vcl::crHandPoint);
        l->OnMouseEnter = [l](vcl::TObject*) { l->Font()->SetColor(kLabelHover); };
        l->OnMouseLeave = [l](vcl::TObject*) { l->Font()->SetColor(kLabelNormal); };
        return l;
    };
    // The year ends at pixel 82 right-aligned and the month starts at 83 left-aligned, so the two
    // read as one caption. The texts are placeholders until the first Refresh.
    lbl_Year = label("2000年", 0, vcl::TAlignment::taRightJustify);
    lbl_Month = label("x月", 83, vcl::TAlignment::taLeftJustify);
    lbl_Year->OnClick = [this](vcl::TObject*) { info_->SetViewMode(TCalendarMode::cmYears); };
    lbl_Month->OnClick = [this](vcl::TObject*) { info_->SetViewMode(TCalendarMode::cmMonths); };

    pnlWeekArea = new controls::TMorvPanel(this);
    pnlWeekArea->SetParent(this);
    pnlWeekArea->SetBorderOuter(controls::TFrameStyle::fsNone);
    // Left edge and width match pnlDateArea, and 7 labels of 39 pixels make up the 273, which
    // keeps the day names above their columns.
    pnlWeekArea->SetBounds(22, 45, 273, 30);
    pnlWeekArea->SetColor(vcl::RGB(245, 245, 245));
    const char* days[] = {"日", "一", "二", "三", "四", "五", "六"};
    for (int i = 0; i < 7; ++i) {
        auto* l = new vcl::TLabel(this);
        l->SetParent(pnlWeekArea);
        l->SetAutoSize(false);
        l->SetTransparent(true);
        l->SetBounds(i * 39, 0, 39, 30);
        l->SetCaption(days[i]);
        l->SetAlignment(vcl::TAlignment::taCenter);
        l->SetLayout(vcl::TTextLayout::tlCenter);
        l->Font()->SetColor(i == 0 || i == 6 ? info_->WeekendLabelColor : info_->WeekdayLabelColor);
    }

    pnlDateArea = new controls::TVantrelGridPanel(this);
    pnlDateArea->SetParent(this);
    pnlDateArea->SetBounds(22, 80, 273, 175);
    pnlDateArea->SetMargins(5, 5);
    pnlDateArea->Font()->SetName("Arial");
    pnlDateArea->Font()->SetHeight(-15);
    pnlDateArea->SetGrid(7, 6);
    pnlDateArea->OnBeforeDrawGridCell = [this](vcl::TObject*, vcl::TCanvas* c, int32_t col, int32_t row,
                                               vcl::RECT r, bool&) { DrawCell(c, col, row, r); };
    pnlDateArea->OnMouseMove = [this](vcl::TObject*, vcl::TShiftState, int32_t x, int32_t y) {
        GridMouseMove(x, y);
    };
    pnlDateArea->OnMouseLeave = [this](vcl::TObject*) { ClearHover(); };
    // Acts on release of the left button, and only when CellAt finds a cell under the pointer.
    pnlDateArea->OnMouseUp = [this](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int32_t x,
                                    int32_t y) {
        int32_t col = 0, row = 0;
        if (b == vcl::TMouseButton::mbLeft && pnlDateArea->CellAt(vcl::POINT{x, y}, col, row))
            ClickCell(col, row);
    };

    // Connected after all controls exist, because Refresh and LayoutView use the labels and
    // panels. The Rebuild that follows then fills the cells and, through OnChange, sets the real
    // captions and colours.
    info_->OnChange = [this](vcl::TObject*) { Refresh(); };
    info_->OnCalendarModeChange = [this](vcl::TObject*) { LayoutView(); };
    info_->Rebuild();
}

// Both handlers capture this, so they are cut off before the form and its controls are torn down.
TvqKoCalendarForm::~TvqKoCalendarForm() {
    info_->OnChange = nullptr;
    info_->OnCalendarModeChange = nullptr;
}

// Left counts from the edge of pnlHeaderArea, which must exist before the call. The same shape is
// drawn twice, grey for rest and blue for hover.
controls::TVantrelImage* TvqKoCalendarForm::MakeArrow(int32_t left, bool right, bool doubled) {
    auto* img = new controls::TVantrelImage(this);
    img->SetParent(pnlHeaderArea);
    img->SetBounds(left, 0, 20, 28);
    img->SetCursor(vcl::crHandPoint);
    DrawChevrons(img->Picture(), right, doubled, vcl::RGB(153, 153, 153));
    DrawChevrons(img->HoverPicture(), right, doubled, kLabelHover);
    return img;
}

void TvqKoCalendarForm::CreateParams(vcl::TCreateParams& p) {
    vcl::TForm::CreateParams(p);
    // Assigned rather than added, so the styles the base call filled in for an ordinary form are
    // dropped; this has to follow that call. As a tool window the calendar gets no taskbar button,
    // and topmost keeps it above the form it belongs to.
    p.Style = winapi::WS_POPUP;
    p.ExStyle |= winapi::WS_EX_TOOLWINDOW | winapi::WS_EX_TOPMOST;
    p.WindowClassStyle |= CS_SAVEBITS | CS_DROPSHADOW;
}

// Fits the window to the view: month and year views have no weekday row, so the grid moves up into
// its place and the window gets shorter.
void TvqKoCalendarForm::LayoutView() {
    const bool days = info_->ViewMode() == TCalendarMode::cmDays;
    const int32_t weekRoom = pnlWeekArea->Height() + 5;
    lbl_Month->SetVisible(days);
    imgPrevMonth->SetVisible(days);
    imgNextMonth->SetVisible(days);
    pnlWeekArea->SetVisible(days);
    if (days) {
        lbl_Year->SetBounds(0, 0, 82, 28);
        lbl_Year->SetAlignment(vcl::TAlignment::taRightJustify);
        // The flag makes each shift happen once: going from months to years must not shrink the
        // window again. With weekRoom 30 + 5 = 35, collapsing takes the grid from 80 to 45 and the
        // height from 271 to 236, and this branch restores both.
        if (collapsed_) {
            pnlDateArea->SetTop(pnlWeekArea->Top() + pnlWeekArea->Height() + 5);
            SetClientHeight(ClientHeight() + weekRoom);
            collapsed_ = false;
        }
    } else {
        lbl_Year->SetBounds(0, 0, pnl_Date->Width(), 28);
        lbl_Year->SetAlignment(vcl::TAlignment::taCenter);
        if (!collapsed_) {
            pnlDateArea->SetTop(pnlWeekArea->Top());
            SetClientHeight(ClientHeight() - weekRoom);
            collapsed_ = true;
        }
    }
    pnlDateArea->SetGrid(info_->Columns(), info_->Rows());
    Invalidate();
}

void TvqKoCalendarForm::Refresh() {
    const TDateTime d = info_->Date();
    if (info_->ViewMode() == TCalendarMode::cmYears) {
        const int decade = Split(d).y / 10 * 10;
        TDateTime a = d, b = d;
        // The lowest decade starts at 0, which is no valid year, so its caption starts at year 1.
        // Should an encoding fail, a or b stays at the current date.
        rtl::TryEncodeDate(std::max(decade, 1), 1, 1, a);
        rtl::TryEncodeDate(decade + 9, 1, 1, b);
        lbl_Year->SetCaption(Fmt(info_->YearFmt, a) + "－" + Fmt(info_->YearFmt, b));
    } else {
        lbl_Year->SetCaption(Fmt(info_->YearFmt, d));
    }
    lbl_Month->SetCaption(Fmt(info_->MonthFmt, d));
    // Colours are carried to the panels here, so a changed colour in info_ takes effect at the
    // next OnChange.
    pnlDateArea->SetColor(info_->BackColor());
    pnlHeaderArea->SetColor(info_->MonthBackColor());
    pnl_Date->SetColor(info_->MonthBackColor());
    pnlWeekArea->SetColor(info_->WeekBackColor());
    pnlDateArea->Invalidate();
}

void TvqKoCalendarForm::DrawCell(vcl::TCanvas* canvas, int32_t col, int32_t row, vcl::RECT rect) {
    // The panel's grid and Cells are sized separately, so a cell without a counterpart is left
    // undrawn.
    if (row >= static_cast<int32_t>(info_->Cells.size()) ||
        col >= static_cast<int32_t>(info_->Cells[static_cast<size_t>(row)].size()))
        return;
    const TCalendarData& cell = info_->Cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
    if (OnDrawCaption) {
        // The handler works on a copy: what it changes doesn't reach Cells, and Handled is the one
        // answer read back. Setting it replaces all the drawing below.
        TCalendarData copy = cell;
        copy.Handled = false;
        OnDrawCaption(canvas, rect, copy);
        if (copy.Handled) return;
    }
    canvas->Font()->SetName("Arial");
    canvas->Font()->SetColor(cell.FontColor);
    canvas->Font()->SetSize(cell.FontSize);
    canvas->Font()->SetStyle(cell.Today && info_->ShowToday ? vcl::fsBold : 0);
    vcl::TColor text = cell.FontColor;
    bool circle = true;
    // One look wins where several apply: hover before selected before today. Other cells get no
    // disc and keep their own font colour.
    if (cell.Hover) {
        canvas->Pen()->SetColor(info_->HoverBackColor());
        canvas->Brush()->SetColor(info_->HoverBackColor());
        text = info_->HoverTextColor();
    } else if (cell.Selected) {
        canvas->Pen()->SetColor(info_->SelectBackColor());
        canvas->Brush()->SetColor(info_->SelectBackColor());
        text = info_->SelectTextColor();
    } else if (cell.Today) {
        canvas->Brush()->SetColor(info_->TodayBackColor());
        canvas->Pen()->SetColor(info_->TodayTextColor());
        text = info_->TodayTextColor();
    } else {
        circle = false;
    }
    if (circle) {
        vcl::RECT r{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
        // Measuring a fixed wide sample instead of the cell's caption gives all discs in a view
        // the same size.
        const char* sample = info_->ViewMode() == TCalendarMode::cmDays     ? "29日"
                             : info_->ViewMode() == TCalendarMode::cmMonths ? "12月"
                                                                            : "9999";
        const int32_t sw = canvas->TextWidth(sample);
        // Narrows a wide cell to the sample plus 6 pixels on each side, then cuts the longer
        // dimension to make a circle. A 68 x 58 cell at 0,0 with sw 30 starts as 66 x 56, becomes
        // 42 wide from 13 to 55, then loses 7 at the top and ends as 42 x 42.
        if ((r.Width() - sw) / 2 > 6) {
            const int32_t mid = (r.left + r.right) / 2;
            r.left = mid - (sw + 12) / 2;
            r.right = r.left + sw + 12;
        }
        if (r.Width() > r.Height()) {
            const int32_t cut = (r.Width() - r.Height()) / 2;
            r.left += cut;
            r.right = r.left + r.Height();
        } else if (r.Height() > r.Width()) {
            const int32_t cut = (r.Height() - r.Width()) / 2;
            r.top += cut;
            r.bottom = r.top + r.Width();
        }
        canvas->Ellipse(r.left, r.top, r.right, r.bottom);
    }
    // The caption is drawn 12 pixels high whatever the cell's FontSize; that size has only served
    // to measure the sample.
    canvas->Font()->SetHeight(-12);
    canvas->Font()->SetColor(text);
    // A clear brush lets the disc show behind the text. Solid is set again afterwards for the next
    // cell drawn on the same canvas.
    canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    vcl::RECT tr{rect.left + 1, rect.top, rect.right + 1, rect.bottom};
    canvas->DrawText(cell.Caption, tr, vcl::DT_CENTER | vcl::DT_VCENTER | vcl::DT_SINGLELINE);
    canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
}

// Goes over all cells, so the old mark is removed in the same pass that sets the new one. The
// panel is redrawn only when a mark changed, which spares a repaint for moves within one cell.
void TvqKoCalendarForm::GridMouseMove(int32_t x, int32_t y) {
    int32_t col = -1, row = -1;
    if (!pnlDateArea->CellAt(vcl::POINT{x, y}, col, row)) col = row = -1;
    bool changed = false;
    for (int32_t r = 0; r < static_cast<int32_t>(info_->Cells.size()); ++r)
        for (int32_t c = 0; c < static_cast<int32_t>(info_->Cells[static_cast<size_t>(r)].size()); ++c) {
            TCalendarData& cell = info_->Cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
            const bool hover = r == row && c == col && cell.InPeriod;
            changed = changed || hover != cell.Hover;
            cell.Hover = hover;
        }
    if (changed) pnlDateArea->Invalidate();
}

void TvqKoCalendarForm::ClearHover() {
    // A point outside the panel matches no cell, so every hover mark is cleared.
    GridMouseMove(-1, -1);
}

void TvqKoCalendarForm::ClickCell(int32_t col, int32_t row) {
    if (row < 0 || row >= static_cast<int32_t>(info_->Cells.size()) || col < 0 ||
        col >= static_cast<int32_t>(info_->Cells[static_cast<size_t>(row)].size()))
        return;
    // Must be a copy: SetViewMode below replaces Cells, and a reference would dangle before
    // cell.Date is used.
    const TCalendarData cell = info_->Cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
    // A cell outside the period shown (another month's day, an empty year cell) does nothing.
    if (!cell.InPeriod) return;
    // Relies on TCalendarMode running from fine to coarse. In a day calendar showing years, a
    // click on 2026 leads to the months of 2026 and a click there to the days; OnSelect isn't
    // asked and the window stays open.
    if (info_->ViewMode() > info_->CalendarMode()) {
        info_->SetViewMode(info_->ViewMode() == TCalendarMode::cmYears ? TCalendarMode::cmMonths
                                                                       : TCalendarMode::cmDays);
        info_->SetDate(cell.Date);
        return;
    }
    bool canSelect = true;
    // The listener can refuse the date by clearing canSelect; the old date then stays and the
    // calendar remains open. It is asked before the date is stored, so it has to use its argument
    // rather than the calendar's date.
    if (OnSelect) OnSelect(cell.Date, canSelect);
    if (!canSelect) return;
    // Stored before closing, so that OnHidden, raised from HideCalendar, finds the picked date in
    // place.
    info_->SetDate(cell.Date);
    HideCalendar();
}

void TvqKoCalendarForm::PrevMonth() {
    const Ymd a = Split(info_->Date());
    info_->SetDate(MoveTo(info_->Date(), a.y, a.m - 1));
}

void TvqKoCalendarForm::NextMonth() {
    const Ymd a = Split(info_->Date());
    info_->SetDate(MoveTo(info_->Date(), a.y, a.m + 1));
}

void TvqKoCalendarForm::PrevYear() {
    const Ymd a = Split(info_->Date());
    // In the year view a step is a whole decade, matching the ten years shown. A step that would
    // leave years 1 to 9999 has no effect, as MoveTo then returns the date unchanged.
    const int step = info_->ViewMode() == TCalendarMode::cmYears ? 10 : 1;
    info_->SetDate(MoveTo(info_->Date(), a.y - step, a.m));
}

void TvqKoCalendarForm::NextYear() {
    const Ymd a = Split(info_->Date());
    const int step = info_->ViewMode() == TCalendarMode::cmYears ? 10 : 1;
    info_->SetDate(MoveTo(info_->Date(), a.y + step, a.m));
}

void TvqKoCalendarForm::Popup(int32_t x, int32_t y) {
    SetBounds(x, y, Width(), Height());
    // Set before Show, so a deactivation that arrives while the window opens can already close it.
    shown_ = true;
    Show();
}

void TvqKoCalendarForm::HideCalendar() {
    // Hiding can deactivate the window, and Deactivate calls this method again. Clearing shown_
    // before Hide makes that second call return here, so OnHidden is raised once per Popup.
    if (!shown_) return;
    shown_ = false;
    Hide();
    // A view left coarser (months, years) would otherwise round every later date.
    info_->SetViewMode(info_->CalendarMode());
    if (OnHidden) OnHidden();
}

void TvqKoCalendarForm::Deactivate() {
    vcl::TForm::Deactivate();
    // Closes the calendar when the user turns to another window, without changing the date.
    HideCalendar();
}

void TvqKoCalendarForm::Paint() {
    vcl::TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    c->Pen()->SetColor(vcl::RGB(228, 229, 232));
    c->Pen()->SetWidth(2);
    // The clear brush keeps the rounded frame from painting over the background just filled.
    c->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    c->RoundRect(1, 1, Width() - 3, Height() - 3, 20, 20);
    c->Pen()->SetWidth(1);
    // The line under the header: 12 + 28 + 2 puts it at 42, between the header and the weekday row
    // at 45.
    const int32_t y = pnlHeaderArea->Top() + pnlHeaderArea->Height() + 2;
    c->MoveTo(1, y);
    c->LineTo(Width() - 3, y);
    c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
}
