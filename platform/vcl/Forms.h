// Forms, the application object of the module and the screen. A module of the process
// has its own application object, whose window is the one the host gave the module;
// forms belong to it, and it has no main form. Modal runs keep the other windows of the
// thread disabled and pump messages until a modal result is set.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "vcl/Controls.h"

namespace vcl {

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
// What happens to a form that closes: the ordinals are those the host receives.
enum class TCloseAction { caNone = 0, caHide = 1, caFree = 2, caMinimize = 3 };

using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;
inline constexpr TModalResult mrClose = 11;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TCustomControl {
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;
    // OnCreate runs here, after every constructor; OnDestroy before the first destructor.
    void AfterConstruction() override;
    void BeforeDestruction() override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState state);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle style);
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result) { modalResult_ = result; }
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool value) { keyPreview_ = value; }
    bool AlphaBlend() const { return alphaBlend_; }
    void SetAlphaBlend(bool value) { alphaBlend_ = value; }
    uint8_t AlphaBlendValue() const { return alphaBlendValue_; }
    void SetAlphaBlendValue(uint8_t value) { alphaBlendValue_ = value; }
    bool TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(bool value) { transparentColor_ = value; }
    TColor TransparentColorValue() const { return transparentColorValue_; }
    void SetTransparentColorValue(TColor value) { transparentColorValue_ = value; }

    bool Active() const { return active_; }
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);
    // Put inside a parent control or into a window of another module.
    bool IsParented() const { return Parent() != nullptr || ParentWindow() != 0; }
    bool Modal() const { return modal_; }

    void Show();
    void Hide() { SetVisible(false); }
    void Close();
    // Frees the form once the messages already queued are handled.
    void Release();
    virtual TModalResult ShowModal();
    virtual bool CloseQuery();

    bool SetFocusedControl(TWinControl* control);
    void FocusControl(TWinControl* control);
    void DefocusControl(TWinControl* control, bool removing);

    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnPaint;

protected:
    virtual void Activate();
    virtual void Deactivate();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    void Paint() override;
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;

    virtual void WMClose(TMessage& m);
    virtual void WMActivate(TMessage& m);
    virtual void CMActivate(TMessage& m);
    virtual void CMDeactivate(TMessage& m);
    virtual void CMRelease(TMessage& m);
    void CMShowingChanged(TMessage& m) override;
    void CMDialogKey(TMessage& m) override;
    void WMMouseActivate(TMessage& m) override;
    void WMSize(TMessage& m) override;

private:
    void CloseModal();
    void PlaceOnFirstShow();

    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TPosition position_ = TPosition::poDesigned;
    TWindowState windowState_ = TWindowState::wsNormal;
    TFormStyle formStyle_ = TFormStyle::fsNormal;
    TModalResult modalResult_ = mrNone;
    bool keyPreview_ = false;
    bool alphaBlend_ = false;
    uint8_t alphaBlendValue_ = 255;
    bool transparentColor_ = false;
    TColor transparentColorValue_ = clBlack;
    bool active_ = false;
    bool modal_ = false;
    bool placed_ = false;
    TWinControl* activeControl_ = nullptr;
    TWinControl* focusedControl_ = nullptr;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

// Makes a form and runs its AfterConstruction (OnCreate), as the class library's
// constructor of a form does.
template <class T, class... Args> T* NewForm(Args&&... args) {
    return NewObject<T>(std::forward<Args>(args)...);
}

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;

    // The module's application window: the one the host gave the module.
    HWND Handle() const;
    // Modules have no main form.
    TCustomForm* MainForm() const { return nullptr; }
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }

    // Handles everything pending (Qt events, then the window messages), without waiting.
    void ProcessMessages();
    // Waits for something to happen and handles it.
    void HandleMessage();
    bool Terminated() const { return terminated_; }
    void Terminate() { terminated_ = true; }
    int32_t ModalLevel() const { return modalLevel_; }
    void ModalStarted() { ++modalLevel_; }
    void ModalFinished() { --modalLevel_; }

    // An exception that reached the dispatch boundary: OnException, else a debugger line.
    void HandleException(TObject* sender, const std::exception* e);
    TExceptionEvent OnException;

private:
    std::string title_;
    bool terminated_ = false;
    int32_t modalLevel_ = 0;
};

class TScreen {
public:
    int32_t Width() const;
    int32_t Height() const;
    RECT WorkAreaRect() const;
    int32_t PixelsPerInch() const { return ScreenPixelsPerInch; }
    const std::vector<TCustomForm*>& Forms() const { return forms_; }
    TCustomForm* ActiveForm() const;
    TWinControl* ActiveControl() const;
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor) { cursor_ = cursor; }

private:
    friend class TCustomForm;
    std::vector<TCustomForm*> forms_;
    TCursor cursor_ = crDefault;
};

// The module's objects; nullptr outside InitializeApplication / FinalizeApplication.
extern TApplication* Application;
extern TScreen* Screen;

// Sets the module up: the Qt application when the process has none yet, the module's
// application object and screen, and the waking of the event loop for window messages
// (when no other module of the process has set it up already).
void InitializeApplication();
// Frees the forms the application owns, the objects above and, last, a Qt application
// made by InitializeApplication. The unit shut-down of a module calls this.
void FinalizeApplication();

// The display keeps follower's window with whatever leader's window is kept with (its
// transient parent), as a shadow goes with its dialog.
void FollowTransientParent(TWinControl* follower, TWinControl* leader);
// Where nothing blends translucent windows, the layered window is drawn over what the
// screen shows now: call it before the window it stands behind is shown.
void TakeBackdrop(TWinControl* layered);

} // namespace vcl
