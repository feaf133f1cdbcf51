/*
 * Draws a soft shadow around a dialog with a separate layered window that is placed directly
 * behind it and lets the mouse through. The shadow namespace blurs a white square into a template,
 * and Assemble spreads it over the size asked for; dialogs with a complex region get an outline of
 * their own in BuildRegionShadow. SetOwnerForm hooks the dialog's window procedure, and
 * OwnerWndProc turns its messages into building, placing, showing or hiding. One timer serves
 * FadeTimer, ImageTimer and Watchdog in turn by changing its handler.
 */
#include "f_ShadowFrame.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <array>
#include <exception>

#include "rtl/SysUtils.h"
#include "rtl/WideString.h"
#include "winapi/DebugOutput.h"
#include "winapi/Window.h"
#include "winapi/WindowSystem.h"

using namespace vcl;
using namespace winapi;

namespace shadow {

namespace {

using TAlphaTable = std::array<std::array<uint8_t, 256>, 256>;

// Made once, on first use. An entry is channel * alpha / 255 rounded down: [200][128] gives 25600
// / 255 = 100.
const TAlphaTable& AlphaTable() {
    static const TAlphaTable table = [] {
        TAlphaTable t{};
        for (int i = 0; i < 256; ++i)
            for (int j = 0; j < 256; ++j)
                t[i][j] = static_cast<uint8_t>(i * j / 255);
        return t;
    }();
    return table;
}

uint8_t Channel(uint32_t pixel, int shift) {
    return static_cast<uint8_t>((pixel >> shift) & 0xFF);
}

// Clips against the target only, so the source block must lie inside from. Assemble counts on the
// clipping when the target is narrower than 32 and a block starts at a negative place.
void CopyBlock(const TShadowImage& from, int32_t fx, int32_t fy, TShadowImage& to, int32_t tx, int32_t ty,
               int32_t size) {
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            int32_t dx = tx + x, dy = ty + y;
            if (dx < 0 || dy < 0 || dx >= to.Width || dy >= to.Height) continue;
            to.At(dx, dy) = from.At(fx + x, fy + y);
        }
}

} // namespace

// Drops the old contents: each pixel starts at 0, fully transparent, also when the size stays the
// same. Negative sizes count as 0.
void TShadowImage::Resize(int32_t width, int32_t height) {
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    Pixels.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height), 0);
}

uint8_t Premultiplied(uint8_t channel, uint8_t alpha) {
    return AlphaTable()[channel][alpha];
}

// Pass r replaces a pixel's colour by the mean of its four diagonal neighbours r pixels away, so
// each pass reaches one pixel further. Neighbours of 255, 255, 0 and 0 give 510 >> 2 = 127. The
// top byte is kept.
void Blur(TShadowImage& image, int32_t passes) {
    const int32_t w = image.Width, h = image.Height;
    // An empty image would give std::clamp an upper bound of -1, below its lower one.
    if (w == 0 || h == 0) return;
    auto clampX = [w](int32_t x) { return std::clamp(x, 0, w - 1); };
    auto clampY = [h](int32_t y) { return std::clamp(y, 0, h - 1); };
    for (int32_t r = 1; r <= passes; ++r)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // In place: the rows above already hold this pass's values.
                const uint32_t p[4] = {
                    image.At(clampX(x - r), clampY(y - r)), image.At(clampX(x + r), clampY(y - r)),
                    image.At(clampX(x - r), clampY(y + r)), image.At(clampX(x + r), clampY(y + r))};
                uint32_t out = image.At(x, y) & 0xFF000000u;
                for (int shift : {0, 8, 16}) {
                    uint32_t sum = 0;
                    for (uint32_t q : p)
                        sum += Channel(q, shift);
                    out |= ((sum >> 2) & 0xFF) << shift;
                }
                image.At(x, y) = out;
            }
}

TShadowImage BuildTemplate(TColor shadowColor, int32_t blurPasses) {
    TShadowImage t;
    t.Resize(kTemplateSize, kTemplateSize);
    const int32_t inner = kTemplateSize - kBand; // 119
    // A white square on black, inset by the band; after the blur its brightness fades outwards and
    // serves as the alpha.
    for (int32_t y = kBand; y < inner; ++y)
        for (int32_t x = kBand; x < inner; ++x)
            t.At(x, y) = 0x00FFFFFFu;
    Blur(t, blurPasses);
    TColor rgb = ColorToRGB(shadowColor);
    const auto r = static_cast<uint8_t>(GetRValue(rgb)), g = static_cast<uint8_t>(GetGValue(rgb)),
               b = static_cast<uint8_t>(GetBValue(rgb));
    for (int32_t y = 0; y < kTemplateSize; ++y)
        for (int32_t x = 0; x < kTemplateSize; ++x) {
            // Only the ring around the square is turned into shadow colour. The top takes one row
            // more, y equal to kBand, because Assemble copies rows 0 to kBand there.
            if (!(x < kBand || x >= inner || y <= kBand || y >= inner)) continue;
            uint8_t a = Channel(t.At(x, y), 0);
            t.At(x, y) = (uint32_t{a} << 24) | (uint32_t{Premultiplied(r, a)} << 16) |
                         (uint32_t{Premultiplied(g, a)} << 8) | Premultiplied(b, a);
        }
    return t;
}

// Copies the four 32-pixel corners as they are and stretches the edges between them by repeating
// one line of the template, the one at 65. The middle, which lies behind the dialog, is left as it
// was.
void Assemble(const TShadowImage& templ, TShadowImage& target) {
    const int32_t W = target.Width, H = target.Height;
    const int32_t T = kTemplateSize;
    CopyBlock(templ, 0, 0, target, 0, 0, 32);
    CopyBlock(templ, T - 32, 0, target, W - 32, 0, 32);
    CopyBlock(templ, 0, T - 32, target, 0, H - 32, 32);
    CopyBlock(templ, T - 32, T - 32, target, W - 32, H - 32, 32);
    const int32_t mid = 65;
    // With W = 100 this fills columns 31 to 67; the corners hold 0 to 31 and 68 to 99, so no gap
    // is left.
    if (W >= 64)
        for (int32_t x = 31; x <= W - 33; ++x) {
            for (int32_t row = 0; row <= kBand; ++row)
                target.At(x, row) = templ.At(mid, row);
            for (int32_t row = H - 17; row <= H - 1; ++row)
                target.At(x, row) = templ.At(mid, row - H + T);
        }
    // The left band starts a row higher than the right one and needs one row less.
    if (H >= 63)
        for (int32_t y = 30; y <= H - 33; ++y)
            for (int32_t col = 0; col < kBand; ++col)
                target.At(col, y) = templ.At(col, mid);
    if (H >= 64)
        for (int32_t y = 31; y <= H - 33; ++y)
            for (int32_t col = W - 17; col <= W - 1; ++col)
                target.At(col, y) = templ.At(col - W + T, mid);
}

} // namespace shadow

namespace {

// Moves and sizes nothing; the frame change makes the system send the dialog its position
// messages, which OwnerWndProc answers.
constexpr UINT kKickFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED; // $37
constexpr UINT kQuietFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;                   // $17
constexpr UINT kShowMovedFlags = kQuietFlags | SWP_SHOWWINDOW;                                          // $57

} // namespace

TFormShadow::TFormShadow(TCustomForm* ownerDlg) : TWinControl(ownerDlg) {
    timer_ = new TTimer(this);
    timer_->SetEnabled(false);
    timer_->SetInterval(1000);
    timer_->OnTimer = [this](TObject* s) { FadeTimer(s); };
    SetVisible(false);
}

TFormShadow::~TFormShadow() {
    if (region_) DeleteObject(region_);
    // Unhooks the dialog, whose window procedure would otherwise go on calling this object.
    SetOwnerForm(nullptr);
}

void TFormShadow::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    p.WndParent = 0;
    p.Style = WS_POPUP;
    // The layered style is what UpdateLayeredWindow needs, and the no-activate style leaves the
    // focus with the dialog. The window starts off the screen and has no size until a shadow is
    // built.
    p.ExStyle = WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW;
    p.WindowClassStyle = CS_OWNDC | CS_DBLCLKS;
    p.X = -1000;
    p.Y = 0;
    p.Width = 0;
    p.Height = 0;
}

void TFormShadow::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_NCHITTEST:
        // Mouse input goes to the windows below the shadow.
        m.Result = HTTRANSPARENT;
        return;
    case WM_ERASEBKGND:
        m.Result = 1;
        return;
    case WM_WINDOWPOSCHANGED: {
        TWinControl::WndProc(m);
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(m.LParam);
        if (pos && (pos->flags & SWP_SHOWWINDOW)) FollowOwnerTransient();
        return;
    }
    default:
        TWinControl::WndProc(m);
    }
}

void TFormShadow::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TWinControl::MouseDown(button, shift, x, y);
    ShowShadow(true);
}

// When the component going away is the dialog, the shadow hides while ownerForm_ still names it
// and then lets it go, so no dangling pointer stays.
void TFormShadow::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation != TOperation::opRemove || component != ownerForm_) return;
    ShowShadow(false);
    SetOwnerForm(nullptr);
}

bool TFormShadow::OwnerHasWindow() const {
    return ownerForm_ && ownerForm_->HandleAllocated();
}

bool TFormShadow::OwnerVisible() const {
    return ownerForm_ && ownerForm_->Visible();
}

bool TFormShadow::OwnerNormal() const {
    return ownerForm_ && ownerForm_->WindowState() == TWindowState::wsNormal;
}

// Detaching comes first: the old dialog gets its procedure back and the timer stops, and only then
// is the new dialog hooked. Its procedure is saved before it is replaced, since PassOn forwards to
// it.
void TFormShadow::SetOwnerForm(TCustomForm* form) {
    if (form == ownerForm_) return;
    if (ownerForm_ && savedWndProc_) {
        ownerForm_->WindowProc = savedWndProc_;
        savedWndProc_ = nullptr;
        ownerForm_->RemoveFreeNotification(this);
        ownerHandle_ = 0;
        watching_ = false;
        timer_->SetEnabled(false);
    }
    ownerForm_ = form;
    if (form) {
        savedWndProc_ = form->WindowProc;
        form->WindowProc = [this](TMessage& m) { OwnerWndProc(m); };
        savedTransparentColor_ = form->TransparentColorValue();
        form->SetDoubleBuffered(true);
        ownerHandle_ = form->Handle();
        watching_ = true;
        SetBounds(form->Left(), form->Top(), form->Width(), form->Height());
        form->FreeNotification(this);
    }
    needRebuild_ = true;
    KickOwner(0);
}

// For a top-level window this sets the owner, not a parent. Shadow and dialog get the same one, so
// both stay above it.
void TFormShadow::SetOwnerWindow(HWND handle) {
    SetWindowLongPtrW(Handle(), GWL_HWNDPARENT, handle);
    if (OwnerHasWindow()) SetWindowLongPtrW(ownerForm_->Handle(), GWL_HWNDPARENT, handle);
}

void TFormShadow::SetShadowOffset(int32_t value) {
    if (value == shadowOffset_) return;
    shadowOffset_ = value;
    KickOwner(0);
}

void TFormShadow::SetShadowColor(TColor value) {
    if (value == shadowColor_) return;
    shadowColor_ = value;
    UpdateShadowWindow(false);
}

void TFormShadow::SetBlurPasses(int32_t value) {
    blurPasses_ = value;
}

void TFormShadow::KickOwner(UINT flags) {
    if (!OwnerHasWindow()) return;
    SetWindowPos(ownerForm_->Handle(), 0, 0, 0, 0, 0, kKickFlags | flags);
}

// Inserting after the dialog's handle puts the shadow directly behind it, so each call also
// restores the order of the two. Position, size and focus stay.
void TFormShadow::ShowShadow(bool show) {
    HWND after = OwnerHasWindow() ? ownerForm_->Handle() : HWND_TOP;
    SetWindowPos(Handle(), after, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TFormShadow::FollowOwnerTransient() {
    // A window manager keeps transients with their parent: the shadow goes where the dialog goes.
    if (OwnerHasWindow() && HandleAllocated()) FollowTransientParent(this, ownerForm_);
}

// Switching off works at once; switching on only records the request, and active_ follows about 20
// ms later in FadeTimer. Until then OwnerWndProc passes the dialog's messages on untouched.
void TFormShadow::SetActive(bool value) {
    if (value == activeRequested_) return;
    if (!value) {
        activeRequested_ = false;
        active_ = false;
        timer_->SetEnabled(false);
        ShowShadow(false);
        return;
    }
    activeRequested_ = true;
    // Asked before the dialog shows: a display that blends nothing draws the shadow over this.
    TakeBackdrop(this);
    timer_->SetInterval(20);
    timer_->OnTimer = [this](TObject* s) { FadeTimer(s); };
    timer_->SetEnabled(true);
}

void TFormShadow::FadeTimer(TObject*) {
    timer_->SetEnabled(false);
    // Set before the kick, because OwnerWndProc only forwards the resulting messages while active_
    // is false. The kick leads to OwnerPosChanged, which builds the first shadow.
    active_ = activeRequested_;
    if (OwnerHasWindow() && OwnerVisible()) KickOwner(active_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    StartImageTimer();
}

// Turning the timer off and on starts the 200 ms afresh, so a quick run of size changes ends in
// one copy of the dialog. It also displaces the watchdog until ImageTimer sets that up again.
void TFormShadow::StartImageTimer() {
    timer_->SetEnabled(false);
    timer_->SetInterval(200);
    timer_->OnTimer = [this](TObject* s) { ImageTimer(s); };
    timer_->SetEnabled(true);
}

void TFormShadow::ImageTimer(TObject*) {
    timer_->SetEnabled(false);
    // From here on the watchdog runs, also when the copy of the dialog failed.
    struct StartWatchdog {
        TFormShadow* self;
        ~StartWatchdog() {
            self->timer_->SetInterval(5000);
            self->timer_->OnTimer = [s = self](TObject* sender) { s->Watchdog(sender); };
            self->timer_->SetEnabled(true);
        }
    } watchdog{this};
    RefreshOwnerImage();
}

// Catches a dialog whose window vanished or was hidden without a message handled here. After
// hiding the shadow it rests until a later position message sets watching_ again; the timer itself
// keeps ticking.
void TFormShadow::Watchdog(TObject*) {
    if (!watching_ || ownerHandle_ == 0) return;
    try {
        bool gone = !ownerForm_ || !ownerForm_->HandleAllocated() || !IsWindow(ownerHandle_);
        if (gone || !IsWindowVisible(ownerHandle_)) {
            ShowShadow(false);
            watching_ = false;
        }
    } catch (const std::exception&) {
        timer_->SetEnabled(false);
    }
}

void TFormShadow::PassOn(TMessage& m) {
    if (savedWndProc_)
        savedWndProc_(m);
    else if (ownerForm_)
        ownerForm_->WndProc(m);
}

// While inactive it only forwards. Otherwise the dialog handles a message before the shadow acts,
// so its visibility and size are already current. WM_DESTROY is the exception: there the shadow
// hides while the dialog's handle still exists.
void TFormShadow::OwnerWndProc(TMessage& m) {
    try {
        if (!active_) {
            PassOn(m);
            return;
        }
        switch (m.Msg) {
        case WM_ACTIVATE:
        case WM_SETCURSOR:
            PassOn(m);
            ShowShadow(OwnerVisible());
            break;
        case WM_DESTROY:
            ShowShadow(false);
            PassOn(m);
            break;
        case WM_SIZE:
            if (OwnerVisible()) {
                OwnerSized(m);
            } else {
                PassOn(m);
                ShowShadow(false);
            }
            break;
        case WM_WINDOWPOSCHANGING:
        case WM_WINDOWPOSCHANGED: {
            PassOn(m);
            // Read after PassOn, so changes the dialog itself makes to the proposed position
            // count.
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(m.LParam);
            if (!OwnerVisible() || !pos)
                ShowShadow(false);
            else if (m.Msg == WM_WINDOWPOSCHANGING)
                OwnerPosChanging(*pos);
            else
                OwnerPosChanged(*pos);
            break;
        }
        case CM_SHOWINGCHANGED:
            PassOn(m);
            ShowShadow(OwnerVisible());
            break;
        default:
            PassOn(m);
        }
    } catch (const std::exception& e) {
        OutputDebugStringW(rtl::Utf8ToWide(rtl::ExceptionMessage(e)).c_str());
    }
}

void TFormShadow::OwnerSized(TMessage& m) {
    PassOn(m);
    if (m.WParam == SIZE_RESTORED)
        ShowShadow(true);
    else if (m.WParam == SIZE_MINIMIZED || m.WParam == SIZE_MAXIMIZED)
        ShowShadow(false);
}

void TFormShadow::PlaceBehindOwner(int32_t x, int32_t y) {
    SetWindowPos(Handle(), ownerForm_->Handle(), x - shadow::kBand + shadowOffset_,
                 y - shadow::kBand + shadowOffset_, shadowBitmap_.Width, shadowBitmap_.Height,
                 SWP_NOACTIVATE);
}

// Sees a change before it happens and builds early only when the dialog gets smaller; growth waits
// for OwnerPosChanged.
void TFormShadow::OwnerPosChanging(const WINDOWPOS& pos) {
    if (!active_ || !OwnerNormal() || (pos.flags & SWP_HIDEWINDOW)) {
        ShowShadow(false);
        return;
    }
    // Zero order and size are what KickOwner passes: there is nothing to build, so a shadow that
    // already exists is just shown.
    if (pos.hwndInsertAfter == 0 && pos.cx == 0 && pos.cy == 0) {
        if (shadowBitmap_.Width >= 6 && shadowBitmap_.Height >= 6) {
            ShowShadow(true);
            watching_ = true;
        }
        return;
    }
    if (pos.flags & SWP_NOSIZE) return;
    bool shrinks = pos.cx < ownerForm_->Width() || pos.cy < ownerForm_->Height();
    if (!shrinks || pos.cx < 1 || pos.cy < 1) return;
    // A shrinking dialog never shows old shadow outside its new bounds.
    BuildShadow(pos.cx, pos.cy);
    PlaceBehindOwner(pos.x, pos.y);
    swpFlags_ = 0;
    StartImageTimer();
    watching_ = true;
}

void TFormShadow::OwnerPosChanged(const WINDOWPOS& pos) {
    const int32_t w = ownerForm_->Width(), h = ownerForm_->Height();
    // A move without a new size: a 300 x 200 dialog still fits its 332 x 232 bitmap, so the window
    // is moved without building.
    if ((pos.flags & SWP_NOMOVE) == 0 && shadowBitmap_.Width == w + 32 && shadowBitmap_.Height == h + 32) {
        swpFlags_ |= pos.flags & SWP_HIDEWINDOW;
        if (swpFlags_ == 0) swpFlags_ = kShowMovedFlags;
        PlaceBehindOwner(pos.x, pos.y);
        SetWindowPos(Handle(), 0, 0, 0, 0, 0, swpFlags_ | kQuietFlags);
        watching_ = true;
        swpFlags_ = 0;
        return;
    }
    const int32_t x = ownerForm_->Left(), y = ownerForm_->Top();
    if (w == lastWidth_ && h == lastHeight_) return;
    // A maximised or minimised dialog has no shadow, also when the change that made it so
    // asks for the window to be shown.
    if (!OwnerNormal()) {
        ShowShadow(false);
        return;
    }
    // GetWindowRgn fills an existing region, so one is made once and reused. Only a complex region
    // takes the slower path; a plain rectangle or none uses the template.
    if (!region_) region_ = CreateRectRgn(0, 0, 1, 1);
    if (GetWindowRgn(ownerForm_->Handle(), region_) == COMPLEXREGION)
        BuildRegionShadow(w, h);
    else
        BuildShadow(w, h);
    // A request to hide wins: the show flag is taken over only when no hide flag is set.
    swpFlags_ |= pos.flags & SWP_HIDEWINDOW;
    if (swpFlags_ == 0) swpFlags_ |= pos.flags & SWP_SHOWWINDOW;
    PlaceBehindOwner(x, y);
    SetWindowPos(Handle(), 0, 0, 0, 0, 0, swpFlags_ | kQuietFlags);
    StartImageTimer();
    watching_ = true;
    swpFlags_ = 0;
}

// Rebuilds only when needRebuild_ is set, here by a new size, a changed transparent colour or a
// bitmap left by the region path; otherwise the window isn't touched. An inactive dialog, or one
// placed inside another control, gets no shadow.
void TFormShadow::BuildShadow(int32_t w, int32_t h) {
    if (!template_) {
        template_ = std::make_unique<shadow::TShadowImage>(shadow::BuildTemplate(shadowColor_, blurPasses_));
        needRebuild_ = true;
    }
    if (!active_ || !OwnerHasWindow() || ownerForm_->Parent()) return;
    if (useRegion_) needRebuild_ = true;
    if (shadowBitmap_.Width != w + 32 || shadowBitmap_.Height != h + 32) {
        needRebuild_ = true;
        shadowBitmap_.Resize(w + 32, h + 32);
    } else if (ownerForm_->TransparentColor() &&
               ownerForm_->TransparentColorValue() != savedTransparentColor_) {
        needRebuild_ = true;
    }
    if (!needRebuild_) return;
    useRegion_ = false;
    needRebuild_ = false;
    lastWidth_ = w;
    lastHeight_ = h;
    shadow::Assemble(*template_, shadowBitmap_);
    ++buildCount_;
    UpdateShadowWindow(false);
}

bool TFormShadow::InRegion(int32_t x, int32_t y) const {
    return region_ && PtInRegion(region_, x, y);
}

// The shadow of a dialog that is not a rectangle. An existing bitmap is kept only when the last
// build took this path too and neither the size nor the transparent colour has changed.
void TFormShadow::BuildRegionShadow(int32_t w, int32_t h) {
    if (!active_ || !OwnerHasWindow() || ownerForm_->Parent() || !region_) return;
    bool rebuild = shadowBitmap_.Width != w + 32 || shadowBitmap_.Height != h + 32;
    if (rebuild) shadowBitmap_.Resize(w + 32, h + 32);
    if (ownerForm_->TransparentColor() && ownerForm_->TransparentColorValue() != savedTransparentColor_)
        rebuild = true;
    if (!rebuild && useRegion_) return;
    useRegion_ = true;
    needRebuild_ = false;
    lastWidth_ = w;
    lastHeight_ = h;
    const int32_t band = shadow::kBand;
    // Needed when the size is unchanged, since Resize was not called and the old pixels are still
    // there.
    std::fill(shadowBitmap_.Pixels.begin(), shadowBitmap_.Pixels.end(), 0u);
    // The region white, with the dialog's image inside it (its transparent colour left
    // black), then blurred: the outline of what the dialog shows casts the shadow.
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(Qt::white);
    DrawOwnerImage(image);
    const bool keyed = ownerForm_->TransparentColor();
    const QRgb key = ToQColor(ownerForm_->TransparentColorValue()).rgb() & 0xFFFFFFu;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (!InRegion(x, y)) continue;
            QRgb px = image.pixel(x, y) & 0xFFFFFFu;
            if (keyed) px = px == key ? 0u : 0xFFFFFFu;
            shadowBitmap_.At(x + band, y + band) = px;
        }
    shadow::Blur(shadowBitmap_, blurPasses_);
    TColor rgb = ColorToRGB(shadowColor_);
    const auto r = static_cast<uint8_t>(GetRValue(rgb)), g = static_cast<uint8_t>(GetGValue(rgb)),
               b = static_cast<uint8_t>(GetBValue(rgb));
    for (int32_t y = 0; y < shadowBitmap_.Height; ++y)
        for (int32_t x = 0; x < shadowBitmap_.Width; ++x) {
            uint32_t& px = shadowBitmap_.At(x, y);
            // Inside the region the shadow is wiped again: the blur has already carried its
            // brightness outwards, and RefreshOwnerImage may fill this area with the dialog's
            // picture later.
            if (InRegion(x - band, y - band)) {
                px = 0;
                continue;
            }
            auto a = static_cast<uint8_t>(px & 0xFF);
            px = (uint32_t{a} << 24) | (uint32_t{shadow::Premultiplied(r, a)} << 16) |
                 (uint32_t{shadow::Premultiplied(g, a)} << 8) | shadow::Premultiplied(b, a);
        }
    ++buildCount_;
    UpdateShadowWindow(false);
}

void TFormShadow::UpdateShadowWindow(bool onlyAlpha) {
    // The dialogs of the system blend at 255; a dialog that fades itself fades its shadow too.
    uint8_t alpha = ownerForm_ && ownerForm_->AlphaBlend() ? ownerForm_->AlphaBlendValue() : 255;
    if (onlyAlpha || shadowBitmap_.Width == 0 || shadowBitmap_.Height == 0) return;
    SIZE size{shadowBitmap_.Width, shadowBitmap_.Height};
    // The null position leaves the window where it is. ULW_ALPHA expects premultiplied colours,
    // and alpha then scales the whole picture.
    UpdateLayeredWindow(Handle(), nullptr, &size, shadowBitmap_.Pixels.data(), shadowBitmap_.Width,
                        POINT{0, 0}, 0, alpha, ULW_ALPHA);
}

// The picture includes the child widgets; without a widget the image keeps the fill the caller
// gave it.
void TFormShadow::DrawOwnerImage(QImage& image) {
    QWidget* widget = ownerForm_ ? ownerForm_->Widget() : nullptr;
    if (!widget) return;
    QPainter p(&image);
    p.drawPixmap(0, 0, widget->grab());
}

void TFormShadow::RefreshOwnerImage() {
    if (!ownerForm_) return;
    const int32_t w = ownerForm_->Width(), h = ownerForm_->Height();
    if (ownerImage_ && ownerImage_->width() == w && ownerImage_->height() == h) return;
    auto image = std::make_unique<QImage>(w, h, QImage::Format_RGB888);
    image->fill(Qt::black);
    DrawOwnerImage(*image);
    ownerImage_ = std::move(image);
    // Guards the loop below against a bitmap left from another size: a 300-wide dialog needs more
    // than 317, and its own 332 passes.
    if (!(shadowBitmap_.Width > ownerImage_->width() + 17 &&
          shadowBitmap_.Height > ownerImage_->height() + 17))
        return;
    try {
        // With a region only the part the dialog shows is copied; the rest keeps the shadow
        // that falls through the dialog's gaps.
        for (int32_t y = 0; y < ownerImage_->height(); ++y)
            for (int32_t x = 0; x < ownerImage_->width(); ++x)
                if (!useRegion_ || InRegion(x, y))
                    shadowBitmap_.At(x + shadow::kBand, y + shadow::kBand) =
                        0xFF000000u | (ownerImage_->pixel(x, y) & 0xFFFFFFu);
    } catch (const std::exception&) {
        // What was copied stays; the shadow's bands are whole either way.
    }
    UpdateShadowWindow(false);
}
