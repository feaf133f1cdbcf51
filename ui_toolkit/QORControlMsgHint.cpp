/*
 * Lays out, paints and positions a message balloon beside a control, and keeps it there when the
 * control moves. A show call stores the request, Draw wraps the text, settles the placement and
 * hands the finished image to the layered window, and a posted message then moves and shows it.
 * When following, a second thread compares window rectangles and sends a message on a change, so
 * the moving itself happens on the balloon's own thread. Because that send blocks, stopping the
 * thread has to go on dispatching messages until it has finished. The last functions manage a
 * control's balloon pointer and error text.
 */
#include "QORControlMsgHint.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <chrono>
#include <cmath>

#include "SysUtilsW.h"
#include "winapi/DebugOutput.h"
#include "winapi/Desktop.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"
#include "winapi/WindowSystem.h"

using rtl::WideString;

namespace {

QFont BalloonFont(uint32_t pixelSize) {
    vcl::TFont f;
    f.SetName("微软雅黑");
    // A negative height asks for the character height itself, a positive one would include the
    // internal leading.
    f.SetHeight(-static_cast<int32_t>(pixelSize));
    return f.ToQFont();
}

// TColor keeps red in the lowest byte: 0x4155FC becomes red 0xFC, green 0x55, blue 0x41.
QColor Opaque(vcl::TColor c) {
    return QColor(vcl::GetRValue(c), vcl::GetGValue(c), vcl::GetBValue(c), 255);
}

// One whole character from the front of s: a surrogate pair stays together.
size_t CharLength(const WideString& s) {
    // An unpaired surrogate counts as one unit, so a loop that erases this many units from
    // non-empty text always advances.
    if (s.size() >= 2 && s[0] >= 0xD800 && s[0] <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) return 2;
    return s.empty() ? 0 : 1;
}

} // namespace

// --- TPostionCheckThread

TPostionCheckThread::TPostionCheckThread(winapi::HWND balloonWnd, winapi::HWND controlWnd)
    : BalloonWnd(balloonWnd), ControlWnd(controlWnd) {}

TPostionCheckThread::~TPostionCheckThread() {
    Terminate();
    WaitFor();
}

void TPostionCheckThread::Start() {
    // A second call does nothing while a thread is held, so Draw may call this on each redraw.
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { Execute(); });
}

void TPostionCheckThread::Terminate() {
    {
        // The flag is set under the mutex so that it cannot slip in between Sleep's check and its
        // wait; the wake-up would be lost and the thread would sleep out its interval.
        std::lock_guard lock(mutex_);
        terminated_ = true;
    }
    wake_.notify_all();
}

void TPostionCheckThread::WaitFor() {
    if (!thread_.joinable()) return;
    // The thread may be sending to the balloon right now: keep delivering what it sends.
    while (!winapi::WaitDispatchingSent([this] { return finished_.load(); }, 1000)) {
    }
    thread_.join();
}

void TPostionCheckThread::Sleep() {
    std::unique_lock lock(mutex_);
    // Waits kPollMs at most; Terminate cuts the wait short, and the predicate also covers a
    // Terminate that came before it.
    wake_.wait_for(lock, std::chrono::milliseconds(kPollMs), [this] { return terminated_.load(); });
}

void TPostionCheckThread::Execute() {
    while (!terminated_ && winapi::IsWindow(BalloonWnd) && winapi::IsWindow(ControlWnd)) {
        ++polls_;
        // A disabled control is still polled but not followed; a move made meanwhile is noticed
        // once it is enabled again.
        if (!winapi::IsWindowEnabled(ControlWnd)) {
            Sleep();
            continue;
        }
        winapi::RECT r;
        if (!winapi::GetWindowRect(ControlWnd, &r)) break;
        if (r == LastRect) {
            Sleep();
            continue;
        }
        // Blocks until the balloon has handled the message, so follow requests never pile up. No
        // sleep comes after it: a control still in motion is looked at again at once, and the
        // first unchanged rectangle brings the pause back.
        winapi::SendMessageW(BalloonWnd, WM_MSGHINT_FOLLOW, static_cast<winapi::WPARAM>(ControlWnd), 0);
        LastRect = r;
    }
    // Must stay the last step and be reached by each way out of the loop, since WaitFor dispatches
    // until it sees this flag and only then joins.
    finished_ = true;
}

// --- TControlMsgHint

TControlMsgHint::TControlMsgHint(vcl::TComponent* owner) : vcl::TForm(owner) {
    SetBorderStyle(vcl::TFormBorderStyle::bsNone);
    // Draw feeds the window through UpdateLayeredWindow, which fails once form-wide alpha blending
    // has set layered attributes on it.
    SetAlphaBlend(false);
    OnDeactivate = [this](vcl::TObject* s) { FormDeactivate(s); };
}

TControlMsgHint::~TControlMsgHint() {
    // A destructor lets nothing escape: the failure is reported on the debugger output.
    try {
        StopWatcher();
    } catch (...) {
        winapi::OutputDebugStringW(u"TControlMsgHint.Destroy Error。");
    }
}

void TControlMsgHint::StopWatcher() {
    if (!watcher_) return;
    TPostionCheckThread* w = watcher_;
    // Cleared before the wait, because WaitFor dispatches sent messages: code run from there finds
    // no watcher and cannot stop or delete it twice.
    watcher_ = nullptr;
    w->Terminate();
    w->WaitFor();
    delete w;
}

void TControlMsgHint::CreateParams(vcl::TCreateParams& p) {
    vcl::TForm::CreateParams(p);
    // Assigned, not or-ed, so the style bits chosen by the base class are dropped.
    p.Style = winapi::WS_POPUP;
    // Showing a window here would activate it; the balloon never takes the focus.
    p.ExStyle |= winapi::WS_EX_NOACTIVATE;
}

// Before the first Draw this gives a shared empty image. The reference lasts only until the next
// Draw, which replaces the picture.
const QImage& TControlMsgHint::Picture() const {
    static const QImage empty;
    return picture_ ? *picture_ : empty;
}

void TControlMsgHint::ShowBalloon(const winapi::RECT& controlRect, const WideString& text, uint16_t offset,
                                  TArrowDirection placement) {
    text_ = text;
    ControlRect = controlRect;
    // The width only grows: after a 400 pixel control, a 200 pixel one still gets 400.
    MaxWidth = std::max(controlRect.Width(), MaxWidth);
    // The high byte is the distance from the control, the low byte a shift to the left: 0x0A05
    // gives Gap 10 and ShiftX 5.
    Gap = static_cast<uint8_t>(offset >> 8);
    ShiftX = static_cast<uint8_t>(offset & 0xFF);
    PlacementGiven = placement != TArrowDirection::adDefault;
    RequestedPlacement = placement;
    Draw();
    // Draw must come first, as the handler's PlaceFor needs the Placement and size it computes.
    winapi::PostMessageW(Handle(), WM_MSGHINT_PLACE, 0, 0);
}

void TControlMsgHint::ShowBalloonFollowing(const WideString& text, winapi::HWND controlWnd, uint16_t offset,
                                           TArrowDirection placement) {
    winapi::RECT r;
    winapi::GetWindowRect(controlWnd, &r);
    // The old thread is gone before a new one is made, so two watchers never send to the same
    // balloon.
    StopWatcher();
    watcher_ = new TPostionCheckThread(Handle(), controlWnd);
    ShowBalloon(r, text, offset, placement);
}

double TControlMsgHint::LineHeightF() {
    return QFontMetricsF(BalloonFont(FoneSize_)).height();
}

// Measures the whole line again with each added character, so kerning counts. A first character
// wider than innerWidth gives an empty line and leaves rest untouched.
WideString TControlMsgHint::WrapLine(WideString& rest, double innerWidth) {
    const QFontMetricsF fm(BalloonFont(FoneSize_));
    WideString line;
    while (!rest.empty()) {
        const size_t n = CharLength(rest);
        const WideString next = line + rest.substr(0, n);
        const double w =
            fm.horizontalAdvance(QString::fromUtf16(next.data(), static_cast<qsizetype>(next.size())));
        if (w > innerWidth) break;
        line = next;
        rest.erase(0, n);
        if (w == innerWidth) break;
    }
    return line;
}

std::vector<WideString> TControlMsgHint::Lines() {
    std::vector<WideString> lines;
    WideString rest = text_;
    const double inner = MaxWidth - 2.0 * MarginX;
    while (!rest.empty()) {
        WideString line = WrapLine(rest, inner);
        // Nothing fitted, so rest did not shrink; without this stop the loop would never end.
        if (line.empty()) break;
        lines.push_back(std::move(line));
    }
    return lines;
}

// Two lines of height 18.4 give ceil(36.8) = 37, plus margins 12, plus one spacing 4: 53.
int32_t TControlMsgHint::TextHeight() {
    const double h = LineHeightF();
    const auto n = static_cast<int32_t>(Lines().size());
    return static_cast<int32_t>(std::ceil(n * h)) + 2 * MarginY + (n - 1) * LineSpacing;
}

bool TControlMsgHint::Sideways() const {
    return Placement == static_cast<uint8_t>(TArrowDirection::adLeft) ||
           Placement == static_cast<uint8_t>(TArrowDirection::adRight);
}

winapi::POINT TControlMsgHint::PlaceFor(const winapi::RECT& r) const {
    // The sides: the arrow on the balloon's left (adLeft) puts the balloon right of the
    // control, on its right (adRight) left of it; the arrow's tip at the control's middle.
    if (Sideways()) {
        const int32_t top = (r.top + r.bottom) / 2 - BalloonHeight / 2;
        if (Placement == static_cast<uint8_t>(TArrowDirection::adLeft))
            return winapi::POINT{r.right + Gap - ShiftX, top};
        return winapi::POINT{r.left - BalloonWidth - Gap - ShiftX, top};
    }
    // With a control at left 100, top 200, bottom 224, Gap 3, ShiftX 5 and a balloon 40 high,
    // below is (95, 227) and above is (95, 157).
    if (Placement == 1) return winapi::POINT{r.left - ShiftX, r.bottom + Gap};
    return winapi::POINT{r.left - ShiftX, r.top - BalloonHeight - Gap};
}

void TControlMsgHint::Draw() {
    const QFont font = BalloonFont(FoneSize_);
    const double H = LineHeightF();
    const auto lineHeight = static_cast<int32_t>(std::ceil(H));
    const std::vector<WideString> lines = Lines();
    const int32_t textHeight = TextHeight();

    // Without a given placement the balloon goes below unless it would pass the screen's bottom:
    // on a 1080 high screen, bottom 1040 + text 30 + arrow 7 + Gap 3 = 1080 still fits, Gap 4
    // flips it above.
    if (PlacementGiven)
        Placement = static_cast<uint8_t>(RequestedPlacement);
    else
        Placement = winapi::GetSystemMetrics(winapi::SM_CYSCREEN) <
                            ControlRect.bottom + textHeight + ArrowHeight + Gap
                        ? 2
                        : 1;
    // Above and below the arrow adds to the height, on a side to the width.
    const bool side = Sideways();
    BalloonHeight = side ? textHeight : ArrowHeight + textHeight;
    BalloonWidth = side ? MaxWidth + ArrowHeight : MaxWidth;

    // At least one row, since an image of height zero is null and cannot be painted on.
    picture_ = std::make_unique<QImage>(BalloonWidth, std::max(1, BalloonHeight),
                                        QImage::Format_ARGB32_Premultiplied);
    picture_->fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read below.
        QPainter p(picture_.get());
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setPen(Qt::NoPen);
        const QBrush box(Opaque(BKColor_));
        const QBrush textBrush(Opaque(FontColor_));
        const double aw = ArrowWidth / 2.0;
        const bool above = Placement == 2;
        const bool arrowLeft = Placement == static_cast<uint8_t>(TArrowDirection::adLeft);
        const bool arrowRight = Placement == static_cast<uint8_t>(TArrowDirection::adRight);
        // With the arrow on top the box starts ArrowHeight lower, leaving rows 0 to 7 to the
        // arrow; boxLeft does the same sideways for adLeft.
        const double base = above || side ? 0 : ArrowHeight;
        const double boxLeft = arrowLeft ? ArrowHeight : 0;
        QPainterPath boxPath;
        boxPath.addRoundedRect(QRectF(boxLeft, base, MaxWidth, textHeight), 6, 6);
        p.fillPath(boxPath, box);
        QPolygonF arrow;
        const double midY = textHeight / 2.0;
        if (arrowLeft)
            arrow << QPointF(0, midY) << QPointF(ArrowHeight, midY - aw) << QPointF(ArrowHeight, midY + aw);
        else if (arrowRight)
            arrow << QPointF(BalloonWidth, midY) << QPointF(MaxWidth, midY - aw)
                  << QPointF(MaxWidth, midY + aw);
        else if (above)
            arrow << QPointF(ArrowLeft, textHeight) << QPointF(ArrowLeft + aw, textHeight + ArrowHeight)
                  << QPointF(ArrowLeft + ArrowWidth, textHeight);
        else
            arrow << QPointF(ArrowLeft + aw, 0) << QPointF(ArrowLeft, ArrowHeight)
                  << QPointF(ArrowLeft + ArrowWidth, ArrowHeight);
        QPainterPath arrowPath;
        arrowPath.addPolygon(arrow);
        p.fillPath(arrowPath, box);
        const QFontMetricsF fm(font);
        for (size_t i = 0; i < lines.size(); ++i) {
            const auto n = static_cast<int32_t>(i);
            double top = base + MarginY + n * (lineHeight + LineSpacing);
            if (n > 0 && i + 1 == lines.size()) top = base + MarginY + n * lineHeight + (n - 1) * LineSpacing;
            QPainterPath textPath;
            textPath.addText(QPointF(boxLeft + MarginX, top + fm.ascent()), font,
                             QString::fromUtf16(lines[i].data(), static_cast<qsizetype>(lines[i].size())));
            p.fillPath(textPath, textBrush);
        }
    }

    const winapi::HWND h = Handle();
    // SetWindowLongW may return 0 on success, so only a last error cleared beforehand can tell a
    // failure.
    winapi::SetLastError(0);
    const intptr_t ex = winapi::GetWindowLongW(h, winapi::GWL_EXSTYLE);
    winapi::SetWindowLongW(h, winapi::GWL_EXSTYLE, ex | winapi::WS_EX_LAYERED | winapi::WS_EX_TOOLWINDOW);
    if (winapi::GetLastError() != 0) return;
    winapi::POINT pos =
        Placement == 2 ? winapi::POINT{ControlRect.left, ControlRect.top - textHeight - ArrowHeight - Gap}
                       : winapi::POINT{ControlRect.left, ControlRect.bottom + Gap};
    if (side) pos = PlaceFor(ControlRect);
    const winapi::SIZE size{BalloonWidth, BalloonHeight};
    const auto* pixels = reinterpret_cast<const uint32_t*>(picture_->constBits());
    // ULW_ALPHA expects premultiplied pixels, which the image format provides; the stride is
    // passed in pixels, hence the division by 4 bytes.
    if (!winapi::UpdateLayeredWindow(h, &pos, &size, pixels, picture_->bytesPerLine() / 4, winapi::POINT{}, 0,
                                     255, winapi::ULW_ALPHA)) {
        const WideString msg = u"--->" + winapi::SysErrorMessage(winapi::GetLastError());
        winapi::OutputDebugStringW(msg.c_str());
        return;
    }
    // Reached only after the window took the image; for an automatic placement the watcher stays
    // unstarted.
    if (PlacementGiven && watcher_) watcher_->Start();
}

void TControlMsgHint::WndProc(vcl::TMessage& m) {
    switch (m.Msg) {
    case WM_MSGHINT_PLACE:
        WMMsgHintPlace(m);
        return;
    case WM_MSGHINT_FOLLOW:
        WMMsgHintFollow(m);
        return;
    default:
        vcl::TForm::WndProc(m);
    }
}

void TControlMsgHint::WMMouseActivate(vcl::TMessage& m) {
    vcl::TForm::WMMouseActivate(m);
    // Set after the inherited handler, which would otherwise overwrite it; a click then leaves the
    // active window as it was.
    m.Result = winapi::MA_NOACTIVATE;
}

void TControlMsgHint::WMMsgHintPlace(vcl::TMessage&) {
    const winapi::POINT p = PlaceFor(ControlRect);
    winapi::SetWindowPos(Handle(), winapi::HWND_TOP, p.x, p.y, 0, 0,
                         winapi::SWP_NOSIZE | winapi::SWP_NOACTIVATE | winapi::SWP_SHOWWINDOW);
}

void TControlMsgHint::WMMsgHintFollow(vcl::TMessage& m) {
    const auto control = static_cast<winapi::HWND>(m.WParam);
    winapi::RECT r;
    // The first poll usually reports the rectangle already drawn for, which ends here without a
    // move.
    if (!winapi::IsWindow(control) || !winapi::GetWindowRect(control, &r) || r == ControlRect) return;
    const winapi::POINT p = PlaceFor(r);
    // ControlRect follows only a successful move, so it keeps naming the rectangle the balloon was
    // last placed for.
    if (winapi::SetWindowPos(Handle(), winapi::HWND_TOP, p.x, p.y, 0, 0,
                             winapi::SWP_NOSIZE | winapi::SWP_NOACTIVATE | winapi::SWP_SHOWWINDOW))
        ControlRect = r;
}

void TControlMsgHint::FormDeactivate(vcl::TObject*) {
    // Reading Handle would create a missing window just to hide it.
    if (HandleAllocated()) winapi::ShowWindow(Handle(), winapi::SW_HIDE);
}

// A remade balloon starts from default colours and sizes, so callers set these again. The hint's
// changed flag is not reset here.
TControlMsgHint* EnsureBalloon(TControlMsgHint*& balloon, vcl::TComponent* owner, bool hintChanged) {
    if (balloon && hintChanged) vcl::FreeAndNil(balloon);
    if (!balloon) balloon = new TControlMsgHint(owner);
    return balloon;
}

void DropBalloon(TControlMsgHint*& balloon) {
    if (!balloon) return;
    TControlMsgHint* b = balloon;
    // The caller's pointer is cleared before Release, so it never refers to a balloon on its way
    // out.
    balloon = nullptr;
    b->Release();
}

bool TErrorHint::SetType(THintType t) {
    if (t == type) return false;
    type = t;
    changed = true;
    return true;
}

bool TErrorHint::SetText(const rtl::WideString& t) {
    // The comparison ignores case, so a text differing only in case keeps the stored spelling.
    if (WideSameText(t, text)) return false;
    // Taken before the assignment: going from empty to a message returns true, while swapping one
    // message for another returns false and only marks the hint changed.
    const bool switched = t.empty() != text.empty();
    text = t;
    changed = true;
    return switched;
}
