// Controls of the class library: TControl (position, visibility, the message chain),
// TWinControl (a window of the process shown by a widget, children, focus, keys),
// TGraphicControl (drawn by its parent) and TCustomControl (a window that paints itself).
// Messages reach a control through WindowProc (replaceable), WndProc (overridden by
// classes), Dispatch and the handler methods, and end in DefaultHandler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/Messages.h"
#include "winapi/Types.h"

class QImage;
class QWidget;

namespace vcl {

using winapi::DWORD;
using winapi::HWND;

class TWinControl;
class TCustomForm;
class TPopupMenu;
class TControlCanvas;
class QorWidget;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

using TAnchors = uint32_t;
inline constexpr TAnchors akLeft = 0x1;
inline constexpr TAnchors akTop = 0x2;
inline constexpr TAnchors akRight = 0x4;
inline constexpr TAnchors akBottom = 0x8;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crHandPoint = -21;

// Control styles.
inline constexpr uint32_t csAcceptsControls = 0x00001;
inline constexpr uint32_t csCaptureMouse = 0x00002;
inline constexpr uint32_t csClickEvents = 0x00008;
inline constexpr uint32_t csFramed = 0x00010;
inline constexpr uint32_t csSetCaption = 0x00020;
inline constexpr uint32_t csOpaque = 0x00040;
inline constexpr uint32_t csDoubleClicks = 0x00080;
inline constexpr uint32_t csFixedWidth = 0x00100;
inline constexpr uint32_t csFixedHeight = 0x00200;
inline constexpr uint32_t csReplicatable = 0x01000;
inline constexpr uint32_t csNoStdEvents = 0x02000;
inline constexpr uint32_t csParentBackground = 0x80000;

// Control states.
inline constexpr uint32_t csLButtonDown = 0x0001;
inline constexpr uint32_t csClicked = 0x0002;
inline constexpr uint32_t csAlignmentNeeded = 0x0010;
inline constexpr uint32_t csFocusing = 0x0020;
inline constexpr uint32_t csCreating = 0x0040;
inline constexpr uint32_t csDestroyingHandle = 0x0800;

// Bevel sides of a windowed control (stored; the controls that draw a frame read them).
using TBevelEdges = uint32_t;
inline constexpr TBevelEdges beLeft = 0x1;
inline constexpr TBevelEdges beTop = 0x2;
inline constexpr TBevelEdges beRight = 0x4;
inline constexpr TBevelEdges beBottom = 0x8;
enum class TBevelKind { bkNone, bkTile, bkSoft, bkFlat };

using TWndMethod = std::function<void(TMessage&)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char16_t& Key)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t WheelDelta,
                                            POINT MousePos, bool& Handled)>;

// The window the control asks for, filled by CreateParams.
struct TCreateParams {
    std::u16string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    HWND WndParent = 0;
    DWORD WindowClassStyle = 0;
    std::u16string WinClassName;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void SetLeft(int32_t v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int32_t v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int32_t v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int32_t v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    RECT BoundsRect() const { return RECT{left_, top_, left_ + width_, top_ + height_}; }
    void SetBoundsRect(const RECT& r) { SetBounds(r.left, r.top, r.Width(), r.Height()); }
    virtual RECT ClientRect() const;
    int32_t ClientWidth() const { return ClientRect().Width(); }
    int32_t ClientHeight() const { return ClientRect().Height(); }
    void SetClientWidth(int32_t w);
    void SetClientHeight(int32_t h);
    POINT ClientToScreen(POINT p) const;
    POINT ScreenToClient(POINT p) const;

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors anchors) { anchors_ = anchors; }

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    virtual bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);

    // Caption and text are one value, UTF-8.
    const std::string& Caption() const { return text_; }
    void SetCaption(const std::string& text) { SetText(text); }
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool value);
    TFont* Font() const { return font_.get(); }
    void SetFont(TFont* font) { font_->Assign(font); }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool value);

    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint) { hint_ = hint; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value) { showHint_ = value; }
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool value) { parentShowHint_ = value; }
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    virtual void SetPopupMenu(TPopupMenu* menu);

    uint32_t ControlStyle() const { return controlStyle_; }
    void SetControlStyle(uint32_t style) { controlStyle_ = style; }
    uint32_t ControlState() const { return controlState_; }
    void SetControlState(uint32_t state) { controlState_ = state; }

    bool MouseCapture() const;
    void SetMouseCapture(bool value);

    // The message chain. WindowProc starts as WndProc and may be replaced (a hook saves
    // the former one and calls it).
    TWndMethod WindowProc;
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual void WndProc(TMessage& message);
    virtual void Dispatch(TMessage& message);
    virtual void DefaultHandler(TMessage& message);

    virtual void Invalidate();
    virtual void Update();
    virtual void Repaint();
    void Refresh() { Repaint(); }
    virtual void BringToFront();
    virtual void SendToBack();

    virtual void Click();
    virtual void DblClick();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnResize;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    virtual void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void MouseMove(TShiftState shift, int32_t x, int32_t y);
    virtual void Resize();
    virtual void RequestAlign();
    // The parent's font or colour changed and this control follows it.
    void ApplyParentFont();
    void ApplyParentColor();
    virtual void FontChanged();

    // Handlers of the messages TControl knows.
    virtual void WMLButtonDown(TMessage& m);
    virtual void WMLButtonUp(TMessage& m);
    virtual void WMLButtonDblClk(TMessage& m);
    virtual void WMRButtonDown(TMessage& m);
    virtual void WMRButtonUp(TMessage& m);
    virtual void WMMButtonDown(TMessage& m);
    virtual void WMMButtonUp(TMessage& m);
    virtual void WMMouseMove(TMessage& m);
    virtual void CMEnabledChanged(TMessage& m);
    virtual void CMVisibleChanged(TMessage& m);
    virtual void CMTextChanged(TMessage& m);
    virtual void CMColorChanged(TMessage& m);
    virtual void CMFontChanged(TMessage& m);
    virtual void CMParentFontChanged(TMessage& m);
    virtual void CMParentColorChanged(TMessage& m);
    virtual void CMMouseEnter(TMessage& m);
    virtual void CMMouseLeave(TMessage& m);
    virtual void CMHitTest(TMessage& m);

    // Left and top in the parent's client area, kept by SetBounds and the window.
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;

private:
    friend class TWinControl;
    void DoMouseDown(TMessage& m, TMouseButton button, TShiftState extra);
    void DoMouseUp(TMessage& m, TMouseButton button);

    TWinControl* parent_ = nullptr;
    TAlign align_ = TAlign::alNone;
    TAnchors anchors_ = akLeft | akTop;
    bool visible_ = true;
    bool enabled_ = true;
    std::string text_;
    TColor color_ = clWindow;
    bool parentColor_ = false;
    std::unique_ptr<TFont> font_;
    bool parentFont_ = true;
    bool applyingParentFont_ = false;
    std::string hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    TCursor cursor_ = crDefault;
    TPopupMenu* popupMenu_ = nullptr;
    uint32_t controlStyle_ = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    uint32_t controlState_ = 0;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    // The window; made when asked for (EInvalidOperation for a control with no parent window).
    HWND Handle();
    bool HandleAllocated() const { return handle_ != 0; }
    void HandleNeeded() { Handle(); }
    // A window of another module (or of the host) to put this control's window into.
    HWND ParentWindow() const { return parentWindow_; }
    void SetParentWindow(HWND window);
    // The control's window is visible on a shown parent.
    bool Showing() const { return showing_; }
    // The window procedure that gets what the control's handlers leave (DefaultHandler);
    // nullptr: the system's default procedure.
    winapi::WNDPROC DefWndProc() const { return defWndProc_; }
    void SetDefWndProc(winapi::WNDPROC proc) { defWndProc_ = proc; }

    const std::vector<TControl*>& Controls() const { return controls_; }
    int32_t ControlCount() const { return static_cast<int32_t>(controls_.size()); }
    TControl* ControlAt(int32_t index) const { return controls_.at(static_cast<size_t>(index)); }
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    // The topmost visible child under p (client coordinates), windowless children only
    // unless allowWindowed.
    TControl* ControlAtPos(POINT p, bool allowDisabled, bool allowWindowed = false) const;
    bool ContainsControl(const TControl* control) const;

    bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool value);
    int32_t TabOrder() const;
    void SetTabOrder(int32_t order);
    // The next control in tab order after current within this control, or nullptr.
    TWinControl* FindNextControl(TWinControl* current, bool forward, bool checkTabStop, bool checkParent);
    void SelectNext(TWinControl* current, bool forward, bool checkTabStop);

    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool value) { doubleBuffered_ = value; }
    TBrush* Brush() const { return brush_.get(); }
    TBevelEdges BevelEdges() const { return bevelEdges_; }
    void SetBevelEdges(TBevelEdges edges);
    TBevelKind BevelKind() const { return bevelKind_; }
    void SetBevelKind(TBevelKind kind);
    int32_t BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int32_t width);

    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    RECT ClientRect() const override;
    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    void BringToFront() override;
    void SendToBack() override;
    void Realign();
    void DisableAlign() { ++alignDisabled_; }
    void EnableAlign();

    // The window's surface and widget; nullptr without a window.
    QImage* Surface() const;
    QWidget* Widget() const;
    // Paints what is invalid now (a paint message that would otherwise wait).
    void PaintNow();

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TMouseWheelEvent OnMouseWheel;

    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    // Every message of the window starts here: the dispatch boundary, where an exception
    // of a handler is caught and handed to the application object.
    void MainWndProc(TMessage& message);

protected:
    virtual void CreateParams(TCreateParams& params);
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& params);
    virtual void DestroyWnd();
    void CreateHandle();
    void DestroyHandle();
    void RecreateWnd();
    void UpdateControlState();
    virtual void UpdateShowing();
    // Paints the window: background, the control's own painting, then windowless children.
    virtual void PaintHandler(const RECT& updateRect);
    virtual void PaintWindow(TCanvas* canvas);
    void PaintControls(TCanvas* canvas, const RECT& updateRect);
    virtual void AlignControls(TControl* control, RECT& rect);
    virtual void AdjustClientRect(RECT& rect);
    void Resize() override;

    virtual void KeyDown(uint16_t& key, TShiftState shift);
    virtual void KeyUp(uint16_t& key, TShiftState shift);
    virtual void KeyPress(char16_t& key);
    virtual void DoEnter();
    virtual void DoExit();
    virtual bool DoMouseWheel(TShiftState shift, int32_t delta, POINT pos);

    virtual void WMPaint(TMessage& m);
    virtual void WMEraseBkgnd(TMessage& m);
    virtual void WMSetFocus(TMessage& m);
    virtual void WMKillFocus(TMessage& m);
    virtual void WMKeyDown(TMessage& m);
    virtual void WMKeyUp(TMessage& m);
    virtual void WMChar(TMessage& m);
    virtual void WMSysKeyDown(TMessage& m);
    virtual void WMSysChar(TMessage& m);
    virtual void WMSize(TMessage& m);
    virtual void WMMove(TMessage& m);
    virtual void WMWindowPosChanging(TMessage& m);
    virtual void WMWindowPosChanged(TMessage& m);
    virtual void WMMouseWheel(TMessage& m);
    virtual void WMEnable(TMessage& m);
    virtual void WMMouseActivate(TMessage& m);
    virtual void WMDestroy(TMessage& m);
    virtual void WMNCDestroy(TMessage& m);
    void CMEnabledChanged(TMessage& m) override;
    void CMVisibleChanged(TMessage& m) override;
    void CMTextChanged(TMessage& m) override;
    void CMColorChanged(TMessage& m) override;
    void CMFontChanged(TMessage& m) override;
    virtual void CMShowingChanged(TMessage& m);
    virtual void CMEnter(TMessage& m);
    virtual void CMExit(TMessage& m);
    virtual void CMDialogChar(TMessage& m);
    virtual void CMDialogKey(TMessage& m);

    // Sends the message to every child until one answers it (Result not 0).
    void Broadcast(TMessage& message);

private:
    friend class QorWidget;
    friend class TControl;
    LRESULT WindowProcFromSystem(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    bool IsControlMouseMsg(TMessage& m);
    void UpdateBounds();
    void WidgetGone();
    void AlignChildren();
    void CollectTabList(std::vector<TWinControl*>& list);

    HWND handle_ = 0;
    HWND parentWindow_ = 0;
    winapi::WNDPROC defWndProc_ = nullptr;
    QorWidget* widget_ = nullptr;
    bool showing_ = false;
    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;
    bool tabStop_ = false;
    bool doubleBuffered_ = false;
    std::unique_ptr<TBrush> brush_;
    TBevelEdges bevelEdges_ = beLeft | beTop | beRight | beBottom;
    TBevelKind bevelKind_ = TBevelKind::bkNone;
    int32_t borderWidth_ = 0;
    int32_t alignDisabled_ = 0;
    bool aligning_ = false;
    bool needRealign_ = false;
};

// A canvas over a control's place on its window's surface.
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TControl* control) : control_(control) {}
    QImage* Image() const override;
    POINT Origin() const override;
    RECT Bounds() const override;
    TControl* Control() const { return control_; }

protected:
    void Changed() override;

private:
    TControl* control_;
};

// A control without a window, painted by its parent on the parent's surface.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;
    TCanvas* Canvas() const { return canvas_.get(); }

protected:
    virtual void Paint() {}
    virtual void WMPaint(TMessage& m);
    void Dispatch(TMessage& message) override;

private:
    friend class TWinControl;
    std::unique_ptr<TControlCanvas> canvas_;
};

// A window that paints itself through Paint and its Canvas.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;
    TCanvas* Canvas() const { return canvas_.get(); }

protected:
    virtual void Paint() {}
    void PaintWindow(TCanvas* canvas) override;

private:
    std::unique_ptr<TControlCanvas> canvas_;
};

// The form that holds the control, or nullptr.
TCustomForm* GetParentForm(TControl* control);
// The control whose window is hwnd (of this module), or nullptr.
TWinControl* FindControl(HWND hwnd);
// The character after "&" in text matches key (ignoring case).
bool IsAccel(uint16_t key, const std::string& text);
// Shift state of the keyboard as the last input event left it.
TShiftState KeyboardShiftState();
void SetKeyboardShiftState(TShiftState shift);
TShiftState KeysToShiftState(WPARAM keys);

} // namespace vcl
