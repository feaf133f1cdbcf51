// The drop-down calendar of the date edit: a borderless popup with a header (year, month,
// arrows), a week row and a grid of days (7 x 6), months (4 x 3) or years (4 x 3). The
// calendar's data and settings live in TCalendarInfo, which builds the cells of a view.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/MorvPanel.h"
#include "controls/VantrelGridPanel.h"
#include "controls/VantrelImage.h"
#include "rtl/DateTime.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

enum class TCalendarMode { cmDays, cmMonths, cmYears };

struct TCalendarData {
    std::string Caption;
    rtl::TDateTime Date = 0;
    bool Selected = false;
    bool Hover = false;
    bool InPeriod = false;
    bool Today = false;
    bool Weekend = false;
    bool IsLunarHoliday = false;
    bool IsHoliday = false;
    bool Handled = false;
    int32_t FontSize = 9;
    vcl::TColor FontColor = 0;
};

using TCalendarColArray = std::vector<TCalendarData>;
using TCalendarRowArray = std::vector<TCalendarColArray>;

class TCalendarInfo : public vcl::TPersistent {
public:
    TCalendarInfo();
    // Only from another TCalendarInfo; anything else raises EConvertError.
    void Assign(vcl::TPersistent* source) override;

    std::string YearFmt = "yyyy年  ";
    std::string MonthFmt = "m月";
    TCalendarRowArray Cells;
    bool ShowToday = false;
    bool ShowLunar = false;
    bool ShowHoliday = false;
    vcl::TColor CurrentTextColor = vcl::RGB(55, 55, 55);
    vcl::TColor OtherTextColor = vcl::RGB(204, 204, 204);
    vcl::TColor WeekendLabelColor = vcl::RGB(114, 114, 114);
    vcl::TColor WeekdayLabelColor = vcl::RGB(114, 114, 114);
    std::string TodayText = "今天";
    vcl::TNotifyEvent OnChange;
    vcl::TNotifyEvent OnCalendarModeChange;

    rtl::TDateTime Date() const { return date_; }
    // By the view shown: days the date part, months the first of the month, years the
    // first of the year. An equal value changes nothing; a change rebuilds.
    void SetDate(rtl::TDateTime d) { SetDateBy(viewMode_, d); }
    // The same by the rule of the given mode, whatever view is shown.
    void SetDateBy(TCalendarMode mode, rtl::TDateTime d);
    TCalendarMode CalendarMode() const { return calendarMode_; }
    void SetCalendarMode(TCalendarMode m);
    TCalendarMode ViewMode() const { return viewMode_; }
    void SetViewMode(TCalendarMode m);
    int32_t Columns() const { return columns_; }
    int32_t Rows() const { return rows_; }
    // Fills the grid of the view, then OnChange.
    void Rebuild();

#define QOR_CALENDAR_COLOR(Name, Init)                                                                       \
    vcl::TColor Name() const {                                                                               \
        return Name##_;                                                                                      \
    }                                                                                                        \
    void Set##Name(vcl::TColor c) {                                                                          \
        if (c == Name##_) return;                                                                            \
        Name##_ = c;                                                                                         \
        Rebuild();                                                                                           \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    vcl::TColor Name##_ = Init;                                                                              \
                                                                                                             \
public:
    QOR_CALENDAR_COLOR(WeekBackColor, vcl::RGB(245, 245, 245))
    QOR_CALENDAR_COLOR(HoverBackColor, vcl::RGB(180, 212, 250))
    QOR_CALENDAR_COLOR(HoverTextColor, vcl::clWhite)
    QOR_CALENDAR_COLOR(SelectBackColor, vcl::RGB(66, 133, 250))
    QOR_CALENDAR_COLOR(SelectTextColor, vcl::clWhite)
    QOR_CALENDAR_COLOR(BackColor, vcl::clWhite)
    QOR_CALENDAR_COLOR(MonthBackColor, vcl::clWhite)
    QOR_CALENDAR_COLOR(TodayTextColor, vcl::RGB(66, 133, 250))
    QOR_CALENDAR_COLOR(TodayBackColor, vcl::clWhite)
    QOR_CALENDAR_COLOR(MonthTextColor, vcl::RGB(53, 53, 53))
#undef QOR_CALENDAR_COLOR

private:
    void BuildDays();
    void BuildMonths();
    void BuildYears();

    rtl::TDateTime date_ = rtl::MinDateTime;
    TCalendarMode calendarMode_ = TCalendarMode::cmDays;
    TCalendarMode viewMode_ = TCalendarMode::cmDays;
    int32_t columns_ = 7;
    int32_t rows_ = 6;
};

class TvqKoCalendarForm : public vcl::TForm {
public:
    explicit TvqKoCalendarForm(vcl::TComponent* owner);
    ~TvqKoCalendarForm() override;

    TCalendarInfo* Info() const { return info_.get(); }
    bool Shown() const { return shown_; }
    bool Collapsed() const { return collapsed_; }

    controls::TMorvPanel* pnlHeaderArea = nullptr;
    controls::TVantrelImage* imgPrevYear = nullptr;
    controls::TVantrelImage* imgPrevMonth = nullptr;
    controls::TVantrelImage* imgNextMonth = nullptr;
    controls::TVantrelImage* imgNextYear = nullptr;
    controls::TMorvPanel* pnl_Date = nullptr;
    vcl::TLabel* lbl_Year = nullptr;
    vcl::TLabel* lbl_Month = nullptr;
    controls::TMorvPanel* pnlWeekArea = nullptr;
    controls::TVantrelGridPanel* pnlDateArea = nullptr;

    // Set by the date edit: a chosen date (may refuse), a cell's own drawing, the hide.
    std::function<void(rtl::TDateTime date, bool& canSelect)> OnSelect;
    std::function<void(vcl::TCanvas* canvas, const vcl::RECT& rect, TCalendarData& data)> OnDrawCaption;
    std::function<void()> OnHidden;

    // Shows the form as a popup at (x, y) and marks it shown.
    void Popup(int32_t x, int32_t y);
    void HideCalendar();
    // A click on the cell (col, row) of the grid.
    void ClickCell(int32_t col, int32_t row);
    void PrevMonth();
    void NextMonth();
    void PrevYear();
    void NextYear();
    // The header and grid as the view shows them now.
    void Refresh();

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void Paint() override;
    void Deactivate() override;

private:
    void LayoutView();
    void DrawCell(vcl::TCanvas* canvas, int32_t col, int32_t row, vcl::RECT rect);
    void GridMouseMove(int32_t x, int32_t y);
    void ClearHover();
    controls::TVantrelImage* MakeArrow(int32_t left, bool right, bool doubled);

    std::unique_ptr<TCalendarInfo> info_;
    bool collapsed_ = false;
    bool shown_ = false;
};
