/*
 * Runs forms and their window messages inside Qt's event loop. A queued message calls the wake
 * hook, which posts a Qt event to the dispatcher; that dispatches the window messages and sets a
 * timer for the next window timer. Modal runs and long operations enter the same loop through the
 * application object. Forms enter themselves in Screen and receive activation, closing and showing
 * as messages through Dispatch. InitializeApplication must come before the first form, and
 * FinalizeApplication takes everything down in dependency order.
 */
#include "vcl/Forms.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "rtl/Application.h"
#include "rtl/WideString.h"
#include "vcl/Display.h"
#include "vcl/QorWidget.h"
#include "winapi/DebugOutput.h"
#include "winapi/Desktop.h"
#include "winapi/MessagePump.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

namespace vcl {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

// Usable also while no application object exists: the text then goes straight to the debug output.
// A null e stands for an exception of unknown type.
void HandleApplicationException(TObject* sender, const std::exception* e) {
    if (Application) {
        Application->HandleException(sender, e);
        return;
    }
    std::string text = e ? rtl::ExceptionMessage(*e) : std::string("unknown exception");
    winapi::OutputDebugStringW(rtl::Utf8ToWide(text).c_str());
}

namespace {

// Wakes the Qt event loop when a window message is queued, and runs the window timers.
class MessageDispatcher : public QObject {
public:
    static constexpr QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::User + 0x3A1);

    MessageDispatcher() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Run(); });
    }

    void Wake() {
        // Only the first wake since the last Run posts an event; a burst of a hundred messages
        // costs one. The flag is atomic and postEvent is thread-safe, so the call may come from
        // another thread.
        if (!pending_.exchange(true)) QCoreApplication::postEvent(this, new QEvent(kWake));
    }

    void Run() {
        // Cleared before dispatching: a message queued during the dispatch then posts a new wake.
        // Cleared afterwards, that wake would be lost.
        pending_ = false;
        winapi::DispatchMessages();
        Rearm();
    }

    void Rearm() {
        // A negative delay means that no window timer is running. The Qt timer is single-shot, so
        // it has to be set again after each run.
        int32_t delay = winapi::NextTimerDelay();
        if (delay < 0)
            timer_.stop();
        else
            timer_.start(delay);
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() != kWake) return QObject::event(e);
        Run();
        return true;
    }

private:
    QTimer timer_;
    std::atomic<bool> pending_{false};
};

struct ModuleUi {
    // Set only when this module made the Qt application; otherwise it stays null and
    // FinalizeApplication deletes nothing.
    QApplication* ownApp = nullptr;
    // Keeps this module's watch on the screen; gone with the module.
    QObject* screenWatch = nullptr;
    MessageDispatcher* dispatcher = nullptr;
    winapi::MessagePumpProc formerPump = nullptr;
};

ModuleUi* g_ui = nullptr;

// What long operations of the services call between their steps, often thousands of times a
// second. A run of the event loop costs microseconds even when nothing is pending, so the
// loop runs at most every few milliseconds; messages of the windows of the thread already
// waiting are dispatched at once. A window answers within the interval either way.
constexpr auto kPumpInterval = std::chrono::milliseconds(4);

void PumpThroughApplication() {
    if (!Application) return;
    thread_local std::chrono::steady_clock::time_point last{};
    const auto now = std::chrono::steady_clock::now();
    if (now - last < kPumpInterval && !winapi::HasPendingMessages()) return;
    Application->ProcessMessages();
    // Measured after the run, so a slow run is still followed by a full interval of work.
    last = std::chrono::steady_clock::now();
}

void RearmDispatcher() {
    if (g_ui && g_ui->dispatcher) g_ui->dispatcher->Rearm();
}

// The other windows of the thread, disabled while a modal form runs.
std::vector<HWND> DisableTaskWindows(HWND except) {
    std::vector<HWND> disabled;
    for (HWND h : winapi::GetChildWindows(0)) {
        if (h == except || !winapi::IsWindowOfThisThread(h)) continue;
        if (!winapi::IsWindowVisible(h) || !winapi::IsWindowEnabled(h)) continue;
        winapi::EnableWindow(h, false);
        disabled.push_back(h);
    }
    return disabled;
}

void EnableTaskWindows(const std::vector<HWND>& windows) {
    for (HWND h : windows)
        if (winapi::IsWindow(h)) winapi::EnableWindow(h, true);
}

} // namespace

// TCustomForm.

TCustomForm::TCustomForm(TComponent* owner) : TCustomControl(owner) {
    SetVisible(false);
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
    SetControlStyle(ControlStyle() | csAcceptsControls | csSetCaption | csDoubleClicks);
    if (Screen) Screen->forms_.push_back(this);
}

TCustomForm::~TCustomForm() {
    // Screen may be null when a form outlives the module's set-up; otherwise the entry must go, or
    // ActiveForm would follow a dangling pointer.
    if (Screen) {
        auto& forms = Screen->forms_;
        forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    }
}

void TCustomForm::AfterConstruction() {
    TCustomControl::AfterConstruction();
    if (!OnCreate) return;
    // A failing OnCreate is reported and the form still counts as constructed; the exception does
    // not reach the caller.
    try {
        OnCreate(this);
    } catch (const std::exception& e) {
        HandleApplicationException(this, &e);
    }
}

void TCustomForm::BeforeDestruction() {
    // The state is set first, then the form is hidden and OnDestroy runs, all while the derived
    // parts of the object are still whole. An exception from OnDestroy is caught so that
    // destruction goes on.
    SetComponentState(csDestroying, 0);
    if (Visible() && HandleAllocated()) Hide();
    if (OnDestroy) {
        try {
            OnDestroy(this);
        } catch (const std::exception& e) {
            HandleApplicationException(this, &e);
        }
    }
    TCustomControl::BeforeDestruction();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    // The border style takes effect only in CreateParams, so the window has to be made anew.
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle style) {
    if (style == formStyle_) return;
    formStyle_ = style;
    RecreateWnd();
}

void TCustomForm::SetWindowState(TWindowState state) {
    if (state == windowState_) return;
    windowState_ = state;
    // A form that is not showing just remembers the state; CMShowingChanged applies it when the
    // form is shown.
    if (!HandleAllocated() || !Showing()) return;
    switch (state) {
    case TWindowState::wsMaximized:
        winapi::ShowWindow(Handle(), winapi::SW_SHOWMAXIMIZED);
        break;
    case TWindowState::wsMinimized:
        winapi::ShowWindow(Handle(), winapi::SW_MINIMIZE);
        break;
    default:
        winapi::ShowWindow(Handle(), winapi::SW_RESTORE);
        break;
    }
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    if (control == activeControl_) return;
    // Null clears the active control. The form itself, or a control outside it, is ignored.
    if (control && (!ContainsControl(control) || control == this)) return;
    activeControl_ = control;
    // In an inactive form the control is only remembered, and WMActivate gives it the focus later.
    if (control && active_ && control->CanFocus()) control->SetFocus();
}

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TCustomForm::Close() {
    // A modal form is not closed here: the result ends the loop in ShowModal, which asks
    // CloseQuery through CloseModal.
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    switch (action) {
    case TCloseAction::caNone:
        return;
    case TCloseAction::caHide:
        Hide();
        return;
    case TCloseAction::caMinimize:
        SetWindowState(TWindowState::wsMinimized);
        return;
    case TCloseAction::caFree:
        Release();
        return;
    }
}

void TCustomForm::Release() {
    // Posted rather than freed at once, so a form can release itself from its own event handler
    // without being deleted under the running call.
    winapi::PostMessageW(Handle(), CM_RELEASE, 0, 0);
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) {
    if (OnClose) OnClose(this, action);
}

TModalResult TCustomForm::ShowModal() {
    // Checked before anything is changed, so a refused call leaves the capture and the other
    // windows alone.
    if (Visible() || !Enabled() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
    winapi::ReleaseCapture();
    modal_ = true;
    modalResult_ = mrNone;
    std::vector<HWND> disabled = DisableTaskWindows(Handle());
    if (Application) Application->ModalStarted();
    // Runs on every way out, also when an exception leaves the loop. The other windows are enabled
    // before the form is hidden, so that one of them can become active in its place.
    struct Restore {
        TCustomForm* form;
        std::vector<HWND>& windows;
        ~Restore() {
            EnableTaskWindows(windows);
            if (Application) Application->ModalFinished();
            form->modal_ = false;
            if (form->Visible()) form->Hide();
        }
    } restore{this, disabled};
    Show();
    do {
        if (Application) {
            Application->HandleMessage();
            if (Application->Terminated()) modalResult_ = mrCancel;
        } else {
            winapi::WaitMessage(10);
            winapi::DispatchMessages();
        }
        // A result is only a request. With mrOk set and OnCloseQuery refusing, CloseModal puts
        // back mrNone and the loop goes on.
        if (modalResult_ != mrNone) CloseModal();
    } while (modalResult_ == mrNone);
    return modalResult_;
}

void TCustomForm::CloseModal() {
    try {
        TCloseAction action = TCloseAction::caNone;
        if (CloseQuery()) {
            action = TCloseAction::caHide;
            DoClose(action);
        }
        if (action == TCloseAction::caNone) modalResult_ = mrNone;
        // Release only posts a message, so the form is still alive when ShowModal reads the result
        // and restores the windows.
        if (action == TCloseAction::caFree) Release();
    } catch (const std::exception& e) {
        // A failing close handler keeps the form open instead of ending the modal run.
        modalResult_ = mrNone;
        HandleApplicationException(this, &e);
    }
}

bool TCustomForm::SetFocusedControl(TWinControl* control) {
    if (!control) return false;
    if (control != focusedControl_) {
        TWinControl* former = focusedControl_;
        // Both fields are set before the messages go out, so handlers of CM_EXIT and CM_ENTER
        // already see the new control. The former control is told only if it still belongs to this
        // form.
        focusedControl_ = control;
        if (control != this) activeControl_ = control;
        if (former && former != this && ContainsControl(former)) former->Perform(CM_EXIT);
        if (control != this) control->Perform(CM_ENTER);
    }
    // For an embedded form, the focus arriving in it is what makes it active.
    if (IsParented() && !active_) Perform(CM_ACTIVATE);
    return true;
}

void TCustomForm::FocusControl(TWinControl* control) {
    if (!control) return;
    // Remembered even if the control cannot take the focus now, so that a later activation can use
    // it.
    if (control != this) activeControl_ = control;
    if (!control->CanFocus()) return;
    winapi::SetFocus(control->Handle());
}

void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
    if (!control) return;
    // When a control is removed, the focus record moves to its parent, also if the focus was in
    // one of its children; otherwise the pointer would outlive the control. When it is not
    // removed, the record stays and only the active control is cleared.
    if (focusedControl_ && control->ContainsControl(focusedControl_))
        focusedControl_ = removing ? control->Parent() : focusedControl_;
    if (activeControl_ && control->ContainsControl(activeControl_)) activeControl_ = nullptr;
}

void TCustomForm::Activate() {
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::Paint() {
    if (OnPaint) OnPaint(this);
}

void TCustomForm::CreateParams(TCreateParams& p) {
    TCustomControl::CreateParams(p);
    p.Caption = rtl::Utf8ToWide(Caption());
    // Three cases: inside a parent control the inherited parameters stand, inside a foreign window
    // the form becomes its child, and otherwise it is a popup owned by the application window. A
    // bsToolWindow form with fsStayOnTop, for example, gets a caption and both extended styles.
    if (Parent()) return;
    if (ParentWindow() != 0) {
        p.Style = (p.Style & ~winapi::WS_POPUP) | winapi::WS_CHILD | winapi::WS_CLIPCHILDREN;
        p.WndParent = ParentWindow();
        return;
    }
    p.Style = winapi::WS_POPUP | winapi::WS_CLIPCHILDREN | winapi::WS_CLIPSIBLINGS;
    if (borderStyle_ != TFormBorderStyle::bsNone) p.Style |= winapi::WS_CAPTION;
    HWND app = Application ? Application->Handle() : 0;
    p.WndParent = winapi::IsWindow(app) ? app : 0;
    if (borderStyle_ == TFormBorderStyle::bsToolWindow || borderStyle_ == TFormBorderStyle::bsSizeToolWin)
        p.ExStyle |= winapi::WS_EX_TOOLWINDOW;
    if (formStyle_ == TFormStyle::fsStayOnTop) p.ExStyle |= winapi::WS_EX_TOPMOST;
}

void TCustomForm::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case winapi::WM_CLOSE:
        WMClose(m);
        break;
    case winapi::WM_ACTIVATE:
        WMActivate(m);
        break;
    case CM_ACTIVATE:
        CMActivate(m);
        break;
    case CM_DEACTIVATE:
        CMDeactivate(m);
        break;
    case CM_RELEASE:
        CMRelease(m);
        break;
    default:
        TCustomControl::Dispatch(m);
        break;
    }
}

void TCustomForm::WMClose(TMessage&) {
    Close();
}

void TCustomForm::WMActivate(TMessage& m) {
    // The activation state is in the low word only; the high word tells whether the window is
    // minimized.
    if (winapi::LoWord(m.WParam) == winapi::WA_INACTIVE) {
        Perform(CM_DEACTIVATE);
        return;
    }
    Perform(CM_ACTIVATE);
    // An activation handler may have destroyed the window.
    if (!HandleAllocated()) return;
    HWND focus = winapi::GetFocus();
    // A focus already inside the form is left where it is, for instance where OnActivate has put
    // it.
    if (focus == Handle() || winapi::IsChild(Handle(), focus)) return;
    if (activeControl_ && activeControl_->CanFocus())
        winapi::SetFocus(activeControl_->Handle());
    else
        winapi::SetFocus(Handle());
}

void TCustomForm::CMActivate(TMessage&) {
    // CM_ACTIVATE can come from WMActivate and from SetFocusedControl; the check keeps OnActivate
    // to one call per change.
    if (active_) return;
    active_ = true;
    Activate();
}

void TCustomForm::CMDeactivate(TMessage&) {
    if (!active_) return;
    active_ = false;
    Deactivate();
}

void TCustomForm::CMRelease(TMessage&) {
    Free();
}

void TCustomForm::PlaceOnFirstShow() {
    // Happens once per form, so a position the user chose later survives hiding and showing. An
    // embedded form is left to its parent.
    if (placed_ || IsParented()) return;
    placed_ = true;
    // All four centred positions use the middle of the screen: 320x240 on 1920x1080 lands at 800,
    // 420.
    if (position_ == TPosition::poScreenCenter || position_ == TPosition::poDesktopCenter ||
        position_ == TPosition::poMainFormCenter || position_ == TPosition::poOwnerFormCenter) {
        int32_t sw = winapi::GetSystemMetrics(winapi::SM_CXSCREEN);
        int32_t sh = winapi::GetSystemMetrics(winapi::SM_CYSCREEN);
        SetBounds((sw - Width()) / 2, (sh - Height()) / 2, Width(), Height());
    }
}

void TCustomForm::CMShowingChanged(TMessage& m) {
    if (Showing()) {
        // OnShow comes before the placement and before the window appears, so a size set in the
        // handler is the one that gets centred and nothing is seen to jump.
        DoShow();
        PlaceOnFirstShow();
        if (IsParented()) {
            TCustomControl::CMShowingChanged(m);
            return;
        }
        int32_t cmd = windowState_ == TWindowState::wsMaximized   ? winapi::SW_SHOWMAXIMIZED
                      : windowState_ == TWindowState::wsMinimized ? winapi::SW_SHOWMINIMIZED
                                                                  : winapi::SW_SHOWNORMAL;
        winapi::ShowWindow(Handle(), cmd);
        return;
    }
    DoHide();
    if (IsParented()) {
        TCustomControl::CMShowingChanged(m);
        return;
    }
    winapi::ShowWindow(Handle(), winapi::SW_HIDE);
    // The activation is given up only if this form still holds it; another window may have become
    // active meanwhile.
    if (active_ && winapi::GetActiveWindow() == Handle()) winapi::SetActiveWindow(0);
}

void TCustomForm::CMDialogKey(TMessage& m) {
    TShiftState shift = KeyboardShiftState();
    // With Alt held, every key goes to the inherited handler, as does Ctrl+Tab. Tab moves through
    // the form and Shift reverses it, while the arrows move among the controls of the active
    // control's parent. An arrow key without an active control leaves Result untouched.
    if ((shift & ssAlt) == 0) {
        switch (m.WParam) {
        case winapi::VK_TAB:
            if (shift & ssCtrl) break;
            SelectNext(activeControl_, (shift & ssShift) == 0, true);
            m.Result = 1;
            return;
        case winapi::VK_LEFT:
        case winapi::VK_UP:
        case winapi::VK_RIGHT:
        case winapi::VK_DOWN:
            if (activeControl_ && activeControl_->Parent()) {
                activeControl_->Parent()->SelectNext(
                    activeControl_, m.WParam == winapi::VK_RIGHT || m.WParam == winapi::VK_DOWN, false);
                m.Result = 1;
            }
            return;
        default:
            break;
        }
    }
    TCustomControl::CMDialogKey(m);
}

void TCustomForm::WMMouseActivate(TMessage& m) {
    TCustomControl::WMMouseActivate(m);
    if (!IsParented() || active_ || !HandleAllocated()) return;
    // A click into an embedded form makes it the active one.
    if (activeControl_ && activeControl_->CanFocus())
        winapi::SetFocus(activeControl_->Handle());
    else
        winapi::SetFocus(Handle());
}

void TCustomForm::WMSize(TMessage& m) {
    if (!IsParented()) {
        // The field is written directly, since SetWindowState would call ShowWindow for a change
        // that has already happened. SIZE_RESTORED also arrives for ordinary resizing, hence the
        // questions to the window itself.
        if (m.WParam == winapi::SIZE_MAXIMIZED)
            windowState_ = TWindowState::wsMaximized;
        else if (m.WParam == winapi::SIZE_MINIMIZED)
            windowState_ = TWindowState::wsMinimized;
        else if (m.WParam == winapi::SIZE_RESTORED && HandleAllocated() && !winapi::IsZoomed(Handle()) &&
                 !winapi::IsIconic(Handle()))
            windowState_ = TWindowState::wsNormal;
    }
    TCustomControl::WMSize(m);
}

// TApplication.

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

TApplication::~TApplication() = default;

HWND TApplication::Handle() const {
    return rtl::ModuleApplicationHandle();
}

void TApplication::ProcessMessages() {
    // Handling one message may queue others, so the rounds repeat until one finds nothing. The
    // limit of 50 keeps messages that renew themselves from holding the caller forever.
    for (int i = 0; i < 50; ++i) {
        if (QCoreApplication::instance()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            // processEvents does not deliver every deleteLater request when called from a nested
            // loop like this one, so they are sent explicitly.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        int32_t n = winapi::DispatchMessages();
        if (n == 0 && !winapi::HasPendingMessages()) break;
    }
    RearmDispatcher();
}

void TApplication::HandleMessage() {
    if (QCoreApplication::instance()) {
        // Set before waiting: the wait below ends only on a Qt event, and the timer supplies one
        // when the next window timer is due.
        RearmDispatcher();
        // Messages already queued must not wait for a further event.
        if (winapi::HasPendingMessages())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } else {
        winapi::WaitMessage(10);
    }
    winapi::DispatchMessages();
    RearmDispatcher();
}

void TApplication::HandleException(TObject* sender, const std::exception* e) {
    rtl::Exception unknown("unknown exception");
    const std::exception& ex = e ? *e : unknown;
    // An installed handler replaces the debug line altogether, even if it throws.
    if (OnException) {
        try {
            OnException(sender, ex);
        } catch (...) {
            // The handler of last resort must not throw further.
        }
        return;
    }
    std::string text = rtl::ExceptionMessage(ex);
    if (sender) text = "[" + sender->ClassName() + "]" + text;
    winapi::OutputDebugStringW(rtl::Utf8ToWide(text).c_str());
}

// TScreen.

int32_t TScreen::Width() const {
    return winapi::GetSystemMetrics(winapi::SM_CXSCREEN);
}

int32_t TScreen::Height() const {
    return winapi::GetSystemMetrics(winapi::SM_CYSCREEN);
}

RECT TScreen::WorkAreaRect() const {
    return winapi::GetWorkArea();
}

TCustomForm* TScreen::ActiveForm() const {
    HWND active = winapi::GetActiveWindow();
    for (TCustomForm* f : forms_)
        if (f->HandleAllocated() && f->Handle() == active) return f;
    return nullptr;
}

TWinControl* TScreen::ActiveControl() const {
    return FindControl(winapi::GetFocus());
}

// Module set-up.

void InitializeApplication() {
    if (g_ui) return;
    g_ui = new ModuleUi();
    if (!QCoreApplication::instance()) {
        // Static because QApplication keeps references to argc and argv for its whole life.
        static int argc = 1;
        static char arg0[] = "qor";
        static char* argv[] = {arg0, nullptr};
        g_ui->ownApp = new QApplication(argc, argv);
    }
    auto* dispatcher = new MessageDispatcher();
    // Setting the hook returns the former one, which is how the module learns whether another
    // already drives the loop.
    winapi::WakeHook former = winapi::SetMessageWakeHook([dispatcher] { dispatcher->Wake(); });
    if (former) {
        // Another module drives the loop already; leave its hook in place.
        winapi::SetMessageWakeHook(former);
        delete dispatcher;
    } else {
        // This module drives the loop: the services' pump runs it too.
        g_ui->dispatcher = dispatcher;
        g_ui->formerPump = winapi::SetMessagePump(&PumpThroughApplication);
    }
    g_ui->screenWatch = new QObject();
    detail::FollowScreen(g_ui->screenWatch);
    detail::InstallChineseTranslations();
    // Must exist before the first form is made, because the form's constructor enters itself
    // there.
    Screen = new TScreen();
    Application = new TApplication(nullptr);
}

void FinalizeApplication() {
    if (!g_ui) return;
    if (Application) {
        // The forms it owns go first, while it is still whole: they may report to it as
        // they go (a destructor's failure goes to HandleException).
        while (Application->ComponentCount() > 0)
            Application->Components().back()->Free();
        Application->Free();
        Application = nullptr;
    }
    // Deleted after the forms, whose destructors still remove themselves from it.
    delete Screen;
    Screen = nullptr;
    if (g_ui->dispatcher) {
        winapi::SetMessagePump(g_ui->formerPump);
        // The hook holds a pointer to the dispatcher and has to go before it.
        winapi::SetMessageWakeHook(nullptr);
        delete g_ui->dispatcher;
    }
    delete g_ui->screenWatch;
    // Pending deleteLater requests are carried out while the Qt application still exists.
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete g_ui->ownApp;
    delete g_ui;
    g_ui = nullptr;
}

void TakeBackdrop(TWinControl* layered) {
    if (!layered) return;
    // A native widget of another type is passed over.
    if (auto* w = dynamic_cast<QorWidget*>(static_cast<QWidget*>(winapi::GetNativeHandle(layered->Handle()))))
        w->TakeBackdrop();
}

void FollowTransientParent(TWinControl* follower, TWinControl* leader) {
    if (!follower || !leader || !follower->HandleAllocated() || !leader->HandleAllocated()) return;
    QWidget* f = follower->Widget();
    QWidget* l = leader->Widget();
    if (!f || !l || !f->windowHandle() || !l->window()->windowHandle()) return;
    // The follower gets the leader's transient parent, not the leader: if the dialog belongs to
    // window A, its shadow is tied to A as well. The leader may be a child control, so its
    // top-level window is asked.
    detail::SetTransientParent(f->windowHandle(), l->window()->windowHandle()->transientParent());
}

} // namespace vcl
