// The embedded view base: the contract's slots and message numbers, the attach steps with
// the host window, closing and destruction, and the module notifications with their log lines.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ViewFixture.h"
#include "com/SlotOf.h"
#include "f_frmCustomedView.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

using namespace vcl;

namespace {

// A view of the kind the payment views are: its log lines carry its own class name.
class TfrmTestView : public Tfrm_CustomedViewer {
public:
    using Tfrm_CustomedViewer::Tfrm_CustomedViewer;
};

// Callers in other modules reach these methods by their position in the table. Adding or moving a
// virtual method shifts the positions after it, which still compiles here but makes such a caller
// run the wrong method.
TEST(ViewContractTest, SharedDataAndModuleRecordSlots) {
    struct Slot {
        int actual, expected;
    } slots[] = {
        {com::SlotOf(&IShareDataInf::ExitModule), 8},
        {com::SlotOf(&IShareDataInf::GetCurrentModule), 12},
        {com::SlotOf(&IShareDataInf::GetCurrentDialog), 13},
        {com::SlotOf(&IShareDataInf::IsClosing), 15},
        {com::SlotOf(&IShareDataInf::WriteLog), 16},
        {com::SlotOf(&IShareDataInf::NotifyModalChange), 19},
        {com::SlotOf(&IModuleInfo::GetName), 4},
        {com::SlotOf(&IModuleInfo::SetHandle), 5},
        {com::SlotOf(&IModuleInfo::SetModuleId), 6},
        {com::SlotOf(&IModuleInfo::SetActive), 10},
        {com::SlotOf(&IModuleInfo::SetState), 18},
        {com::SlotOf(&IModuleInfo::Apply), 19},
        {com::SlotOf(&IModuleInfo::SetForm), 24},
    };
    for (const Slot& s : slots)
        EXPECT_EQ(s.actual, s.expected);
    EXPECT_EQ(com::GUIDToString(IShareDataInf::IID), "{8F9965AD-B605-4CAD-AF54-BEE518843FA5}");
}

// The numbers are written out because both sides of the message must agree on them. The first
// three lie in the WM_APP range, which starts at 32768, and the last in the WM_USER range, which
// starts at 1024.
TEST(ViewContractTest, MessageNumbers) {
    EXPECT_EQ(WM_VIEW_ATTACH, 33537u);
    EXPECT_EQ(WM_VIEW_HANDLECHANGED, 33538u);
    EXPECT_EQ(WM_VIEW_CLOSE, 33539u);
    EXPECT_EQ(WM_VIEW_ENTERMODULE, 9426u);
}

TEST_F(ViewTest, ANewViewIsABorderlessFormNotAttached) {
    auto* view = Make<TfrmTestView>();
    // The two empty values differ: -1 means no host window yet, 0 means no window to notify.
    EXPECT_EQ(view->ParentWnd, -1);
    EXPECT_EQ(view->NotifyWnd, 0);
    EXPECT_TRUE(view->ModuleId.empty());
    EXPECT_TRUE(view->SubModuleId.empty());
    EXPECT_EQ(view->BorderStyle(), TFormBorderStyle::bsNone);
    EXPECT_EQ(view->Width(), 657);
    EXPECT_EQ(view->Height(), 540);
    EXPECT_EQ(view->Caption(), "frm_CustomedViewer");
    EXPECT_EQ(view->Font()->Height(), -14);
    EXPECT_EQ(view->Font()->Color(), 0x333333);
    EXPECT_FALSE(view->Visible());
}

TEST_F(ViewTest, AttachMakesTheViewAChildThatFillsTheHostAndReportsTheNewHandle) {
    auto* view = Make<TfrmTestView>();
    // Asking for the handle creates the window. The first attach then replaces it with a new one,
    // so a host that goes on using the old handle talks to a window that no longer exists.
    HWND before = view->Handle();
    window_->Embed(before);
    HWND now = view->Handle();
    EXPECT_NE(now, before);
    EXPECT_FALSE(winapi::IsWindow(before));
    EXPECT_EQ(view->ParentWnd, window_->Handle());
    EXPECT_TRUE(winapi::IsChild(window_->Handle(), now));
    EXPECT_TRUE(view->Visible());
    EXPECT_TRUE(winapi::IsWindowVisible(now));
    RECT r;
    winapi::GetWindowBounds(now, &r);
    EXPECT_EQ(r, (RECT{0, 0, 400, 300}));
    // The handle change is posted: the host learns of it when it dispatches.
    EXPECT_TRUE(window_->ViewEvents().empty());
    Application->ProcessMessages();
    // ASSERT and not EXPECT, since the next line reads element 0 and an empty list must end the
    // test here.
    ASSERT_EQ(window_->ViewEvents().size(), 1u);
    EXPECT_EQ(window_->ViewEvents()[0], (host::THostViewWindow::TViewEvent{WM_VIEW_HANDLECHANGED, 0, now}));
    EXPECT_EQ(window_->ViewHandle(), now);
    // A resize is logged, and with no module identifier nothing reaches the host records.
    EXPECT_NE(std::find(Log().begin(), Log().end(), "TfrmTestView[]  FormResize in"), Log().end());
    EXPECT_NE(std::find(Log().begin(), Log().end(), "TfrmTestView[]  FormResize Out"), Log().end());
    // rfind with position 0 matches at the start of the text alone, so this is a test for the
    // prefix: no record method may have been called.
    for (const std::string& call : Share().Calls())
        EXPECT_EQ(call.rfind("Module.", 0), std::string::npos) << call;
}

TEST_F(ViewTest, TheHostWindowSizeWinsOverTheSizeInTheMessageAndZeroSizesToTheHostAlone) {
    auto* a = Make<TfrmTestView>();
    int32_t size[2] = {123, 45};
    // The message carries a pointer to a local array. That works because SendMessageW returns
    // after the view has handled it; a posted message could arrive when the array is gone. The
    // view takes 400 by 300 from the host window and not 123 by 45.
    winapi::SendMessageW(a->Handle(), WM_VIEW_ATTACH, reinterpret_cast<WPARAM>(size), window_->Handle());
    EXPECT_EQ(a->BoundsRect(), (RECT{0, 0, 400, 300}));
    auto* b = Make<TfrmTestView>();
    winapi::SendMessageW(b->Handle(), WM_VIEW_ATTACH, 0, window_->Handle());
    EXPECT_EQ(b->BoundsRect(), (RECT{0, 0, 400, 300}));
}

// Only the first attach creates a new window. Later ones, to the same host or another, keep the
// handle, so there is no change to report and the event count must stay where it was.
TEST_F(ViewTest, ASecondAttachToTheSameHostKeepsTheHandleAndPostsNothing) {
    auto* view = Make<TfrmTestView>();
    window_->Embed(view->Handle());
    Application->ProcessMessages();
    HWND h = view->Handle();
    size_t events = window_->ViewEvents().size();
    window_->Embed(h);
    Application->ProcessMessages();
    EXPECT_EQ(view->Handle(), h);
    EXPECT_EQ(window_->ViewEvents().size(), events);
    // Moving to another host window keeps the handle as well.
    auto* other = NewForm<host::THostViewWindow>(Application);
    forms_.push_back(other);
    other->SetBounds(0, 0, 200, 100);
    other->Show();
    other->Embed(h);
    EXPECT_EQ(view->Handle(), h);
    EXPECT_TRUE(winapi::IsChild(other->Handle(), h));
    EXPECT_EQ(view->BoundsRect(), (RECT{0, 0, 200, 100}));
}

TEST_F(ViewTest, TheHostKeepsTheViewFillingItsWindowWhenItIsResized) {
    auto* view = Make<TfrmTestView>();
    window_->Embed(view->Handle());
    // The handle change is posted, and until it is dispatched the host does not know the window it
    // has to resize.
    Application->ProcessMessages(); // the host learns the view's new window
    Share().Clear();
    // The host also moves to 50, 40, but the view's bounds are relative to the host and stay at 0,
    // 0. A single pair of log lines means the view was resized once.
    window_->SetBounds(50, 40, 640, 480);
    EXPECT_EQ(view->BoundsRect(), (RECT{0, 0, 640, 480}));
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"TfrmTestView[]  FormResize in", "TfrmTestView[]  FormResize Out"}));
}

TEST_F(ViewTest, AnAttachNamingNoLiveWindowIsIgnored) {
    auto* view = Make<TfrmTestView>();
    HWND h = view->Handle();
    // Two values that name no window: a made-up handle, and the -1 that ParentWnd holds while not
    // attached. The view must stay as it was, with the same handle and still hidden.
    winapi::SendMessageW(h, WM_VIEW_ATTACH, 0, 0x7FFF0000);
    winapi::SendMessageW(h, WM_VIEW_ATTACH, 0, -1);
    EXPECT_EQ(view->ParentWnd, -1);
    EXPECT_EQ(view->Handle(), h);
    EXPECT_FALSE(view->Visible());
}

TEST_F(ViewTest, ClosingTellsTheHostFirstThenLeavesTheModuleWithItsLogLines) {
    auto* view = Make<TfrmTestView>();
    window_->Embed(view->Handle());
    Application->ProcessMessages();
    // Cleared after the attach, so that the resize lines are gone and the count taken in the
    // handler covers the close alone.
    Share().Clear();
    int32_t action = -1;
    // Neither start value can pass for a result: if the handler never ran, 99 and -1 would fail
    // the checks.
    size_t linesWhenTold = 99;
    window_->OnViewClose = [&](HWND, int32_t a) {
        action = a;
        linesWhenTold = Log().size();
    };
    view->Close();
    EXPECT_EQ(action, 1); // hide, the close action the base leaves alone
    // No line had been written when the host was told, so the notification comes before the
    // FormClose lines.
    EXPECT_EQ(linesWhenTold, 0u);
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"TfrmTestView[] FormClose In", "TfrmTestView[] FormClose Out"}));
    EXPECT_FALSE(view->Visible());
}

TEST_F(ViewTest, ANeverAttachedViewClosesWithoutAHostButStillLogs) {
    auto* view = Make<TfrmTestView>();
    view->Show();
    Share().Clear();
    view->Close();
    EXPECT_TRUE(window_->ViewEvents().empty());
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"TfrmTestView[] FormClose In", "TfrmTestView[] FormClose Out"}));
}

// Every setter fetches the current module again instead of keeping the record, so GetCurrentModule
// stands before each step. Apply comes last, after the identifier, handle, form, state and active
// flag have been set, and IsClosing is asked before anything else.
TEST_F(ViewTest, EnteringTheModuleSetsTheCurrentModuleRecordInOrder) {
    auto* view = Make<TfrmTestView>();
    view->ModuleId = "15-01-00-00";
    window_->Embed(view->Handle());
    Share().Clear();
    winapi::SendMessageW(view->Handle(), WM_VIEW_ENTERMODULE, 0, 0);
    EXPECT_EQ(Share().Calls(),
              (std::vector<std::string>{"IsClosing", "GetCurrentModule", "Module.SetModuleId(15-01-00-00)",
                                        "GetCurrentModule", "Module.SetHandle", "GetCurrentModule",
                                        "Module.SetForm", "GetCurrentModule", "Module.SetState(5)",
                                        "GetCurrentModule", "Module.SetActive(1)", "GetCurrentModule",
                                        "Module.Apply"}));
    EXPECT_EQ(Share().Module().Handle(), view->Handle());
    EXPECT_EQ(Share().Module().Form(), static_cast<void*>(view));
    // The record's name now equals the module identifier. ExitCurrentModule compares against that
    // name to see whether the module is still the current one.
    EXPECT_EQ(rtl::WideToUtf8(Share().Module().Name()), "15-01-00-00");
}

TEST_F(ViewTest, ExitingTheModuleDeactivatesBothRecordsAndLogsAFailedExit) {
    auto* view = Make<TfrmTestView>();
    view->ModuleId = "M1";
    view->SetSubModuleId("S1");
    // The name has to match ModuleId, otherwise the exit would stop at the check for another
    // module.
    Share().Module().SetName(u"M1");
    // The host refuses the exit. The view logs the failure and still writes its closing line, by
    // then without the submodule: M1,S1 on the way in, M1 on the way out.
    Share().SetExitResult(false);
    view->ExitCurrentModule();
    EXPECT_EQ(Share().Calls(),
              (std::vector<std::string>{"IsClosing", "GetCurrentModule", "Module.GetName",
                                        "WriteLog(TfrmTestView[M1,S1] ExitCurrentModule in)",
                                        "GetCurrentModule", "Module.SetActive(0)", "GetCurrentDialog",
                                        "Dialog.SetActive(0)", "GetCurrentModule", "Module.SetState(5)",
                                        "ExitModule", "WriteLog(ExitCurrentModule 失败)",
                                        "WriteLog(TfrmTestView[M1] ExitCurrentModule out)"}));
}

TEST_F(ViewTest, AnotherModuleThatTookOverIsLeftAlone) {
    auto* view = Make<TfrmTestView>();
    view->ModuleId = "M1";
    // The record now belongs to another module. The view writes one line and stops, and that line
    // being the last call shows that the other module is not deactivated afterwards.
    Share().Module().SetName(u"OTHER");
    view->ExitCurrentModule();
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "TfrmTestView ExitCurrentModule 已被其它模块[OTHER]替换，忽略本次更新"}));
    EXPECT_EQ(Share().Calls().back(),
              "WriteLog(TfrmTestView ExitCurrentModule 已被其它模块[OTHER]替换，忽略本次更新)");
}

TEST_F(ViewTest, ASubModuleIdAloneEntersNothingButStillExitsItsModule) {
    auto* view = Make<TfrmTestView>();
    view->SetSubModuleId("SUB");
    view->EnterCurrentModule();
    // With an empty ModuleId entering ends after the closing check and does not even fetch the
    // record. Leaving is different: there a name equal to the submodule identifier is enough to go
    // on.
    EXPECT_EQ(Share().Calls(), (std::vector<std::string>{"IsClosing"}));
    Share().Module().SetName(u"SUB");
    view->ExitCurrentModule();
    EXPECT_EQ(Log(), (std::vector<std::string>{"TfrmTestView[,SUB] ExitCurrentModule in",
                                               "TfrmTestView[] ExitCurrentModule out"}));
    EXPECT_TRUE(Share().Module().Name().empty()); // the host took the exit
}

TEST_F(ViewTest, WhileTheHostClosesNoRecordIsTouchedButTheHandlersStillLog) {
    auto* view = Make<TfrmTestView>();
    view->ModuleId = "M1";
    Share().Module().SetName(u"M1");
    // Set before the attach, so the attach, the resize and the close all run while the host is
    // closing. The loop below lets through the question itself and the log lines, nothing else.
    Share().SetClosing(true);
    window_->Embed(view->Handle());
    view->Close();
    for (const std::string& call : Share().Calls())
        EXPECT_TRUE(call == "IsClosing" || call.rfind("WriteLog(", 0) == 0) << call;
    EXPECT_NE(std::find(Log().begin(), Log().end(), "TfrmTestView[M1] FormClose In"), Log().end());
    EXPECT_NE(std::find(Log().begin(), Log().end(), "TfrmTestView[M1]  FormResize Out"), Log().end());
}

TEST_F(ViewTest, ActivationEntersTheModuleWithItsLogLines) {
    auto* view = Make<TfrmTestView>();
    view->ModuleId = "M1";
    window_->Embed(view->Handle());
    // Drops the lines written by the attach, so that the first line checked below comes from the
    // activation.
    Share().Clear();
    winapi::SetFocus(view->Handle());
    EXPECT_TRUE(view->Active());
    // The checks below read the first and the last line, so the list must hold at least the pair.
    // Just the ends are compared, which leaves room for other lines between them.
    ASSERT_GE(Log().size(), 2u);
    EXPECT_EQ(Log()[0], "TfrmTestView[M1] FormActivate in");
    EXPECT_EQ(Log().back(), "TfrmTestView[M1]  FormActivate Out");
    EXPECT_NE(std::find(Share().Calls().begin(), Share().Calls().end(), "Module.Apply"),
              Share().Calls().end());
}

TEST_F(ViewTest, TheNotifyWindowHearsOfTheCloseAndOfTheDestruction) {
    int entered = 0;
    winapi::CreateWindowParams p;
    // Counts one message and passes the rest on. The lambda refers to the local counter, so the
    // window is destroyed at the end of the test while the counter still exists.
    p.proc = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_VIEW_ENTERMODULE) ++entered;
        return winapi::DefWindowProcW(h, m, w, l);
    };
    HWND notify = winapi::CreateWindowExW(p);
    auto* view = Make<TfrmTestView>();
    view->NotifyWnd = notify;
    view->Show();
    view->Close();
    // Messages are dispatched before the count is read, so a posted notification is counted too.
    Application->ProcessMessages();
    EXPECT_EQ(entered, 1);
    Forget(view);
    size_t lines = Log().size();
    view->Free();
    Application->ProcessMessages();
    // One message came from the close and one from the destruction, 2 in total, both with the
    // number that also tells a view to enter its module.
    EXPECT_EQ(entered, 2);
    EXPECT_EQ(Log().size(), lines); // the destructor writes no line of its own
    winapi::DestroyWindow(notify);
}

TEST_F(ViewTest, AFailingHostServiceReachesTheDispatchBoundary) {
    // With no share data the enter step fails with an exception. It must end where the message is
    // dispatched, in Application->OnException, and not travel out through SendMessageW into the
    // caller.
    host_->GlobalAccess().BaseFuncs().SetShareData(nullptr);
    std::string reported;
    Application->OnException = [&](TObject*, const std::exception& e) { reported = e.what(); };
    auto* view = Make<TfrmTestView>();
    view->ModuleId = "M1";
    EXPECT_NO_THROW(winapi::SendMessageW(view->Handle(), WM_VIEW_ENTERMODULE, 0, 0));
    EXPECT_FALSE(reported.empty());
}

} // namespace
