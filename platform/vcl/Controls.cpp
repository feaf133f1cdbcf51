/*
 * Implements a tree of windowed and windowless controls over a Windows-style message API, with Qt
 * widgets behind the windows. System messages enter at WindowProcFromSystem, pass through the
 * replaceable WindowProc to WndProc and Dispatch, and mouse input over a windowless child is
 * handed on to it. Most setters store the value, then send the control a CM_ message that repaints
 * it, and colour and font changes travel on to the children. InsertControl and RemoveControl keep
 * parent_, the child list and the tab list in step. Windows are created late, once the ancestors
 * are showing. Hover, capture and shift state are shared by the whole file.
 */
#include "vcl/Controls.h"

#include <QImage>
#include <QWidget>

#include <algorithm>

#include "rtl/WideString.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/QorWidget.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

namespace vcl {

// Forms.cpp: the application object's handling of an exception at the dispatch boundary.
void HandleApplicationException(TObject* sender, const std::exception* e);

namespace {

// One mouse and one keyboard: plain pointers and values, nothing to destroy.
TControl* g_mouseControl = nullptr;
// May name a windowless control. The system capture then belongs to the parent's window, and
// IsControlMouseMsg uses this pointer to pass the messages on.
TControl* g_captureControl = nullptr;
// Kept up to date from outside through the two setters below. Mouse messages have no flag for Alt,
// so KeysToShiftState takes that bit from here.
TShiftState g_shift = 0;

bool IsWindowed(const TControl* c) {
    return dynamic_cast<const TWinControl*>(c) != nullptr;
}

} // namespace

namespace detail {

// The new control is recorded before the leave message goes out, so a leave handler that asks for
// the mouse control already sees the new one.
void SetMouseControl(TControl* control) {
    if (control == g_mouseControl) return;
    TControl* former = g_mouseControl;
    g_mouseControl = control;
    if (former) SafePerform(former, CM_MOUSELEAVE);
    // The leave handler may have moved the hover elsewhere or destroyed the new control, whose
    // destructor clears g_mouseControl. The second comparison then drops the enter message instead
    // of using a stale pointer.
    if (control && g_mouseControl == control) SafePerform(control, CM_MOUSEENTER);
}

TControl* MouseControl() {
    return g_mouseControl;
}

// Exceptions from handlers end here and go to the application's handler, so the caller carries on.
// Something thrown that is not a std::exception is reported with a null pointer.
void SafePerform(TControl* control, UINT msg, WPARAM wParam, LPARAM lParam) {
    try {
        control->Perform(msg, wParam, lParam);
    } catch (const std::exception& e) {
        HandleApplicationException(control, &e);
    } catch (...) {
        HandleApplicationException(control, nullptr);
    }
}

void SetKeyboardShift(uint32_t shift) {
    g_shift = shift;
}

} // namespace detail

TShiftState KeyboardShiftState() {
    return g_shift;
}

void SetKeyboardShiftState(TShiftState shift) {
    g_shift = shift;
}

TShiftState KeysToShiftState(WPARAM keys) {
    // Shift, Ctrl and the buttons come from the message itself, so just the Alt bit of the stored
    // state is kept.
    TShiftState s = g_shift & ssAlt;
    if (keys & winapi::MK_SHIFT) s |= ssShift;
    if (keys & winapi::MK_CONTROL) s |= ssCtrl;
    if (keys & winapi::MK_LBUTTON) s |= ssLeft;
    if (keys & winapi::MK_RBUTTON) s |= ssRight;
    if (keys & winapi::MK_MBUTTON) s |= ssMiddle;
    return s;
}

// Climbs to the root of the parent chain and tests that one. A form placed inside another form
// therefore yields the outer form, and a tree whose root is not a form yields null.
TCustomForm* GetParentForm(TControl* control) {
    if (!control) return nullptr;
    while (control->Parent())
        control = control->Parent();
    return dynamic_cast<TCustomForm*>(control);
}

// Gives null for a window whose widget is not a QorWidget, and for one that OfThisModule turns
// down.
TWinControl* FindControl(HWND hwnd) {
    auto* w = static_cast<QWidget*>(winapi::GetNativeHandle(hwnd));
    auto* q = dynamic_cast<QorWidget*>(w);
    return q && q->OfThisModule() ? q->Control() : nullptr;
}

// Looks for the first single ampersand and compares the character after it; a doubled ampersand is
// literal text and is skipped as a pair. For "Save && E&xit" the pair is passed over, then 'x' is
// compared, so key 'X' matches.
bool IsAccel(uint16_t key, const std::string& text) {
    std::u16string w = rtl::Utf8ToWide(text);
    // Writing the bound as i + 1 < size keeps an empty text from wrapping around and leaves a
    // trailing ampersand without a follower unread.
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        if (w[i] != u'&') continue;
        if (w[i + 1] == u'&') {
            ++i;
            continue;
        }
        // Folds a to z alone, so 'x' becomes 'X' while letters outside that range must match
        // exactly.
        auto up = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; };
        // The first marker decides. Later ones in the same text are not looked at.
        return up(w[i + 1]) == up(static_cast<char16_t>(key));
    }
    return false;
}

// TControl.

TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {
    // Changes made directly on the font object also arrive in FontChanged, which ends the
    // following of the parent's font and announces the change.
    font_->OnChange = [this](TObject*) { FontChanged(); };
    // The default procedure calls the virtual WndProc. Code that replaces WindowProc sees messages
    // first and has to call the former value to keep the normal handling.
    WindowProc = [this](TMessage& m) { WndProc(m); };
}

TControl::~TControl() {
    // The shared pointers are cleared before anything else, so a later mouse message cannot reach
    // the destroyed control.
    if (g_mouseControl == this) g_mouseControl = nullptr;
    if (g_captureControl == this) g_captureControl = nullptr;
    // A windowed control has already left its parent in ~TWinControl, so in practice this serves
    // the windowless ones.
    if (parent_) parent_->RemoveControl(this);
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
}

// Leaves the old parent before joining the new one, since RemoveControl needs parent_ to name the
// old parent and InsertControl sets it to the new one. Passing null just detaches the control.
void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    if (parent_) parent_->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    // Invalidate reads the current bounds. This first call marks the old area for repainting and
    // the one after the assignments marks the new area; without it the old image would stay
    // behind.
    Invalidate();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Invalidate();
    RequestAlign();
    if (!IsLoading()) Resize();
}

RECT TControl::ClientRect() const {
    return RECT{0, 0, width_, height_};
}

// Keeps the difference between outer and client width. With Width 200 and ClientWidth 190, asking
// for 100 sets Width to 110. The height is treated the same way.
void TControl::SetClientWidth(int32_t w) {
    SetWidth(w + (Width() - ClientWidth()));
}

void TControl::SetClientHeight(int32_t h) {
    SetHeight(h + (Height() - ClientHeight()));
}

// A control with a window asks the window system. Otherwise its own offset is added and the parent
// goes on from there: point (1,2) in a control at (10,20), inside a parent without a window at
// (100,50), becomes (11,22) and then (111,72).
POINT TControl::ClientToScreen(POINT p) const {
    if (auto* w = dynamic_cast<const TWinControl*>(this); w && w->HandleAllocated()) {
        winapi::ClientToScreen(w->handle_, &p);
        return p;
    }
    POINT at{p.x + left_, p.y + top_};
    return parent_ ? parent_->ClientToScreen(at) : at;
}

// Finds where the client origin lies on the screen and subtracts it, which works because the
// mapping is a plain shift. With the origin at (110,70), screen point (111,72) gives (1,2).
POINT TControl::ScreenToClient(POINT p) const {
    POINT origin = ClientToScreen(POINT{0, 0});
    return POINT{p.x - origin.x, p.y - origin.y};
}

void TControl::SetAlign(TAlign align) {
    if (align == align_) return;
    align_ = align;
    // Runs even when the new value is alNone, unlike RequestAlign, because the siblings must take
    // over the strip this control gives up.
    if (parent_) parent_->Realign();
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    Perform(CM_VISIBLECHANGED, visible ? 1 : 0, 0);
    // Layout skips hidden children, so an aligned control that appears or disappears changes the
    // room left for its siblings.
    if (parent_ && align_ != TAlign::alNone) parent_->Realign();
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    Perform(CM_TEXTCHANGED);
}

void TControl::SetColor(TColor color) {
    // An explicit colour ends the following of the parent, even when the value is the one already
    // in use, so this stands before the comparison.
    parentColor_ = false;
    if (color == color_) return;
    color_ = color;
    Perform(CM_COLORCHANGED);
}

// Turning it on takes the parent's colour at once. Turning it off leaves the present colour as it
// is.
void TControl::SetParentColor(bool value) {
    if (value == parentColor_) return;
    parentColor_ = value;
    if (value && parent_) ApplyParentColor();
}

void TControl::SetParentFont(bool value) {
    if (value == parentFont_) return;
    parentFont_ = value;
    if (value && parent_) ApplyParentFont();
}

void TControl::ApplyParentFont() {
    if (!parent_) return;
    // Assign fires the font's change event and so calls FontChanged. The flag tells it that the
    // change came from the parent; without it, parentFont_ would be cleared by the very act of
    // following.
    applyingParentFont_ = true;
    font_->Assign(parent_->Font());
    applyingParentFont_ = false;
}

void TControl::ApplyParentColor() {
    if (!parent_ || color_ == parent_->Color()) return;
    // Written straight to the field, since SetColor would clear parentColor_ and end the
    // following.
    color_ = parent_->Color();
    Perform(CM_COLORCHANGED);
}

void TControl::FontChanged() {
    if (!applyingParentFont_) parentFont_ = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetCursor(TCursor cursor) {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    Perform(CM_CURSORCHANGED);
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
    if (menu == popupMenu_) return;
    // The registration with the old menu is given up before the pointer changes, so each menu the
    // control leaves no longer holds it.
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = menu;
    if (menu) menu->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Runs when the menu is being destroyed, thanks to the registration made in SetPopupMenu, and
    // keeps popupMenu_ from dangling.
    if (operation == TOperation::opRemove && component == popupMenu_) popupMenu_ = nullptr;
}

bool TControl::MouseCapture() const {
    return g_captureControl == this;
}

void TControl::SetMouseCapture(bool value) {
    // Also protects other holders: a control that does not have the capture and asks to release it
    // changes nothing.
    if (value == MouseCapture()) return;
    if (value) {
        g_captureControl = this;
        // A windowless control has no window to capture with, so its parent's window takes the
        // capture for it.
        TWinControl* w = IsWindowed(this) ? static_cast<TWinControl*>(this) : parent_;
        if (w && w->HandleAllocated()) winapi::SetCapture(w->handle_);
    } else {
        // Cleared before the system release, so code that runs during the release already finds no
        // capture control.
        g_captureControl = nullptr;
        winapi::ReleaseCapture();
    }
}

// Calls the procedure directly, without a queue, and returns what the handlers left in Result. A
// message that nobody answers gives 0.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage m{msg, wParam, lParam, 0};
    if (WindowProc)
        WindowProc(m);
    else
        WndProc(m);
    return m.Result;
}

// Each button's double-click message lies two above its press message, so WM_LBUTTONDBLCLK (0x203)
// becomes WM_LBUTTONDOWN (0x201). The second press then arms an ordinary click as well.
void TControl::WndProc(TMessage& m) {
    // Without double clicks the second press is an ordinary press.
    if ((controlStyle_ & csDoubleClicks) == 0 &&
        (m.Msg == winapi::WM_LBUTTONDBLCLK || m.Msg == winapi::WM_RBUTTONDBLCLK ||
         m.Msg == winapi::WM_MBUTTONDBLCLK))
        m.Msg -= 2;
    Dispatch(m);
}

// Subclasses test for their own messages first and pass the rest down to this switch. What is not
// listed here goes to the virtual DefaultHandler, so a windowed control can still hand it to its
// window.
void TControl::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case winapi::WM_LBUTTONDOWN:
        WMLButtonDown(m);
        break;
    case winapi::WM_LBUTTONUP:
        WMLButtonUp(m);
        break;
    case winapi::WM_LBUTTONDBLCLK:
        WMLButtonDblClk(m);
        break;
    case winapi::WM_RBUTTONDOWN:
        WMRButtonDown(m);
        break;
    case winapi::WM_RBUTTONUP:
        WMRButtonUp(m);
        break;
    case winapi::WM_MBUTTONDOWN:
        WMMButtonDown(m);
        break;
    case winapi::WM_MBUTTONUP:
        WMMButtonUp(m);
        break;
    case winapi::WM_MOUSEMOVE:
        WMMouseMove(m);
        break;
    case CM_ENABLEDCHANGED:
        CMEnabledChanged(m);
        break;
    case CM_VISIBLECHANGED:
        CMVisibleChanged(m);
        break;
    case CM_TEXTCHANGED:
        CMTextChanged(m);
        break;
    case CM_COLORCHANGED:
        CMColorChanged(m);
        break;
    case CM_FONTCHANGED:
        CMFontChanged(m);
        break;
    case CM_PARENTFONTCHANGED:
        CMParentFontChanged(m);
        break;
    case CM_PARENTCOLORCHANGED:
        CMParentColorChanged(m);
        break;
    case CM_MOUSEENTER:
        CMMouseEnter(m);
        break;
    case CM_MOUSELEAVE:
        CMMouseLeave(m);
        break;
    case CM_HITTEST:
        CMHitTest(m);
        break;
    default:
        DefaultHandler(m);
        break;
    }
}

// A windowless control has no window procedure to fall back on, so an unknown message ends here
// with Result untouched.
void TControl::DefaultHandler(TMessage&) {}

void TControl::Invalidate() {
    if (!parent_ || !parent_->HandleAllocated()) return;
    RECT r = BoundsRect();
    // The area belongs to the parent's window. An opaque control covers its whole rectangle, so
    // the background is erased just for the others, through which the parent can show.
    winapi::InvalidateRect(parent_->handle_, &r, (controlStyle_ & csOpaque) == 0);
}

void TControl::Update() {
    if (parent_) parent_->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

// The order of controls_ is the stacking order: PaintControls draws from the start, and
// ControlAtPos searches from the end. Moving to the end thus puts the control on top for both.
void TControl::BringToFront() {
    if (!parent_) return;
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.push_back(this);
    Invalidate();
}

void TControl::SendToBack() {
    if (!parent_) return;
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The start of the list is painted first and hit last, which is the bottom of the stack.
    list.insert(list.begin(), this);
    Invalidate();
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

void TControl::RequestAlign() {
    // A control with alNone takes no part in the parent's layout, so moving it does not disturb
    // the siblings.
    if (parent_ && align_ != TAlign::alNone) parent_->Realign();
}

// The extra bits carry what the key flags cannot express, such as ssDouble for a double click.
void TControl::DoMouseDown(TMessage& m, TMouseButton button, TShiftState extra) {
    MouseDown(button, KeysToShiftState(m.WParam) | extra, m.XPos(), m.YPos());
}

void TControl::DoMouseUp(TMessage& m, TMouseButton button) {
    MouseUp(button, KeysToShiftState(m.WParam), m.XPos(), m.YPos());
}

// Takes the capture first, so that the release arrives here even if the mouse has left the
// control. csClicked remembers that the press began here, and WMLButtonUp turns it into a click.
void TControl::WMLButtonDown(TMessage& m) {
    if (controlStyle_ & csCaptureMouse) SetMouseCapture(true);
    if (controlStyle_ & csClickEvents) controlState_ |= csClicked;
    controlState_ |= csLButtonDown;
    DoMouseDown(m, TMouseButton::mbLeft, 0);
}

// Does not set csClicked, so the release that follows brings no second Click. A full double click
// runs Click on the first release, DblClick and MouseDown with ssDouble on the second press, then
// MouseUp alone.
void TControl::WMLButtonDblClk(TMessage& m) {
    if (controlStyle_ & csCaptureMouse) SetMouseCapture(true);
    if (controlStyle_ & csClickEvents) DblClick();
    DoMouseDown(m, TMouseButton::mbLeft, ssDouble);
}

void TControl::WMLButtonUp(TMessage& m) {
    // The capture is given back before Click runs, so a handler that opens another window does not
    // start with the mouse still tied to this control.
    if (controlStyle_ & csCaptureMouse) SetMouseCapture(false);
    controlState_ &= ~csLButtonDown;
    if (controlState_ & csClicked) {
        // Cleared before the handler is called, so the state is right even if Click throws or
        // leads to further messages.
        controlState_ &= ~csClicked;
        // Releasing outside the control cancels the click. In a control 80 wide, a release at x =
        // 95 brings MouseUp but no Click.
        if (winapi::PtInRect(ClientRect(), POINT{m.XPos(), m.YPos()})) Click();
    }
    DoMouseUp(m, TMouseButton::mbLeft);
}

void TControl::WMRButtonDown(TMessage& m) {
    DoMouseDown(m, TMouseButton::mbRight, 0);
}

void TControl::WMRButtonUp(TMessage& m) {
    DoMouseUp(m, TMouseButton::mbRight);
}

void TControl::WMMButtonDown(TMessage& m) {
    DoMouseDown(m, TMouseButton::mbMiddle, 0);
}

void TControl::WMMButtonUp(TMessage& m) {
    DoMouseUp(m, TMouseButton::mbMiddle);
}

void TControl::WMMouseMove(TMessage& m) {
    MouseMove(KeysToShiftState(m.WParam), m.XPos(), m.YPos());
}

void TControl::CMEnabledChanged(TMessage&) {
    Invalidate();
}

// Asks for an erase even for opaque controls, unlike Invalidate, because a control that has just
// been hidden no longer covers its area.
void TControl::CMVisibleChanged(TMessage&) {
    if (parent_ && parent_->HandleAllocated()) {
        RECT r = BoundsRect();
        winapi::InvalidateRect(parent_->handle_, &r, true);
    }
}

void TControl::CMTextChanged(TMessage&) {
    Invalidate();
}

void TControl::CMColorChanged(TMessage&) {
    Invalidate();
}

void TControl::CMFontChanged(TMessage&) {
    Invalidate();
}

// Applying the font raises CM_FONTCHANGED here in turn, and a windowed control passes that on to
// its own children. The change thus runs down the tree and stops at controls with a font of their
// own.
void TControl::CMParentFontChanged(TMessage&) {
    if (parentFont_) ApplyParentFont();
}

void TControl::CMParentColorChanged(TMessage&) {
    if (parentColor_) ApplyParentColor();
}

void TControl::CMMouseEnter(TMessage&) {
    if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::CMMouseLeave(TMessage&) {
    if (OnMouseLeave) OnMouseLeave(this);
}

// A nonzero answer means the point belongs to this control. A subclass that answers 0 lets
// ControlAtPos look further, at what lies beneath.
void TControl::CMHitTest(TMessage& m) {
    m.Result = winapi::HTCLIENT;
}

// TWinControl.

TWinControl::TWinControl(TComponent* owner) : TControl(owner), brush_(std::make_unique<TBrush>()) {
    // WMEraseBkgnd fills with this brush, so it starts out in the control's colour; CMColorChanged
    // keeps the two equal later.
    brush_->SetColor(Color());
}

TWinControl::~TWinControl() {
    // Set before the teardown because RemoveControl and UpdateShowing check it, and would
    // otherwise lay out children or show windows that are about to go.
    SetComponentState(csDestroying, 0);
    if (TCustomForm* form = GetParentForm(this); form && form != static_cast<TControl*>(this))
        form->DefocusControl(this, true);
    // Leave the parent while this is still a windowed control: in ~TControl the parent
    // could no longer tell, and would keep this in its tab list.
    if (parent_) parent_->RemoveControl(this);
    DestroyHandle();
    // The class library frees the children with their parent, owned or not.
    while (!controls_.empty()) {
        TControl* c = controls_.back();
        // Removing the child before freeing it clears its parent_, so its destructor does not
        // reach back into this list. It also shortens the list, which is what ends the loop.
        RemoveControl(c);
        c->Free();
    }
}

// Reading the handle creates the window if there is none, and may throw when that fails.
// HandleAllocated is the way to ask without creating.
HWND TWinControl::Handle() {
    if (!handle_) CreateHandle();
    return handle_;
}

void TWinControl::SetParentWindow(HWND window) {
    // A control with a Parent gets its window from there, so the foreign window is ignored while
    // it has one.
    if (Parent() || window == parentWindow_) return;
    if (parentWindow_ != 0 && window != 0) {
        parentWindow_ = window;
        if (handle_) winapi::SetParent(handle_, window);
    } else {
        // Between a top-level and a child window the window itself is made anew.
        DestroyHandle();
        parentWindow_ = window;
    }
    UpdateControlState();
}

// The newcomer goes to the end of both lists, which makes it topmost in the stack and last in the
// tab order. A null control, or one that is already a child, changes nothing.
void TWinControl::InsertControl(TControl* control) {
    if (!control || control->parent_ == this) return;
    // Set before the messages below, because their handlers read the colour and font through
    // parent_.
    control->parent_ = this;
    controls_.push_back(control);
    auto* win = dynamic_cast<TWinControl*>(control);
    if (win) tabList_.push_back(win);
    control->Perform(CM_PARENTCOLORCHANGED);
    control->Perform(CM_PARENTFONTCHANGED);
    if (win)
        win->UpdateControlState();
    else
        control->Invalidate();
    // Comes last, so the layout already finds the child in the list with its inherited font.
    if (control->Align() != TAlign::alNone) Realign();
}

// Works while parent_ is still set, because the focus change, the window's destruction and the
// repaint need the way up. The link is cut near the end.
void TWinControl::RemoveControl(TControl* control) {
    if (!control || control->parent_ != this) return;
    auto* win = dynamic_cast<TWinControl*>(control);
    if (win) {
        // The focus is moved away while the control can still be found from the form and its
        // window still exists.
        if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(win, true);
        win->DestroyHandle();
        tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), win), tabList_.end());
    } else {
        control->Invalidate();
    }
    if (g_captureControl == control) g_captureControl = nullptr;
    if (g_mouseControl == control) g_mouseControl = nullptr;
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    control->parent_ = nullptr;
    // A parent that is being destroyed does not arrange children it is about to free.
    if (control->Align() != TAlign::alNone && !IsDestroying()) Realign();
}

// The point is in this control's client coordinates. The list is searched from its end, so the
// topmost child wins where children overlap.
TControl* TWinControl::ControlAtPos(POINT p, bool allowDisabled, bool allowWindowed) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (!allowWindowed && IsWindowed(c)) continue;
        if (!c->Visible() || (!allowDisabled && !c->Enabled())) continue;
        if (!winapi::PtInRect(c->BoundsRect(), p)) continue;
        // The child is asked in its own coordinates: for a child at (20,10), point (25,14) arrives
        // as (5,4). An answer of 0 means it is not hit there, and the search goes on below it.
        if (c->Perform(CM_HITTEST, 0, winapi::MakeLParam(p.x - c->left_, p.y - c->top_)) == 0) continue;
        return c;
    }
    return nullptr;
}

// A control counts as containing itself. Null gives false.
bool TWinControl::ContainsControl(const TControl* control) const {
    while (control) {
        if (control == this) return true;
        control = control->Parent();
    }
    return false;
}

// Checks this control and its ancestors up to the form, without the form itself. One hidden or
// disabled link is enough to refuse, and without a form the answer is false.
bool TWinControl::CanFocus() const {
    const TControl* form = GetParentForm(const_cast<TWinControl*>(this));
    if (!form) return false;
    for (const TControl* c = this; c && c != form; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

bool TWinControl::Focused() const {
    return handle_ != 0 && winapi::GetFocus() == handle_;
}

// Inside a form the form decides, so that its record of the focused control stays right. A control
// hosted in a foreign window takes the focus directly, and one with neither throws.
void TWinControl::SetFocus() {
    if (TCustomForm* form = GetParentForm(this)) {
        form->FocusControl(this);
        return;
    }
    if (parentWindow_ != 0) {
        winapi::SetFocus(Handle());
        return;
    }
    throw EInvalidOperation("Control '" + Name() + "' has no parent window");
}

void TWinControl::SetTabStop(bool value) {
    if (value == tabStop_) return;
    tabStop_ = value;
    Perform(CM_TABSTOPCHANGED);
}

// Not stored but read as the position in the parent's tab list, so inserting or removing a sibling
// can change it. Without a parent it is -1.
int32_t TWinControl::TabOrder() const {
    if (!Parent()) return -1;
    const auto& list = Parent()->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

void TWinControl::SetTabOrder(int32_t order) {
    if (!Parent()) return;
    auto& list = Parent()->tabList_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The control has already left the list, so the limit is the number of siblings. With three
    // controls, moving the first to 5 is cut to 2 and puts it last; a negative order also means
    // last.
    size_t at = order < 0 ? list.size() : std::min(list.size(), static_cast<size_t>(order));
    list.insert(list.begin() + static_cast<ptrdiff_t>(at), this);
}

// Each control is followed directly by its own descendants, which gives the tab sequence for the
// whole subtree.
void TWinControl::CollectTabList(std::vector<TWinControl*>& list) {
    for (TWinControl* c : tabList_) {
        list.push_back(c);
        c->CollectTabList(list);
    }
}

// Walks once around the flattened tab list, starting after current, and returns the first control
// that passes the checks and can take the focus. Null means that no other control qualifies.
TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward, bool checkTabStop,
                                          bool checkParent) {
    std::vector<TWinControl*> list;
    CollectTabList(list);
    if (list.empty()) return nullptr;
    auto it = std::find(list.begin(), list.end(), current);
    // When current is not in the list, the start is chosen so that the first step wraps: forward
    // begins at index 0, backward at the last entry.
    size_t start =
        it == list.end() ? (forward ? list.size() - 1 : 0) : static_cast<size_t>(it - list.begin());
    size_t n = list.size();
    for (size_t step = 1; step <= n; ++step) {
        // Steps around the ring in either direction. With four entries and a start of 1, going
        // backward gives (1+4-1)%4 = 0 and then (1+4-2)%4 = 3.
        size_t i = forward ? (start + step) % n : (start + n - step % n) % n;
        TWinControl* c = list[i];
        // Back at the starting control, so nothing else was suitable; current itself is not
        // offered as its own successor.
        if (c == current) break;
        if (checkTabStop && !c->TabStop()) continue;
        // Limits the choice to direct children, leaving out deeper descendants that CollectTabList
        // has also gathered.
        if (checkParent && c->Parent() != this) continue;
        if (c->CanFocus()) return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
    // Leaving out the tab stop check also narrows the search to direct children, as the last
    // argument is its opposite.
    if (TWinControl* next = FindNextControl(current, forward, checkTabStop, !checkTabStop)) next->SetFocus();
}

void TWinControl::SetBevelEdges(TBevelEdges edges) {
    if (edges == bevelEdges_) return;
    bevelEdges_ = edges;
    Invalidate();
}

void TWinControl::SetBevelKind(TBevelKind kind) {
    if (kind == bevelKind_) return;
    bevelKind_ = kind;
    Invalidate();
}

void TWinControl::SetBorderWidth(int32_t width) {
    if (width == borderWidth_) return;
    borderWidth_ = width;
    // AdjustClientRect takes the border off the layout area, so the aligned children have to move
    // as well.
    Realign();
    Invalidate();
}

void TWinControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    bool sized = width != width_ || height != height_;
    if (handle_) {
        // The fields are not set here. The window sends its size and position messages, and
        // UpdateBounds reads back what it really got, which may differ from the request. WMSize
        // then arranges the children.
        winapi::SetWindowPos(handle_, 0, left, top, width, height,
                             winapi::SWP_NOZORDER | winapi::SWP_NOACTIVATE);
    } else {
        left_ = left;
        top_ = top;
        width_ = width;
        height_ = height;
        // Without a window the children still follow the new size.
        if (sized) Realign();
    }
    // Lets the parent rearrange the siblings. The children of this control are dealt with
    // separately, when its size changes.
    RequestAlign();
}

// Before the window exists the full bounds stand in for the client area, so layout can already
// run.
RECT TWinControl::ClientRect() const {
    RECT r;
    if (handle_ && winapi::GetClientRect(handle_, &r)) return r;
    return RECT{0, 0, width_, height_};
}

void TWinControl::Invalidate() {
    if (handle_) winapi::InvalidateRect(handle_, nullptr, (ControlStyle() & csOpaque) == 0);
}

void TWinControl::Update() {
    if (handle_) winapi::UpdateWindow(handle_);
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

void TWinControl::PaintNow() {
    Update();
}

void TWinControl::BringToFront() {
    TControl::BringToFront();
    if (handle_)
        winapi::SetWindowPos(handle_, winapi::HWND_TOP, 0, 0, 0, 0,
                             winapi::SWP_NOMOVE | winapi::SWP_NOSIZE | winapi::SWP_NOACTIVATE);
}

void TWinControl::SendToBack() {
    TControl::SendToBack();
    if (handle_)
        winapi::SetWindowPos(handle_, winapi::HWND_BOTTOM, 0, 0, 0, 0,
                             winapi::SWP_NOMOVE | winapi::SWP_NOSIZE | winapi::SWP_NOACTIVATE);
}

void TWinControl::Realign() {
    // While alignment is off the request is just noted; EnableAlign makes up for it.
    if (alignDisabled_ > 0) {
        needRealign_ = true;
        return;
    }
    AlignChildren();
}

// Disabling is counted, so nested blocks work: the layout waits until the count is back at 0, and
// then runs once however many requests came in.
void TWinControl::EnableAlign() {
    if (alignDisabled_ > 0) --alignDisabled_;
    if (alignDisabled_ == 0 && needRealign_) {
        needRealign_ = false;
        AlignChildren();
    }
}

void TWinControl::AlignChildren() {
    // Placing an aligned child calls its SetBounds, whose RequestAlign comes back to Realign here.
    // Without this guard the layout would start itself again.
    if (aligning_) return;
    aligning_ = true;
    RECT r = ClientRect();
    AdjustClientRect(r);
    try {
        AlignControls(nullptr, r);
    } catch (...) {
        // Reset before passing the exception on, or later layouts would return at the guard
        // without doing anything.
        aligning_ = false;
        throw;
    }
    aligning_ = false;
}

// Takes the border off on four sides: a width of 100 with a border of 3 leaves 3 to 97 for the
// children. Subclasses can override it to reserve more room.
void TWinControl::AdjustClientRect(RECT& rect) {
    rect.left += borderWidth_;
    rect.top += borderWidth_;
    rect.right -= borderWidth_;
    rect.bottom -= borderWidth_;
}

// Cuts strips off r in the order top, bottom, left, right and gives the rest to alClient. In 200
// by 100, a top child 20 high gets the full width, a left child 50 wide gets (0,20) with height
// 80, and the client child gets (50,20) at 150 by 80.
void TWinControl::AlignControls(TControl*, RECT& r) {
    auto collect = [&](TAlign a) {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->Align() == a && c->Visible()) list.push_back(c);
        return list;
    };
    auto top = collect(TAlign::alTop);
    // Sorting by present position keeps the visual order from one layout to the next. Equal
    // positions keep their order in controls_, because the sort is stable.
    std::stable_sort(top.begin(), top.end(), [](TControl* a, TControl* b) { return a->Top() < b->Top(); });
    for (TControl* c : top) {
        // When earlier strips have used up more than there is, the remaining extent is negative;
        // the lower limit of 0 keeps it out of SetBounds.
        c->SetBounds(r.left, r.top, std::max(0, r.Width()), c->Height());
        // The height is read again after SetBounds, since the control may have settled on another
        // value than before.
        r.top += c->Height();
    }
    auto bottom = collect(TAlign::alBottom);
    // Sorted by lower edge, lowest first, because strips are taken from the bottom upward. The
    // right side does the same with the right edge.
    std::stable_sort(bottom.begin(), bottom.end(), [](TControl* a, TControl* b) {
        return a->Top() + a->Height() > b->Top() + b->Height();
    });
    for (TControl* c : bottom) {
        c->SetBounds(r.left, r.bottom - c->Height(), std::max(0, r.Width()), c->Height());
        r.bottom -= c->Height();
    }
    auto left = collect(TAlign::alLeft);
    std::stable_sort(left.begin(), left.end(),
                     [](TControl* a, TControl* b) { return a->Left() < b->Left(); });
    for (TControl* c : left) {
        c->SetBounds(r.left, r.top, c->Width(), std::max(0, r.Height()));
        r.left += c->Width();
    }
    auto right = collect(TAlign::alRight);
    std::stable_sort(right.begin(), right.end(), [](TControl* a, TControl* b) {
        return a->Left() + a->Width() > b->Left() + b->Width();
    });
    for (TControl* c : right) {
        c->SetBounds(r.right - c->Width(), r.top, c->Width(), std::max(0, r.Height()));
        r.right -= c->Width();
    }
    // These do not share the remaining space: several alClient children get the same rectangle and
    // lie on top of each other.
    for (TControl* c : collect(TAlign::alClient))
        c->SetBounds(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
}

QImage* TWinControl::Surface() const {
    return widget_ ? &widget_->Surface() : nullptr;
}

QWidget* TWinControl::Widget() const {
    return widget_;
}

// The outer boundary for messages from the window system. Exceptions are reported to the
// application here, so they do not unwind through the window code that made the call.
void TWinControl::MainWndProc(TMessage& m) {
    try {
        if (WindowProc)
            WindowProc(m);
        else
            WndProc(m);
    } catch (const std::exception& e) {
        HandleApplicationException(this, &e);
    } catch (...) {
        HandleApplicationException(this, nullptr);
    }
}

// Entry point for the messages of this control's window. A WM_NCDESTROY that arrives with handle_
// already 0 is still handled, but must not store the handle of a window that is going away.
LRESULT TWinControl::WindowProcFromSystem(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The first messages come while the window is being made, before CreateWindowExW answers.
    if (handle_ == 0 && msg != winapi::WM_NCDESTROY) handle_ = hwnd;
    TMessage m{msg, wParam, lParam, 0};
    MainWndProc(m);
    return m.Result;
}

// Mouse messages are offered to windowless children first, and this control does not see those a
// child takes. The range ends before WM_MOUSEWHEEL, so the wheel stays with the window that got
// it.
void TWinControl::WndProc(TMessage& m) {
    if (m.Msg >= winapi::WM_MOUSEMOVE && m.Msg <= winapi::WM_MBUTTONDBLCLK && IsControlMouseMsg(m)) return;
    TControl::WndProc(m);
}

bool TWinControl::IsControlMouseMsg(TMessage& m) {
    TControl* c = nullptr;
    // A captured windowless child keeps getting messages while the mouse is outside it. Its
    // coordinates can then be negative: with the child at left 50 and the mouse at 30, it sees
    // -20.
    if (g_captureControl && g_captureControl->Parent() == this)
        c = g_captureControl;
    else
        c = ControlAtPos(POINT{m.XPos(), m.YPos()}, false);
    // A windowed child has its own window and receives its messages there, so this control handles
    // the message itself.
    if (!c || IsWindowed(c)) return false;
    m.Result = c->Perform(m.Msg, m.WParam, winapi::MakeLParam(m.XPos() - c->left_, m.YPos() - c->top_));
    return true;
}

void TWinControl::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case winapi::WM_PAINT:
        WMPaint(m);
        break;
    case winapi::WM_ERASEBKGND:
        WMEraseBkgnd(m);
        break;
    case winapi::WM_SETFOCUS:
        WMSetFocus(m);
        break;
    case winapi::WM_KILLFOCUS:
        WMKillFocus(m);
        break;
    case winapi::WM_KEYDOWN:
        WMKeyDown(m);
        break;
    case winapi::WM_KEYUP:
    case winapi::WM_SYSKEYUP:
        WMKeyUp(m);
        break;
    case winapi::WM_CHAR:
        WMChar(m);
        break;
    case winapi::WM_SYSKEYDOWN:
        WMSysKeyDown(m);
        break;
    case winapi::WM_SYSCHAR:
        WMSysChar(m);
        break;
    case winapi::WM_SIZE:
        WMSize(m);
        break;
    case winapi::WM_MOVE:
        WMMove(m);
        break;
    case winapi::WM_WINDOWPOSCHANGING:
        WMWindowPosChanging(m);
        break;
    case winapi::WM_WINDOWPOSCHANGED:
        WMWindowPosChanged(m);
        break;
    case winapi::WM_MOUSEWHEEL:
        WMMouseWheel(m);
        break;
    case winapi::WM_ENABLE:
        WMEnable(m);
        break;
    case winapi::WM_MOUSEACTIVATE:
        WMMouseActivate(m);
        break;
    case winapi::WM_DESTROY:
        WMDestroy(m);
        break;
    case winapi::WM_NCDESTROY:
        WMNCDestroy(m);
        break;
    case CM_SHOWINGCHANGED:
        CMShowingChanged(m);
        break;
    case CM_ENTER:
        CMEnter(m);
        break;
    case CM_EXIT:
        CMExit(m);
        break;
    case CM_DIALOGCHAR:
        CMDialogChar(m);
        break;
    case CM_DIALOGKEY:
        CMDialogKey(m);
        break;
    default:
        TControl::Dispatch(m);
        break;
    }
}

void TWinControl::DefaultHandler(TMessage& m) {
    // Messages from CM_BASE upward are internal to the controls and mean nothing to a window
    // procedure, so they stop here with Result unchanged.
    if (!handle_ || m.Msg >= CM_BASE) return;
    // When a procedure of its own is set in defWndProc_, it takes the place of the general
    // default.
    m.Result = defWndProc_ ? defWndProc_(handle_, m.Msg, m.WParam, m.LParam)
                           : winapi::DefWindowProcW(handle_, m.Msg, m.WParam, m.LParam);
}

// Collects the settings for the new window from the control's fields. It runs before anything is
// created, so a subclass can override it and adjust the result.
void TWinControl::CreateParams(TCreateParams& p) {
    p.Caption = rtl::Utf8ToWide(Text());
    p.Style = winapi::WS_CHILD | winapi::WS_CLIPSIBLINGS;
    if (!Enabled()) p.Style |= winapi::WS_DISABLED;
    if (tabStop_) p.Style |= winapi::WS_TABSTOP;
    p.X = left_;
    p.Y = top_;
    p.Width = width_;
    p.Height = height_;
    // Handle() creates the parent's window if needed, and that one asks its own parent, so a whole
    // chain of windows can come into being here, outermost first.
    p.WndParent = Parent() ? Parent()->Handle() : parentWindow_;
    p.WindowClassStyle = winapi::CS_VREDRAW | winapi::CS_HREDRAW | winapi::CS_DBLCLKS;
    p.WinClassName = rtl::Utf8ToWide(ClassName());
}

void TWinControl::CreateWnd() {
    TCreateParams p;
    CreateParams(p);
    // A child window cannot exist without a parent window, so this is refused before anything has
    // been created.
    if ((p.Style & winapi::WS_CHILD) && p.WndParent == 0)
        throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    CreateWindowHandle(p);
    if (!handle_) throw EInvalidOperation("Error creating window for '" + Name() + "'");
}

void TWinControl::CreateWindowHandle(const TCreateParams& p) {
    bool child = (p.Style & winapi::WS_CHILD) != 0;
    QWidget* parentWidget = child ? static_cast<QWidget*>(winapi::GetNativeHandle(p.WndParent)) : nullptr;
    // The widget is made before the window because the creation parameters refer to it, and
    // messages can already arrive while CreateWindowExW is running.
    auto* widget = new QorWidget(this, parentWidget, !parentWidget, p.ExStyle);
    widget_ = widget;
    winapi::CreateWindowParams cp;
    cp.className = p.WinClassName;
    cp.caption = p.Caption;
    // The window starts hidden whatever CreateParams asked for. CMShowingChanged shows it later,
    // which keeps showing_ in agreement with the window.
    cp.style = p.Style & ~winapi::WS_VISIBLE;
    cp.exStyle = p.ExStyle;
    cp.classStyle = p.WindowClassStyle;
    cp.x = p.X;
    cp.y = p.Y;
    cp.width = p.Width;
    cp.height = p.Height;
    cp.parent = p.WndParent;
    // Holds a bare pointer to this control, so the window must be destroyed before the control is;
    // ~TWinControl sees to that.
    cp.proc = [this](HWND h, UINT msg, WPARAM w, LPARAM l) { return WindowProcFromSystem(h, msg, w, l); };
    cp.native = widget;
    HWND h = winapi::CreateWindowExW(cp);
    if (!h) {
        // The first messages may already have stored a handle, so it is cleared again. CreateWnd
        // then recognises the failure and throws.
        handle_ = 0;
        widget_ = nullptr;
        widget->Detach();
        delete widget;
        return;
    }
    handle_ = h;
    widget->SetHandle(h);
    RECT b;
    // Tells the widget the bounds the window really received, which need not be those requested.
    winapi::GetWindowBounds(h, &b);
    widget->NativeBoundsChanged(b);
}

void TWinControl::DestroyWnd() {
    if (handle_) winapi::DestroyWindow(handle_);
    // WMNCDestroy normally has cleared this already while the window was going down; here it is
    // made certain.
    handle_ = 0;
}

void TWinControl::CreateHandle() {
    if (handle_) return;
    // The state covers the whole creation and is taken back on failure too, so a later attempt
    // starts clean.
    SetControlState(ControlState() | csCreating);
    try {
        CreateWnd();
    } catch (...) {
        SetControlState(ControlState() & ~csCreating);
        throw;
    }
    SetControlState(ControlState() & ~csCreating);
}

void TWinControl::DestroyHandle() {
    if (!handle_) return;
    SetControlState(ControlState() | csDestroyingHandle);
    // Child windows go first, while their parent window still exists. The control objects remain
    // and can get new windows later.
    for (TWinControl* c : tabList_)
        c->DestroyHandle();
    DestroyWnd();
    SetControlState(ControlState() & ~csDestroyingHandle);
}

// Used when a setting can be applied just at creation. The window comes back through
// UpdateControlState, so a control that should not be showing stays without one until it is
// needed.
void TWinControl::RecreateWnd() {
    if (!handle_) return;
    DestroyHandle();
    UpdateControlState();
}

// Forgets the widget without deleting it. Surface() and Widget() give null from then on.
void TWinControl::WidgetGone() {
    widget_ = nullptr;
}

// Brings the window into line with Visible, provided the ancestors are showing. If one is not,
// nothing is done now, because its own UpdateShowing goes through its children when it appears.
void TWinControl::UpdateControlState() {
    TWinControl* c = this;
    while (c->Parent()) {
        c = c->Parent();
        if (!c->Showing()) return;
    }
    // The root must be a form or have a foreign window to live in; otherwise there is no place for
    // a window yet.
    if (dynamic_cast<TCustomForm*>(c) || c->parentWindow_ != 0) UpdateShowing();
}

void TWinControl::UpdateShowing() {
    bool show = Visible() && !IsDestroying();
    if (show) {
        if (!handle_) CreateHandle();
        // The children are brought up while this window is still hidden, so they appear together
        // with it. The loop uses a copy because handlers may change the tab list.
        for (TWinControl* c : std::vector<TWinControl*>(tabList_))
            c->UpdateShowing();
    }
    if (handle_ && showing_ != show) {
        // Changed before the message because CMShowingChanged reads it to choose between showing
        // and hiding. If a handler throws, the old value is restored so that a later call tries
        // again.
        showing_ = show;
        try {
            Perform(CM_SHOWINGCHANGED);
        } catch (...) {
            showing_ = !show;
            throw;
        }
        for (TWinControl* c : std::vector<TWinControl*>(tabList_))
            c->UpdateShowing();
    }
}

// Paints in layers: background, the control's own content, then the windowless children on top.
// Clipping to the update rectangle leaves the rest of the surface as it was.
void TWinControl::PaintHandler(const RECT& updateRect) {
    TControlCanvas canvas(this);
    canvas.Lock();
    canvas.IntersectClipRect(updateRect);
    // The pointer is turned into a TCanvas pointer before it goes into the message, because
    // WMEraseBkgnd casts it back to that type.
    Perform(winapi::WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<TCanvas*>(&canvas)), 0);
    // Released while the control paints itself, since TCustomControl draws through a second canvas
    // and locks that one for the purpose.
    canvas.Unlock();
    PaintWindow(&canvas);
    canvas.Lock();
    PaintControls(&canvas, updateRect);
    canvas.Unlock();
}

void TWinControl::PaintWindow(TCanvas*) {}

// Draws from the bottom of the stack to the top. Windowed children are left out, as they paint in
// their own windows, and the copy of the list lets a paint handler add or remove controls.
void TWinControl::PaintControls(TCanvas*, const RECT& updateRect) {
    for (TControl* c : std::vector<TControl*>(controls_)) {
        auto* g = dynamic_cast<TGraphicControl*>(c);
        if (!g || !g->Visible()) continue;
        RECT part;
        // Children that do not touch the part being painted are skipped; their pixels on the
        // surface are still good.
        if (!winapi::IntersectRect(part, g->BoundsRect(), updateRect)) continue;
        try {
            g->canvas_->Lock();
            g->Perform(winapi::WM_PAINT);
            g->canvas_->Unlock();
        } catch (...) {
            g->canvas_->Unlock();
            throw;
        }
    }
}

void TWinControl::Resize() {
    TControl::Resize();
}

// The key is passed by reference. A handler that sets it to 0 swallows it, and the WM handlers
// then skip the default processing.
void TWinControl::KeyDown(uint16_t& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(uint16_t& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char16_t& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

bool TWinControl::DoMouseWheel(TShiftState shift, int32_t delta, POINT pos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, shift, delta, pos, handled);
    return handled;
}

void TWinControl::WMPaint(TMessage& m) {
    RECT r = winapi::BeginPaint(handle_);
    PaintHandler(r);
    winapi::EndPaint(handle_);
    // Painting goes to the surface in memory. This asks Qt to bring the result to the screen.
    if (widget_) widget_->update();
    m.Result = 0;
}

// Expects the canvas pointer that PaintHandler put into WParam and fills nothing when it is null.
// An opaque control paints its own background. The answer 1 says that no further erasing is
// needed.
void TWinControl::WMEraseBkgnd(TMessage& m) {
    auto* canvas = reinterpret_cast<TCanvas*>(m.WParam);
    if (canvas && (ControlStyle() & csOpaque) == 0) {
        canvas->Brush()->Assign(brush_.get());
        canvas->FillRect(ClientRect());
    }
    m.Result = 1;
}

void TWinControl::WMSetFocus(TMessage& m) {
    // Focus that did not come through the form, for instance from the system, is reported to it
    // here. With csFocusing set the form is not told again.
    if (TCustomForm* form = GetParentForm(this); form && (ControlState() & csFocusing) == 0)
        form->SetFocusedControl(this);
    DefaultHandler(m);
}

void TWinControl::WMKillFocus(TMessage& m) {
    DefaultHandler(m);
    TCustomForm* form = GetParentForm(this);
    if (!form || !form->Active() || !form->IsParented()) return;
    // An embedded form is left when the focus goes to a window outside it.
    HWND next = static_cast<HWND>(m.WParam);
    // WParam names the window that receives the focus. Zero means there is none, and that counts
    // as leaving the form too.
    if (next != 0 && form->HandleAllocated() &&
        (next == form->Handle() || winapi::IsChild(form->Handle(), next)))
        return;
    form->Perform(CM_DEACTIVATE);
}

// Runs in stages, and each can end the key's journey: dialog handling by the form, the form's key
// preview, this control's KeyDown, then the default procedure.
void TWinControl::WMKeyDown(TMessage& m) {
    uint16_t key = static_cast<uint16_t>(m.WParam);
    // Dialog keys come first, as the class library handles them before the control sees them.
    LRESULT mask = 0;
    switch (key) {
    case winapi::VK_TAB:
        mask = winapi::DLGC_WANTTAB;
        break;
    case winapi::VK_LEFT:
    case winapi::VK_UP:
    case winapi::VK_RIGHT:
    case winapi::VK_DOWN:
        mask = winapi::DLGC_WANTARROWS;
        break;
    case winapi::VK_RETURN:
    case winapi::VK_ESCAPE:
        mask = winapi::DLGC_WANTALLKEYS;
        break;
    default:
        break;
    }
    // The control can keep a dialog key by answering CM_WANTSPECIALKEY or by setting the matching
    // WM_GETDLGCODE bit. A Tab in a control that reports DLGC_WANTTAB goes on to KeyDown;
    // otherwise the form is asked first.
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, key, 0) == 0 &&
        (Perform(winapi::WM_GETDLGCODE) & (mask | winapi::DLGC_WANTALLKEYS)) == 0) {
        if (TCustomForm* form = GetParentForm(this);
            form && form->Perform(CM_DIALOGKEY, key, m.LParam) != 0) {
            m.Result = 1;
            return;
        }
    }
    TShiftState shift = KeyboardShiftState();
    if (TCustomForm* form = GetParentForm(this);
        form && form != static_cast<TControl*>(this) && form->KeyPreview()) {
        // Called through TWinControl so that the protected method can be reached; being virtual,
        // it still runs the form's own version.
        static_cast<TWinControl*>(form)->KeyDown(key, shift);
        m.WParam = key;
        if (key == 0) return;
    }
    KeyDown(key, shift);
    // The handlers' answer stays in the message for the classes that handle it after us.
    m.WParam = key;
    if (key == 0) return;
    DefaultHandler(m);
}

// Serves WM_SYSKEYUP as well. It follows the same path as WMKeyDown, but without the dialog stage.
void TWinControl::WMKeyUp(TMessage& m) {
    uint16_t key = static_cast<uint16_t>(m.WParam);
    TShiftState shift = KeyboardShiftState();
    if (TCustomForm* form = GetParentForm(this);
        form && form != static_cast<TControl*>(this) && form->KeyPreview()) {
        static_cast<TWinControl*>(form)->KeyUp(key, shift);
        m.WParam = key;
        if (key == 0) return;
    }
    KeyUp(key, shift);
    m.WParam = key;
    if (key == 0) return;
    DefaultHandler(m);
}

void TWinControl::WMChar(TMessage& m) {
    // A control that wants characters, such as a text field, keeps them. For the others the form
    // may use the character as an accelerator, and then KeyPress does not run.
    if ((Perform(winapi::WM_GETDLGCODE) & (winapi::DLGC_WANTCHARS | winapi::DLGC_WANTALLKEYS)) == 0) {
        if (TCustomForm* form = GetParentForm(this);
            form && form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) {
            m.Result = 1;
            return;
        }
    }
    char16_t key = static_cast<char16_t>(m.WParam);
    if (TCustomForm* form = GetParentForm(this);
        form && form != static_cast<TControl*>(this) && form->KeyPreview()) {
        static_cast<TWinControl*>(form)->KeyPress(key);
        if (key == 0) return;
    }
    KeyPress(key);
    if (key == 0) return;
    // A handler may have replaced the character, so the default procedure gets the new one.
    m.WParam = key;
    DefaultHandler(m);
}

void TWinControl::WMSysKeyDown(TMessage& m) {
    uint16_t key = static_cast<uint16_t>(m.WParam);
    // Alt is added whatever the recorded keyboard state says. Neither the dialog stage nor the
    // form's preview takes part here.
    KeyDown(key, KeyboardShiftState() | ssAlt);
    if (key == 0) return;
    DefaultHandler(m);
}

void TWinControl::WMSysChar(TMessage& m) {
    // Characters typed with Alt go straight to the form as possible accelerators, without asking
    // whether the control wants them.
    if (TCustomForm* form = GetParentForm(this);
        form && form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) {
        m.Result = 1;
        return;
    }
    DefaultHandler(m);
}

// Copies the window's real bounds into the fields, which are just a record of them once a window
// exists. If the bounds cannot be read, the old values stay.
void TWinControl::UpdateBounds() {
    RECT b;
    if (!handle_ || !winapi::GetWindowBounds(handle_, &b)) return;
    left_ = b.left;
    top_ = b.top;
    width_ = b.Width();
    height_ = b.Height();
}

void TWinControl::WMSize(TMessage& m) {
    // The fields come first, because the layout and the OnResize handler below rely on the new
    // size.
    UpdateBounds();
    DefaultHandler(m);
    Realign();
    if (!IsLoading()) Resize();
}

void TWinControl::WMMove(TMessage& m) {
    UpdateBounds();
    DefaultHandler(m);
}

void TWinControl::WMWindowPosChanging(TMessage& m) {
    DefaultHandler(m);
}

void TWinControl::WMWindowPosChanged(TMessage& m) {
    UpdateBounds();
    DefaultHandler(m);
}

void TWinControl::WMMouseWheel(TMessage& m) {
    // The high word is signed: 0xFF88 has to become -120, and without the cast scrolling backward
    // would look like a large forward step.
    auto delta = static_cast<int16_t>(winapi::HiWord(m.WParam));
    POINT pos{m.XPos(), m.YPos()};
    if (DoMouseWheel(KeysToShiftState(winapi::LoWord(m.WParam)), delta, pos)) {
        m.Result = 1;
        return;
    }
    DefaultHandler(m);
}

void TWinControl::WMEnable(TMessage& m) {
    DefaultHandler(m);
    Invalidate();
}

void TWinControl::WMMouseActivate(TMessage& m) {
    DefaultHandler(m);
}

void TWinControl::WMDestroy(TMessage& m) {
    DefaultHandler(m);
}

void TWinControl::WMNCDestroy(TMessage& m) {
    // The default procedure still needs handle_, so it runs before the handle is cleared.
    DefaultHandler(m);
    handle_ = 0;
    // With this reset, UpdateShowing sends CM_SHOWINGCHANGED again for a new window; otherwise
    // that window, created hidden, would stay hidden.
    showing_ = false;
}

void TWinControl::CMEnabledChanged(TMessage& m) {
    // The focus is moved away before the window is disabled, so the keyboard is not left with a
    // control that no longer takes input.
    if (!Enabled())
        if (TCustomForm* form = GetParentForm(this); form && form != static_cast<TControl*>(this))
            form->DefocusControl(this, false);
    if (handle_) winapi::EnableWindow(handle_, Enabled());
    TControl::CMEnabledChanged(m);
}

// Replaces the base handling: a windowed control appears or disappears with its window, through
// UpdateControlState. When hiding, it gives up the focus first.
void TWinControl::CMVisibleChanged(TMessage&) {
    if (!Visible())
        if (TCustomForm* form = GetParentForm(this); form && form != static_cast<TControl*>(this))
            form->DefocusControl(this, false);
    UpdateControlState();
}

void TWinControl::CMTextChanged(TMessage& m) {
    if (handle_) {
        std::u16string w = rtl::Utf8ToWide(Text());
        winapi::SetWindowTextW(handle_, w.c_str());
    }
    TControl::CMTextChanged(m);
}

void TWinControl::CMColorChanged(TMessage& m) {
    // Updated before the repaint is requested, since the background is filled with this brush.
    brush_->SetColor(Color());
    TControl::CMColorChanged(m);
    for (TControl* c : std::vector<TControl*>(controls_))
        c->Perform(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMFontChanged(TMessage& m) {
    TControl::CMFontChanged(m);
    for (TControl* c : std::vector<TControl*>(controls_))
        c->Perform(CM_PARENTFONTCHANGED);
}

void TWinControl::CMShowingChanged(TMessage&) {
    using namespace winapi;
    // The flags leave position, size, stacking and activation alone, so this call changes just the
    // visibility.
    SetWindowPos(handle_, 0, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                     (showing_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::CMEnter(TMessage&) {
    DoEnter();
}

void TWinControl::CMExit(TMessage&) {
    DoExit();
}

void TWinControl::CMDialogChar(TMessage& m) {
    Broadcast(m);
}

void TWinControl::CMDialogKey(TMessage& m) {
    Broadcast(m);
}

// Hands the same message object to the children in turn, so the Result of one that answers is what
// the sender gets. The first nonzero Result ends the round, and windowed children repeat this for
// their own children.
void TWinControl::Broadcast(TMessage& m) {
    for (TControl* c : std::vector<TControl*>(controls_)) {
        if (c->WindowProc)
            c->WindowProc(m);
        else
            c->WndProc(m);
        if (m.Result != 0) return;
    }
}

// Canvases of controls.

QImage* TControlCanvas::Image() const {
    // A control with a window has its own surface; a windowless one draws on its parent's. Null
    // means there is nothing to draw on yet.
    if (auto* w = dynamic_cast<TWinControl*>(control_)) return w->Surface();
    return control_->Parent() ? control_->Parent()->Surface() : nullptr;
}

POINT TControlCanvas::Origin() const {
    if (dynamic_cast<TWinControl*>(control_)) return POINT{};
    // A windowless control shares the parent's surface, so its point (0,0) lies at its Left and
    // Top there.
    return POINT{control_->Left(), control_->Top()};
}

// Cuts a windowless control to its part of the parent's surface: at left 180 and 50 wide on a
// surface of 200, it keeps 180 to 200. Without a surface or an overlap the result is empty.
RECT TControlCanvas::Bounds() const {
    QImage* img = Image();
    if (!img) return RECT{};
    RECT all{0, 0, img->width(), img->height()};
    if (dynamic_cast<TWinControl*>(control_)) return all;
    RECT r;
    if (!winapi::IntersectRect(r, control_->BoundsRect(), all)) return RECT{0, 0, 0, 0};
    return r;
}

// Drawing outside a paint message also has to reach the screen, so the widget that owns the
// surface is asked to refresh.
void TControlCanvas::Changed() {
    TCanvas::Changed();
    TWinControl* w = dynamic_cast<TWinControl*>(control_);
    if (!w) w = control_->Parent();
    if (w && w->Widget()) w->Widget()->update();
}

TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner), canvas_(std::make_unique<TControlCanvas>(this)) {}

TGraphicControl::~TGraphicControl() = default;

// Paint runs with the canvas locked, and the lock is released on both ways out. When called from
// PaintControls this lock lies inside another one, so the two must stay balanced.
void TGraphicControl::WMPaint(TMessage&) {
    canvas_->Lock();
    try {
        Paint();
    } catch (...) {
        canvas_->Unlock();
        throw;
    }
    canvas_->Unlock();
}

void TGraphicControl::Dispatch(TMessage& m) {
    if (m.Msg == winapi::WM_PAINT) {
        WMPaint(m);
        return;
    }
    TControl::Dispatch(m);
}

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), canvas_(std::make_unique<TControlCanvas>(this)) {}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(TCanvas* canvas) {
    // Paint keeps to the part being painted: the windowless children outside it are not
    // painted again, so a full fill would wipe them.
    if (canvas) canvas_->IntersectClipRect(canvas->ClipRect());
    canvas_->Lock();
    try {
        Paint();
    } catch (...) {
        canvas_->Unlock();
        // canvas_ lives as long as the control. A clip left over from this paint would cut off
        // later drawing, so it is removed after an exception as well.
        canvas_->ResetClip();
        throw;
    }
    canvas_->Unlock();
    canvas_->ResetClip();
}

} // namespace vcl
