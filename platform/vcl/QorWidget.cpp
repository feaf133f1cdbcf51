/*
 * Connects the windows of the winapi layer with Qt widgets, one QorWidget for a window, and
 * carries traffic both ways. Qt events are turned into window messages and go through Send to the
 * window's handler, while the Native... methods apply changes made on the winapi side to the
 * widget. What the window shows comes from surface_ or, for a layered window, from its layered
 * image, and paintEvent copies it to the screen. The flag syncing_ keeps bounds set from the
 * winapi side from being reported back as user changes. A message may destroy the window in the
 * middle of a handler, so dead_, deleting_ and inEvent_ decide who deletes the widget and when.
 */
#include "vcl/QorWidget.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <iterator>

#include "vcl/Controls.h"
#include "vcl/Display.h"
#include "winapi/Desktop.h"
#include "winapi/MessageQueue.h"
#include "winapi/WindowSystem.h"

namespace vcl {

namespace {

// Its address tells this module's widgets from those of the other modules.
const char kModuleTag = 0;

// Where the last button went down: a move loop measures from there, not from where the
// pointer has got to by the time the press is handled.
QPoint g_pressedAt;

using winapi::LPARAM;
using winapi::WPARAM;

uint32_t ShiftFromModifiers(Qt::KeyboardModifiers mods) {
    uint32_t s = 0;
    if (mods & Qt::ShiftModifier) s |= ssShift;
    if (mods & Qt::ControlModifier) s |= ssCtrl;
    if (mods & Qt::AltModifier) s |= ssAlt;
    return s;
}

// Qt gives the buttons as they are after the event, so a press carries its own button and a
// release does not: letting go of the left button alone sends no MK_LBUTTON.
WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    WPARAM k = 0;
    if (buttons & Qt::LeftButton) k |= winapi::MK_LBUTTON;
    if (buttons & Qt::RightButton) k |= winapi::MK_RBUTTON;
    if (buttons & Qt::MiddleButton) k |= winapi::MK_MBUTTON;
    if (mods & Qt::ShiftModifier) k |= winapi::MK_SHIFT;
    if (mods & Qt::ControlModifier) k |= winapi::MK_CONTROL;
    return k;
}

// Answers 0 for a key without a mapping here, such as punctuation; keyPressEvent then sends just
// its characters and keyReleaseEvent sends nothing.
WPARAM VirtualKey(int key) {
    using namespace winapi;
    // Qt and Windows both use the ASCII codes for digits and capital letters, so Key_A (0x41)
    // passes through unchanged.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WPARAM>(key);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<WPARAM>(key);
    // The function keys are consecutive in both sets, so the distance from F1 carries over: Key_F5
    // is 4 past Key_F1 and gives VK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + static_cast<WPARAM>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        return 0;
    }
}

// A cursor without a case here falls back to the arrow.
Qt::CursorShape CursorShape(TCursor c) {
    switch (c) {
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crCross:
        return Qt::CrossCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crHourGlass:
        return Qt::WaitCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// Counts the Qt event handlers of a widget that are running, so that a widget whose
// window goes away inside one is deleted only after it returns.
struct EventScope {
    // Holds a reference into the widget, so the widget must outlive the scope. Scopes nest: a Tab
    // press runs keyPressEvent from inside event, and the depth is 2 until it returns.
    explicit EventScope(int& depth) : depth_(depth) { ++depth_; }
    ~EventScope() { --depth_; }
    int& depth_;
};

// Translates the extended style into Qt's flags, both at construction and when a child window
// becomes top-level. The frame is left out in each case, so the widget's geometry is that of the
// whole window.
Qt::WindowFlags TopLevelFlags(uint32_t exStyle) {
    Qt::WindowFlags f = Qt::Window | Qt::FramelessWindowHint;
    if (exStyle & winapi::WS_EX_TOOLWINDOW) f |= Qt::Tool;
    if (exStyle & winapi::WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    if (exStyle & winapi::WS_EX_NOACTIVATE) f |= Qt::WindowDoesNotAcceptFocus;
    return f;
}

// The system's move loop where the display has none (an X server without a window
// manager): the window follows the pointer until the button is released.
class MoveLoop final : public QObject {
public:
    // The filter sits on the application, so it sees pointer moves whichever widget they go to.
    // The object has no parent and ends itself through Finish.
    MoveLoop(QWidget* window, winapi::HWND handle, QPoint start)
        : window_(window), handle_(handle), start_(start), origin_(window->pos()) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseMove) {
            // The loop also ends when the window went away during the move, or when the button is
            // already up because its release never came by here.
            if (!window_ || !winapi::IsWindow(handle_) ||
                (QGuiApplication::mouseButtons() & Qt::LeftButton) == 0) {
                Finish();
                return false;
            }
            // Measured from the start and not step by step, so no error adds up: press at (100,
            // 100), window at (40, 30), pointer now at (115, 108) puts the window at (55, 38).
            QPoint to = origin_ + (static_cast<QMouseEvent*>(e)->globalPosition().toPoint() - start_);
            // Moves the window through the winapi layer rather than the widget directly, so that
            // the window's recorded bounds change too; the zero size is ignored because of
            // SWP_NOSIZE.
            winapi::SetWindowPos(handle_, 0, to.x(), to.y(), 0, 0,
                                 winapi::SWP_NOSIZE | winapi::SWP_NOZORDER | winapi::SWP_NOACTIVATE);
            // Swallows the move, so the window gets no WM_MOUSEMOVE while it is being dragged.
            return true;
        }
        // The release goes on to the window, so that Qt's own press state ends too.
        if (e->type() == QEvent::MouseButtonRelease) Finish();
        return false;
    }

private:
    // The filter is removed at once, as events can still arrive before the deferred deletion; the
    // deletion itself has to wait because eventFilter is still running on this object.
    void Finish() {
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWidget> window_;
    winapi::HWND handle_;
    QPoint start_;
    QPoint origin_;
};

bool Layered(winapi::HWND handle) {
    return (winapi::GetWindowLongW(handle, winapi::GWL_EXSTYLE) & winapi::WS_EX_LAYERED) != 0;
}

} // namespace

// Takes the flags from exStyle only for a top-level window. The window handle comes later through
// SetHandle; until then Send does nothing.
QorWidget::QorWidget(TWinControl* control, QWidget* parent, bool topLevel, uint32_t exStyle)
    : QWidget(parent, topLevel ? TopLevelFlags(exStyle) : Qt::Widget), control_(control), topLevel_(topLevel),
      moduleTag_(&kModuleTag) {
    // paintEvent covers the widget from an image, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    if (exStyle & winapi::WS_EX_NOACTIVATE) setAttribute(Qt::WA_ShowWithoutActivating);
    if (exStyle & winapi::WS_EX_LAYERED) setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, Qt reports moves only while a button is down, and hovering over controls
    // would go unnoticed.
    setMouseTracking(true);
    // Keeps Qt from moving the focus by itself on a click or Tab; the focus is set from the winapi
    // side through NativeFocused.
    setFocusPolicy(Qt::NoFocus);
    // Shown only when the window is.
    setVisible(false);
}

QorWidget::~QorWidget() {
    // Must be set before DestroyWindow: if that call leads back to NativeDestroyed, the flag stops
    // a second delete of this widget.
    deleting_ = true;
    // Qt deletes a widget whose parent widget goes; the window goes with it.
    if (!dead_ && handle_ && winapi::IsWindow(handle_)) winapi::DestroyWindow(handle_);
    // NativeDestroyed clears control_ after telling it, so the control hears of the loss once,
    // whichever side goes first.
    if (control_) control_->WidgetGone();
}

// Picks up the text the window already has; later changes come through NativeTextChanged.
void QorWidget::SetHandle(winapi::HWND handle) {
    handle_ = handle;
    if (handle_) setWindowTitle(QString::fromStdU16String(winapi::GetWindowTextW(handle_)));
}

// Compares the address and not the value of the tag, and answers false once the window is
// destroyed.
bool QorWidget::OfThisModule() const {
    return moduleTag_ == &kModuleTag && !dead_;
}

// A changed size gives a new white surface and drops the old pixels, so the window has to paint
// again. The size is kept to at least 1 by 1, since a QImage with a zero side is null and cannot
// be painted on.
void QorWidget::ResizeSurface() {
    QSize s = size();
    if (surface_.size() == s) return;
    QImage next(std::max(1, s.width()), std::max(1, s.height()), QImage::Format_RGB32);
    next.fill(Qt::white);
    surface_ = next;
}

// Answers 0 when the window is gone. The handler of the message may destroy the window, so callers
// must look at dead_ or handle_ again before using them afterwards.
winapi::LRESULT QorWidget::Send(winapi::UINT msg, WPARAM wParam, LPARAM lParam) {
    if (dead_ || !handle_) return 0;
    return winapi::SendMessageW(handle_, msg, wParam, lParam);
}

// Positions are relative to this widget, as the button and move messages expect; the wheel
// differs, see wheelEvent.
void QorWidget::SendMouse(winapi::UINT msg, QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    Send(msg, MouseKeys(e->buttons(), e->modifiers()), winapi::MakeLParam(p.x(), p.y()));
}

// Finds the control under the pointer, makes it the mouse control and shows its cursor. Where no
// child control lies under the pointer, the window's own control takes its place.
void QorWidget::TrackMouse(const QPoint& pos) {
    if (dead_ || !control_) return;
    TControl* under = control_->ControlAtPos(winapi::POINT{pos.x(), pos.y()}, false);
    if (!under) under = control_;
    detail::SetMouseControl(under);
    // SetMouseControl can run handlers that destroy this window, hence the second check before the
    // cursor is set.
    if (!dead_ && control_) setCursor(CursorShape(under->Cursor()));
}

void QorWidget::NativeBoundsChanged(const winapi::RECT& b) {
    // setGeometry can call moveEvent and resizeEvent before it returns; the flag keeps them from
    // notifying the winapi side of its own change.
    syncing_ = true;
    setGeometry(b.left, b.top, std::max(0, b.Width()), std::max(0, b.Height()));
    syncing_ = false;
    // Called directly because Qt holds back the resize event of a hidden widget until it is shown,
    // while the window may draw on its surface earlier.
    ResizeSurface();
    // What lies behind changed with the place.
    if (!backdrop_.isNull()) update();
}

// For a top-level window the order matters: input flag, native window, owner and mask are settled
// before showing, while RestackTopLevel needs a visible widget and so comes after.
void QorWidget::NativeVisibleChanged(bool visible) {
    if (visible && topLevel_) PrepareTopLevelShow();
    syncing_ = true;
    setVisible(visible);
    syncing_ = false;
    if (!visible || !topLevel_) return;
    RestackTopLevel();
    // Qt clears the transient parent of a plain window as it maps it.
    FollowOwner();
}

// Gets a top-level window ready while it is still hidden. The hit test is made once per widget;
// owner and mask are brought up to date on every show.
void QorWidget::PrepareTopLevelShow() {
    if (!handle_ || dead_) return;
    if (!transparentProbed_) {
        // The display must know before any input comes whether the window lets it pass
        // to the windows below (as a shadow does); Qt cannot ask per event.
        transparentProbed_ = true;
        winapi::RECT r;
        winapi::GetWindowRect(handle_, &r);
        // Asks at the middle of the window, in screen coordinates, and takes the answer for the
        // whole of it: bounds (100, 100) to (300, 200) are probed at (200, 150).
        winapi::LRESULT hit =
            Send(winapi::WM_NCHITTEST, 0, winapi::MakeLParam((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        if (hit == winapi::HTTRANSPARENT) {
            // Before the native window exists the flag is stored in the widget and used at
            // creation. Afterwards it is set on the QWindow, because changing a widget's window
            // flags would hide it and could recreate the native window.
            if (!testAttribute(Qt::WA_WState_Created))
                setWindowFlag(Qt::WindowTransparentForInput, true);
            else if (windowHandle())
                windowHandle()->setFlag(Qt::WindowTransparentForInput, true);
        }
    }
    (void)winId();
    FollowOwner();
    MaskUnblended();
}

// Reads the owner from the window table on each call, so it can be repeated at any time. An owner
// without a widget gives a null transient parent.
void QorWidget::FollowOwner() {
    winapi::HWND owner = handle_ ? winapi::GetWindow(handle_, winapi::GW_OWNER) : 0;
    QWindow* self = windowHandle();
    // A window without an owner keeps the transient parent it was given (a shadow takes
    // its dialog's).
    if (!self || owner == 0) return;
    // The owner's widget may itself be a child, so its top-level window is the one used.
    auto* w = static_cast<QWidget*>(winapi::GetNativeHandle(owner));
    QWindow* parent = w ? w->window()->windowHandle() : nullptr;
    if (parent != self) vcl::detail::SetTransientParent(self, parent);
}

// Stores the whole primary screen, to be blended by paintEvent where the display does not blend
// translucent windows. It has to run while this window is not on the screen, or the picture would
// contain the window itself.
void QorWidget::TakeBackdrop() {
    if (!topLevel_ || !handle_ || dead_ || !Layered(handle_) || vcl::detail::TranslucencyBlended()) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    backdrop_ = screen ? screen->grabWindow(0).toImage() : QImage();
    // With a backdrop the translucent pixels can be painted too, so a mask that cut them off is
    // removed. If the grab failed, backdrop_ stays null and MaskUnblended keeps applying.
    if (!backdrop_.isNull() && !mask().isEmpty()) clearMask();
}

void QorWidget::MaskUnblended() {
    if (!topLevel_ || !handle_ || dead_ || !Layered(handle_) || !backdrop_.isNull() ||
        vcl::detail::TranslucencyBlended())
        return;
    winapi::LayeredImage image;
    if (!winapi::GetLayeredWindowImage(handle_, &image) || image.width <= 0) return;
    // Unblended, the translucent pixels would show black: only the opaque ones stay.
    QRegion opaque;
    // Collects each row's runs of fully opaque pixels as rectangles one pixel high: alpha values
    // FF FF 80 FF give a run of 2 at x = 0 and a run of 1 at x = 3.
    for (int32_t y = 0; y < image.height; ++y) {
        const uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
        for (int32_t x = 0; x < image.width;) {
            if ((row[x] >> 24) != 0xFF) {
                ++x;
                continue;
            }
            int32_t end = x;
            while (end < image.width && (row[end] >> 24) == 0xFF)
                ++end;
            opaque += QRect(x, y, end - x, 1);
            x = end;
        }
    }
    // An empty mask would mean no mask at all: one pixel in the middle stands for nothing.
    if (opaque.isEmpty()) opaque = QRegion(image.width / 2, image.height / 2, 1, 1);
    // Setting a mask reshapes the native window, so an unchanged one is left alone.
    if (mask() != opaque) setMask(opaque);
}

// Brings Qt's stacking in line with the window table, whose order runs from the top down. With A,
// B, this, D in the table, this is raised first, then B, then A, which leaves A on top and D
// below.
void QorWidget::RestackTopLevel() {
    // Offscreen windows have no stack to put in order.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    if (!topLevel_ || !handle_ || dead_ || !isVisible()) return;
    std::vector<winapi::HWND> order = winapi::GetChildWindows(0);
    auto at = std::find(order.begin(), order.end(), handle_);
    if (at == order.end()) return;
    raise();
    // Then every shown window above it in the table, the nearest first: this one ends
    // directly below its neighbour, as the table has it.
    for (auto above = std::make_reverse_iterator(at); above != order.rend(); ++above) {
        auto* w = static_cast<QWidget*>(winapi::GetNativeHandle(*above));
        if (w && w != this && w->isWindow() && w->isVisible()) w->raise();
    }
}

void QorWidget::NativeOwnerChanged(winapi::HWND) {
    if (topLevel_) FollowOwner();
}

void QorWidget::NativeTextChanged(const std::u16string& text) {
    setWindowTitle(QString::fromStdU16String(text));
}

void QorWidget::NativeSystemMove() {
    if (!topLevel_ || !handle_ || dead_) return;
    // A move follows a pressed button; without one there is nothing to follow.
    if ((QGuiApplication::mouseButtons() & Qt::LeftButton) == 0) return;
    QWindow* window = windowHandle();
    // startSystemMove answers false where the platform cannot do the move, and only then does the
    // loop of this module take over; it deletes itself when done.
    if (window && window->startSystemMove()) return;
    new MoveLoop(this, handle_, g_pressedAt);
}

// Handles both a window becoming a child and a child becoming top-level; a parent without a widget
// counts as none.
void QorWidget::NativeParentChanged(winapi::HWND parent) {
    auto* p = static_cast<QWidget*>(winapi::GetNativeHandle(parent));
    // setParent hides a widget, so visibility and bounds are taken from the window table and
    // applied again after it.
    bool visible = (winapi::GetWindowLongW(handle_, winapi::GWL_STYLE) & winapi::WS_VISIBLE) != 0;
    winapi::RECT b;
    winapi::GetWindowBounds(handle_, &b);
    syncing_ = true;
    topLevel_ = p == nullptr;
    setParent(p,
              p ? Qt::Widget
                : TopLevelFlags(static_cast<uint32_t>(winapi::GetWindowLongW(handle_, winapi::GWL_EXSTYLE))));
    setGeometry(b.left, b.top, std::max(0, b.Width()), std::max(0, b.Height()));
    setVisible(visible);
    syncing_ = false;
}

void QorWidget::NativeEnabledChanged(bool enabled) {
    setEnabled(enabled);
}

void QorWidget::NativeZOrderChanged() {
    if (topLevel_) {
        RestackTopLevel();
        return;
    }
    // Raises the siblings from the last to the first, so the first in the table ends on top: A, B,
    // C are raised as C, B, A.
    std::vector<winapi::HWND> siblings = winapi::GetChildWindows(winapi::GetParent(handle_));
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
        auto* w = static_cast<QWidget*>(winapi::GetNativeHandle(*it));
        if (w && w->parentWidget() == parentWidget()) w->raise();
    }
}

void QorWidget::NativeInvalidated() {
    // The layered image may have changed along with its opaque area, so the mask is worked out
    // again before the repaint.
    if (topLevel_ && isVisible()) MaskUnblended();
    update();
}

void QorWidget::NativeFocused() {
    // Together with the GetFocus check in focusInEvent this stops the two sides from handing the
    // focus back and forth.
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
}

// The widget may be deleted when this returns, so a caller must not touch it afterwards.
void QorWidget::NativeDestroyed() {
    dead_ = true;
    if (control_) {
        control_->WidgetGone();
        control_ = nullptr;
    }
    handle_ = 0;
    // The destructor is already running and finishes the work itself.
    if (deleting_) return;
    // An event handler further up the stack still uses this object. The widget is hidden and taken
    // from its parent, so that the parent's deletion cannot take it along early, and is deleted
    // from the event loop.
    if (inEvent_ > 0) {
        hide();
        setParent(nullptr);
        deleteLater();
        return;
    }
    delete this;
}

bool QorWidget::event(QEvent* e) {
    EventScope scope(inEvent_);
    switch (e->type()) {
    case QEvent::KeyPress: {
        // Tab is a key of the window's own, not Qt's focus chain.
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
        break;
    }
    case QEvent::WindowActivate:
        // A window that never activates (a balloon, a drop-down list) leaves the active one be,
        // whatever the display did when it was shown.
        if (topLevel_ && handle_ && !dead_ && winapi::GetActiveWindow() != handle_ &&
            (winapi::GetWindowLongW(handle_, winapi::GWL_EXSTYLE) & winapi::WS_EX_NOACTIVATE) == 0)
            winapi::SetActiveWindow(handle_);
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void QorWidget::paintEvent(QPaintEvent*) {
    EventScope scope(inEvent_);
    if (handle_ && !dead_) {
        winapi::RECT r;
        // Lets the window paint its outstanding area first, so that the image copied below is
        // current.
        if (winapi::GetUpdateRect(handle_, &r)) winapi::UpdateWindow(handle_);
    }
    QPainter p(this);
    winapi::LayeredImage layered;
    // Checked again because painting may have destroyed the window.
    if (handle_ && !dead_ && winapi::GetLayeredWindowImage(handle_, &layered) && layered.width > 0) {
        // The QImage uses the pixels in place, so layered has to live until the drawing is done.
        QImage img(reinterpret_cast<const uchar*>(layered.pixels.data()), layered.width, layered.height,
                   layered.width * 4, QImage::Format_ARGB32_Premultiplied);
        // Source replaces what is there, alpha included; the default mode would blend the new
        // picture over the old one.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        if (!backdrop_.isNull()) {
            // Blended here, over the screen as it was behind the window.
            const QPoint at = mapToGlobal(QPoint(0, 0));
            // Takes the part of the screen picture that lies under the window: a window at (300,
            // 200) starts at pixel (300, 200) of the backdrop.
            p.drawImage(0, 0, backdrop_, at.x(), at.y(), layered.width, layered.height);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        p.drawImage(0, 0, img);
        return;
    }
    p.drawImage(0, 0, surface_);
}

void QorWidget::mousePressEvent(QMouseEvent* e) {
    EventScope scope(inEvent_);
    detail::SetKeyboardShift(ShiftFromModifiers(e->modifiers()));
    QPoint g = e->globalPosition().toPoint();
    g_pressedAt = g;
    // The cursor position is recorded before any message goes out, so a handler that asks for it
    // gets the place of this press.
    winapi::SetCursorPos(g.x(), g.y());
    winapi::UINT msg = e->button() == Qt::RightButton    ? winapi::WM_RBUTTONDOWN
                       : e->button() == Qt::MiddleButton ? winapi::WM_MBUTTONDOWN
                                                         : winapi::WM_LBUTTONDOWN;
    // Activation first, as the system asks the window whether a click activates it.
    winapi::HWND root = handle_;
    while (root && winapi::GetParent(root) && winapi::IsChild(winapi::GetParent(root), root))
        root = winapi::GetParent(root);
    winapi::LRESULT ma =
        Send(winapi::WM_MOUSEACTIVATE, static_cast<WPARAM>(root),
             winapi::MakeLParam(static_cast<int32_t>(winapi::HTCLIENT), static_cast<int32_t>(msg)));
    if (ma != winapi::MA_NOACTIVATE && ma != 4 && root && winapi::GetActiveWindow() != root &&
        winapi::IsWindowOfThisThread(root))
        winapi::SetActiveWindow(root);
    // With MA_ACTIVATEANDEAT the window has been activated above but gets no button message; with
    // MA_NOACTIVATE it stays inactive and still gets the click.
    if (ma == winapi::MA_ACTIVATEANDEAT || ma == 4) return;
    SendMouse(msg, e);
}

void QorWidget::mouseReleaseEvent(QMouseEvent* e) {
    EventScope scope(inEvent_);
    detail::SetKeyboardShift(ShiftFromModifiers(e->modifiers()));
    winapi::UINT msg = e->button() == Qt::RightButton    ? winapi::WM_RBUTTONUP
                       : e->button() == Qt::MiddleButton ? winapi::WM_MBUTTONUP
                                                         : winapi::WM_LBUTTONUP;
    SendMouse(msg, e);
}

// Qt delivers the second press of a double click here instead of in mousePressEvent, so the window
// gets a double-click message in place of a second button-down.
void QorWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    EventScope scope(inEvent_);
    winapi::UINT msg = e->button() == Qt::RightButton    ? winapi::WM_RBUTTONDBLCLK
                       : e->button() == Qt::MiddleButton ? winapi::WM_MBUTTONDBLCLK
                                                         : winapi::WM_LBUTTONDBLCLK;
    SendMouse(msg, e);
}

void QorWidget::mouseMoveEvent(QMouseEvent* e) {
    EventScope scope(inEvent_);
    QPoint g = e->globalPosition().toPoint();
    winapi::SetCursorPos(g.x(), g.y());
    TrackMouse(e->position().toPoint());
    SendMouse(winapi::WM_MOUSEMOVE, e);
}

void QorWidget::wheelEvent(QWheelEvent* e) {
    EventScope scope(inEvent_);
    QPoint g = e->globalPosition().toPoint();
    int delta = e->angleDelta().y();
    // The distance goes into the high word, and the detour through 16 bits keeps the sign from
    // spilling over: -120 becomes 0xFF88 and then 0xFF880000, with the key flags in the low word.
    WPARAM w = (static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16) |
               MouseKeys(e->buttons(), e->modifiers());
    // Unlike the other mouse messages, the wheel message carries screen coordinates.
    Send(winapi::WM_MOUSEWHEEL, w, winapi::MakeLParam(g.x(), g.y()));
}

void QorWidget::keyPressEvent(QKeyEvent* e) {
    EventScope scope(inEvent_);
    uint32_t shift = ShiftFromModifiers(e->modifiers());
    detail::SetKeyboardShift(shift);
    bool alt = (shift & ssAlt) != 0;
    WPARAM vk = VirtualKey(e->key());
    // The low bits hold the repeat count, 1 for each event; the flags add auto-repeat and a held
    // Alt.
    LPARAM lp = 1 | (e->isAutoRepeat() ? winapi::KF_REPEAT_BIT : 0) | (alt ? winapi::KF_ALTDOWN_BIT : 0);
    if (vk != 0) {
        // A key the form took as a dialog key (Tab moving the focus) makes no character.
        if (Send(alt ? winapi::WM_SYSKEYDOWN : winapi::WM_KEYDOWN, vk, lp) != 0) return;
    }
    QString text = e->text();
    for (QChar c : text) {
        // Each character may close the window; the widget itself survives until this handler ends,
        // and the rest of the text is dropped.
        if (dead_) return;
        Send(alt ? winapi::WM_SYSCHAR : winapi::WM_CHAR, c.unicode(), lp);
    }
}

void QorWidget::keyReleaseEvent(QKeyEvent* e) {
    EventScope scope(inEvent_);
    uint32_t shift = ShiftFromModifiers(e->modifiers());
    detail::SetKeyboardShift(shift);
    WPARAM vk = VirtualKey(e->key());
    if (vk == 0) return;
    // Bit 31 marks the key as going up, and the previous-state bit is set because a released key
    // was down before.
    LPARAM lp = 1 | winapi::KF_REPEAT_BIT | (LPARAM{1} << 31);
    Send((shift & ssAlt) ? winapi::WM_SYSKEYUP : winapi::WM_KEYUP, vk, lp);
}

void QorWidget::focusInEvent(QFocusEvent*) {
    EventScope scope(inEvent_);
    if (handle_ && !dead_ && winapi::GetFocus() != handle_) winapi::SetFocus(handle_);
}

void QorWidget::focusOutEvent(QFocusEvent*) {}

void QorWidget::enterEvent(QEnterEvent* e) {
    EventScope scope(inEvent_);
    TrackMouse(e->position().toPoint());
}

void QorWidget::leaveEvent(QEvent*) {
    EventScope scope(inEvent_);
    TControl* hover = detail::MouseControl();
    if (!hover || dead_ || !control_) return;
    // Clears the hover only if it belongs to this window or a control directly on it; one already
    // passed to another window stays.
    if (hover == control_ || hover->Parent() == control_) detail::SetMouseControl(nullptr);
}

void QorWidget::resizeEvent(QResizeEvent* e) {
    ResizeSurface();
    // Only the window system resizes a window on its own (a user dragging its edge).
    if (syncing_ || !topLevel_ || !e->spontaneous() || !handle_ || dead_) return;
    QRect g = geometry();
    winapi::NotifyNativeBounds(handle_, winapi::RECT{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()});
}

// Reports moves made by the window system, such as a drag; those made by NativeBoundsChanged are
// held off by syncing_, and child windows are not reported.
void QorWidget::moveEvent(QMoveEvent* e) {
    if (syncing_ || !topLevel_ || !e->spontaneous() || !handle_ || dead_) return;
    QRect g = geometry();
    winapi::NotifyNativeBounds(handle_, winapi::RECT{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()});
}

void QorWidget::closeEvent(QCloseEvent* e) {
    EventScope scope(inEvent_);
    // Ignoring the event keeps Qt from hiding the window; whether it closes is up to the handler
    // of WM_CLOSE.
    e->ignore();
    Send(winapi::WM_CLOSE, 0, 0);
}

} // namespace vcl
