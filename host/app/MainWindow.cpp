#include "MainWindow.h"

#include <algorithm>

#include "winapi/Desktop.h"

namespace qorhost {

using namespace vcl;
using controls::TMorvPanel;

namespace {

// TColor holds blue, green, red from the high byte down: 0x5A3A1E is red 1E, green 3A, blue 5A, a
// dark blue.
constexpr TColor kNavigationColor = 0x5A3A1E;
constexpr TColor kChosenColor = 0xB77A2E;

TMorvPanel* Panel(TWinControl* parent, TAlign align, TColor color) {
    auto* panel = new TMorvPanel(parent);
    panel->SetParent(parent);
    panel->SetBorderOuter(controls::TFrameStyle::fsNone);
    panel->SetAlign(align);
    panel->SetColor(color);
    return panel;
}

// A smaller screen gets a smaller window, so no part of it lies off the screen.
void FitIntoWorkArea(TForm& form, int32_t left, int32_t top, int32_t width, int32_t height) {
    const winapi::RECT area = winapi::GetWorkArea();
    const int32_t roomX = area.right - area.left, roomY = area.bottom - area.top;
    width = std::min(width, roomX);
    height = std::min(height, roomY);
    form.SetBounds(area.left + std::clamp(left, 0, roomX - width),
                   area.top + std::clamp(top, 0, roomY - height), width, height);
}

} // namespace

const std::vector<TModule>& Modules() {
    static const std::vector<TModule> modules = {
        {"15-01-00-00", "三方协议缴款"},
        {"15-02-00-00", "银行端凭证缴款"},
        {"15-03-00-00", "缴款记录查询"},
        {"15-04-00-00", "银联缴款"},
    };
    return modules;
}

TMainWindow::TMainWindow(TComponent* owner, TShowView showView)
    : TForm(owner), showView_(std::move(showView)) {
    SetCaption("生产经营所得网上缴款");
    FitIntoWorkArea(*this, 40, 30, 1480, 760);
    SetColor(clWhite);
    Font()->SetName("微软雅黑");
    Font()->SetHeight(-14);

    navigation_ = Panel(this, TAlign::alLeft, kNavigationColor);
    navigation_->SetWidth(190);
    auto* title = Panel(navigation_, TAlign::alTop, kNavigationColor);
    title->SetHeight(56);
    title->SetCaption("网上缴款");
    title->Font()->SetColor(clWhite);
    title->Font()->SetHeight(-18);
    for (const TModule& m : Modules()) {
        auto* entry = Panel(navigation_, TAlign::alTop, kNavigationColor);
        entry->SetHeight(44);
        entry->SetTop(1000);
        entry->SetName(std::string("nav") + m.code);
        entry->SetCaption(m.name);
        entry->Font()->SetColor(clWhite);
        entry->SetCursor(crHandPoint);
        entry->SetHint(m.code);
        const std::string code = m.code;
        entry->OnClick = [this, code](TObject*) { OpenModule(code); };
        entries_[code] = entry;
    }
    status_ = Panel(this, TAlign::alBottom, 0xF5F5F5);
    status_->SetHeight(24);
    status_->SetAlignment(TAlignment::taLeftJustify);
    content_ = Panel(this, TAlign::alClient, clWhite);
    SetStatus("请选择左侧的缴款模块。");
}

host::THostViewWindow* TMainWindow::ModuleWindow(const std::string& code) const {
    auto it = windows_.find(code);
    return it == windows_.end() ? nullptr : it->second;
}

bool TMainWindow::OpenModule(const std::string& code) {
    host::THostViewWindow* window = ModuleWindow(code);
    if (!window) {
        // A missing callback counts as -1, the same as a refused code. The return below comes
        // before any change, so the module shown, its highlight and current_ stay as they were.
        int32_t view = showView_ ? showView_(code.c_str()) : -1;
        if (view == -1) {
            SetStatus("模块 " + code + " 无法打开。");
            return false;
        }
        window = NewForm<host::THostViewWindow>(this);
        window->SetParent(content_);
        window->SetAlign(TAlign::alClient);
        window->OnViewClose = [this, code](HWND, int32_t) { SetStatus("模块 " + code + " 已关闭。"); };
        windows_[code] = window;
        window->Show();
        window->Embed(static_cast<HWND>(view));
    }
    // Shows the chosen window and hides the others; hidden ones stay in windows_ with their views.
    for (auto& [other, w] : windows_)
        w->SetVisible(other == code);
    for (auto& [other, entry] : entries_)
        entry->SetColor(other == code ? kChosenColor : kNavigationColor);
    current_ = code;
    for (const TModule& m : Modules())
        if (code == m.code) SetStatus(std::string(m.code) + "  " + m.name);
    return true;
}

// The two spaces serve as a left margin, and StatusText() returns them too.
void TMainWindow::SetStatus(const std::string& text) {
    status_->SetCaption("  " + text);
}

} // namespace qorhost
