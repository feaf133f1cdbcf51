// Internal to vcl: the widget that shows one window of the class library. It keeps the
// window's surface (what the control painted), turns Qt input into window messages, and
// follows the window table of winapi (place, visibility, parent, order, focus).
#pragma once

#include <QImage>
#include <QWidget>

#include "winapi/Window.h"

namespace vcl {

class TWinControl;
class TControl;

class QorWidget final : public QWidget, public winapi::INativeWindow {
public:
    QorWidget(TWinControl* control, QWidget* parent, bool topLevel, uint32_t exStyle);
    ~QorWidget() override;

    // The window the widget shows; a top-level widget takes its title from it.
    void SetHandle(winapi::HWND handle);
    winapi::HWND Handle() const { return handle_; }
    TWinControl* Control() const { return control_; }
    // This module's widget (another module's widgets are windows to us, not controls).
    bool OfThisModule() const;
    QImage& Surface() { return surface_; }
    // Without blending, a layered window is drawn over what the screen shows now (taken
    // before the window it belongs to is shown, so that it stays right when both move).
    void TakeBackdrop();
    void Detach() { control_ = nullptr; }

    void NativeBoundsChanged(const winapi::RECT& bounds) override;
    void NativeVisibleChanged(bool visible) override;
    void NativeParentChanged(winapi::HWND parent) override;
    void NativeEnabledChanged(bool enabled) override;
    void NativeZOrderChanged() override;
    void NativeInvalidated() override;
    void NativeFocused() override;
    void NativeDestroyed() override;
    void* NativeHandle() override { return static_cast<QWidget*>(this); }
    void NativeOwnerChanged(winapi::HWND owner) override;
    void NativeTextChanged(const std::u16string& text) override;
    void NativeSystemMove() override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    void ResizeSurface();
    // The real window stack follows the window table: this window directly below the
    // shown window the table has above it.
    void RestackTopLevel();
    void PrepareTopLevelShow();
    void FollowOwner();
    // Without blending, only the opaque part of a layered window is shown.
    void MaskUnblended();
    winapi::LRESULT Send(winapi::UINT msg, winapi::WPARAM wParam, winapi::LPARAM lParam);
    void SendMouse(winapi::UINT msg, QMouseEvent* e);
    void TrackMouse(const QPoint& pos);

    TWinControl* control_;
    winapi::HWND handle_ = 0;
    QImage surface_;
    bool syncing_ = false;
    bool dead_ = false;
    int inEvent_ = 0;
    bool topLevel_;
    bool deleting_ = false;
    bool transparentProbed_ = false;
    // The whole screen as it was when the backdrop was taken; null when blended.
    QImage backdrop_;
    const void* moduleTag_;
};

namespace detail {
// The control under the mouse (for enter and leave) and the dispatch of a message to a
// windowless control from the widget, with the exception boundary of the library.
void SetMouseControl(TControl* control);
TControl* MouseControl();
void SafePerform(TControl* control, winapi::UINT msg, winapi::WPARAM wParam = 0, winapi::LPARAM lParam = 0);
void SetKeyboardShift(uint32_t shift);
} // namespace detail

} // namespace vcl
