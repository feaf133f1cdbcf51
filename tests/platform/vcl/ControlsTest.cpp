// Controls: windows made and gone with their parents, bounds and alignment, the mouse and
// keyboard paths from Qt input to the handlers, focus, painting, and the dispatch boundary.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <stdexcept>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

using namespace vcl;

namespace {

// A windowed control that records the messages it gets.
class TProbe : public TCustomControl {
public:
    // Probes are tab stops from the start, so focus tests must switch off the ones Tab should pass
    // over.
    explicit TProbe(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
    std::vector<TMessage> log;
    TColor fill = clRed;
    // The message is copied into the log before the base class handles it, so it is recorded as it
    // arrived and even if a handler throws.
    void WndProc(TMessage& m) override {
        log.push_back(m);
        TCustomControl::WndProc(m);
    }
    // Searches everything logged since the log was last cleared, so a message from an earlier step
    // also counts.
    bool Saw(UINT msg) const {
        for (auto& m : log)
            if (m.Msg == msg) return true;
        return false;
    }

protected:
    // The colour is read at paint time, so changing fill shows nothing until the control paints
    // again.
    void Paint() override {
        Canvas()->Brush()->SetColor(fill);
        Canvas()->FillRect(ClientRect());
    }
};

// A control without a window of its own: it paints through its parent and records where presses
// arrive.
class TDot : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    std::vector<POINT> downs;

protected:
    void Paint() override {
        Canvas()->Brush()->SetColor(clBlue);
        Canvas()->FillRect(ClientRect());
    }
    void MouseDown(TMouseButton b, TShiftState s, int32_t x, int32_t y) override {
        downs.push_back(POINT{x, y});
        TGraphicControl::MouseDown(b, s, x, y);
    }
};

// Gives each test a fresh form that owns the controls put on it, so freeing the form cleans up
// after the test.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a border the client area starts at the form's corner, so a child at (10, 20) is
        // at (110, 120) on the screen. The expected rectangles rely on this and on the 300 by 200
        // size.
        form = NewForm<TForm>(Application);
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(100, 100, 300, 200);
    }
    void TearDown() override {
        // The form is null when a test has freed it itself. OnException may capture locals of the
        // finished test, so it is cleared before the remaining messages run.
        if (form) form->Free();
        Application->OnException = nullptr;
        Application->ProcessMessages();
    }
    // The form owns the probe and frees it, while parent decides where it shows. The rectangle
    // holds edges and not sizes: {10, 20, 60, 50} is 50 wide and 30 high.
    TProbe* AddProbe(TWinControl* parent, RECT r) {
        auto* p = new TProbe(form);
        p->SetParent(parent);
        p->SetBoundsRect(r);
        return p;
    }
    TForm* form = nullptr;
};

TEST_F(ControlsTest, AWindowIsMadeWhenItsParentShowsAndGoesWithIt) {
    TProbe* p = AddProbe(form, RECT{10, 20, 60, 50});
    EXPECT_FALSE(p->HandleAllocated());
    form->Show();
    ASSERT_TRUE(p->HandleAllocated());
    // The handle is kept so that the test can later tell whether this very window is gone.
    HWND h = p->Handle();
    EXPECT_TRUE(winapi::IsChild(form->Handle(), h));
    RECT r;
    winapi::GetWindowRect(h, &r);
    EXPECT_EQ(r, (RECT{110, 120, 160, 150}));
    EXPECT_TRUE(p->Showing());
    EXPECT_TRUE(winapi::IsWindowVisible(h));
    // SetBounds takes a width and a height, so the window now spans 100 to 140 on the screen both
    // ways.
    p->SetBounds(0, 0, 40, 40);
    winapi::GetWindowRect(h, &r);
    EXPECT_EQ(r, (RECT{100, 100, 140, 140}));
    EXPECT_TRUE(p->Saw(winapi::WM_SIZE));
    // Taken out of its parent, the control loses its window; put back, it gets a new one.
    p->SetParent(nullptr);
    EXPECT_FALSE(winapi::IsWindow(h));
    EXPECT_FALSE(p->HandleAllocated());
    p->SetParent(form);
    EXPECT_TRUE(p->HandleAllocated());
    EXPECT_NE(p->Handle(), h);
    form->Free();
    // Tells TearDown that the form is gone; otherwise it would be freed twice.
    form = nullptr;
}

// An owner alone is not enough for a window: the orphan belongs to the form but has no parent to
// be placed in.
TEST_F(ControlsTest, AControlWithoutAParentWindowHasNoHandle) {
    auto* orphan = new TProbe(form);
    EXPECT_THROW(orphan->Handle(), EInvalidOperation);
}

// Top and bottom take the full width first, right takes the height left between them, and client
// gets the rest. The result does not follow the order of creation, since client is made before
// right. An aligned control keeps only its thickness: top stays 30 high while its width of 10
// becomes 300.
TEST_F(ControlsTest, AlignedChildrenShareTheClientArea) {
    TProbe* top = AddProbe(form, RECT{0, 0, 10, 30});
    TProbe* bottom = AddProbe(form, RECT{0, 0, 10, 40});
    TProbe* client = AddProbe(form, RECT{0, 0, 10, 10});
    TProbe* right = AddProbe(form, RECT{0, 0, 50, 10});
    top->SetAlign(TAlign::alTop);
    bottom->SetAlign(TAlign::alBottom);
    right->SetAlign(TAlign::alRight);
    client->SetAlign(TAlign::alClient);
    EXPECT_EQ(top->BoundsRect(), (RECT{0, 0, 300, 30}));
    EXPECT_EQ(bottom->BoundsRect(), (RECT{0, 160, 300, 200}));
    EXPECT_EQ(right->BoundsRect(), (RECT{250, 30, 300, 160}));
    EXPECT_EQ(client->BoundsRect(), (RECT{0, 30, 250, 160}));
    form->Show();
    // The form grows by 100 each way and only the client control's far edges move: right to 400 -
    // 50 = 350, bottom to 300 - 40 = 260. Hiding top then hands its 30 rows to client.
    form->SetBounds(100, 100, 400, 300);
    EXPECT_EQ(client->BoundsRect(), (RECT{0, 30, 350, 260}));
    top->Hide();
    EXPECT_EQ(client->BoundsRect(), (RECT{0, 0, 350, 260}));
}

TEST_F(ControlsTest, AClickIsAPressAndAReleaseInside) {
    TProbe* p = AddProbe(form, RECT{0, 0, 50, 50});
    form->Show();
    int clicks = 0;
    p->OnClick = [&](TObject*) { ++clicks; };
    winapi::SendMessageW(p->Handle(), winapi::WM_LBUTTONDOWN, winapi::MK_LBUTTON, winapi::MakeLParam(5, 5));
    // The press captures the mouse, so that the release reaches this control even if the pointer
    // has left it.
    EXPECT_TRUE(p->MouseCapture());
    winapi::SendMessageW(p->Handle(), winapi::WM_LBUTTONUP, 0, winapi::MakeLParam(6, 6));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(p->MouseCapture());
    winapi::SendMessageW(p->Handle(), winapi::WM_LBUTTONDOWN, winapi::MK_LBUTTON, winapi::MakeLParam(5, 5));
    // At x = 80 the release is outside the 50 wide control, so the count stays at 1.
    winapi::SendMessageW(p->Handle(), winapi::WM_LBUTTONUP, 0, winapi::MakeLParam(80, 5));
    EXPECT_EQ(clicks, 1);
}

// Feeds Qt events straight to the widget, so the whole path from Qt input through window messages
// to the handlers is run without a real mouse.
TEST_F(ControlsTest, QtMouseInputBecomesMessagesAndEnterAndLeave) {
    TProbe* p = AddProbe(form, RECT{0, 0, 50, 50});
    form->Show();
    int enters = 0, leaves = 0, clicks = 0;
    p->OnMouseEnter = [&](TObject*) { ++enters; };
    p->OnMouseLeave = [&](TObject*) { ++leaves; };
    p->OnClick = [&](TObject*) { ++clicks; };
    QWidget* w = p->Widget();
    // The first move over the control is what counts as entering it.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    EXPECT_EQ(enters, 1);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
    EXPECT_EQ(clicks, 1);
    // The active window is the form, not the child window that was clicked.
    EXPECT_EQ(winapi::GetActiveWindow(), form->Handle());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
    EXPECT_EQ(leaves, 1);
}

TEST_F(ControlsTest, AWindowlessChildGetsItsMouseMessagesInItsOwnCoordinates) {
    auto* dot = new TDot(form);
    dot->SetParent(form);
    dot->SetBounds(40, 30, 20, 20);
    form->Show();
    // The message goes to the form, because the dot has no handle to send to. The form must find
    // the child under the point and subtract its corner: (45, 33) less (40, 30) is (5, 3).
    winapi::SendMessageW(form->Handle(), winapi::WM_LBUTTONDOWN, winapi::MK_LBUTTON,
                         winapi::MakeLParam(45, 33));
    winapi::SendMessageW(form->Handle(), winapi::WM_LBUTTONUP, 0, winapi::MakeLParam(45, 33));
    ASSERT_EQ(dot->downs.size(), 1u);
    EXPECT_EQ(dot->downs[0], (POINT{5, 3}));
    // ... and is painted on its parent's surface.
    Application->ProcessMessages();
    QImage img = form->Widget()->grab().toImage();
    // The first pixel lies inside the dot's square from (40, 30) to (60, 50), the second outside
    // it, so the blue must be limited to the dot.
    EXPECT_EQ(QColor(img.pixel(45, 35)), QColor(0, 0, 255));
    EXPECT_NE(QColor(img.pixel(10, 10)), QColor(0, 0, 255));
}

TEST_F(ControlsTest, AnExceptionOfAHandlerStopsAtTheDispatchBoundary) {
    TProbe* p = AddProbe(form, RECT{0, 0, 50, 50});
    form->Show();
    std::string reported;
    TObject* sender = nullptr;
    // Stores what was reported instead of showing it, together with the object whose handler
    // failed.
    Application->OnException = [&](TObject* s, const std::exception& e) {
        sender = s;
        reported = e.what();
    };
    p->OnClick = [](TObject*) { throw std::runtime_error("boom"); };
    // The click handler runs inside the second SendMessageW, so without the boundary its exception
    // would come out of that call.
    EXPECT_NO_THROW({
        winapi::SendMessageW(p->Handle(), winapi::WM_LBUTTONDOWN, winapi::MK_LBUTTON,
                             winapi::MakeLParam(1, 1));
        winapi::SendMessageW(p->Handle(), winapi::WM_LBUTTONUP, 0, winapi::MakeLParam(1, 1));
    });
    EXPECT_EQ(reported, "boom");
    EXPECT_EQ(sender, p);
}

// The probes are made in the order a, b, c, which is also the tab order. The event list proves
// that the old control hears of its exit before the new one hears of its entry.
TEST_F(ControlsTest, FocusEntersAndLeavesAndTabMovesItInTabOrder) {
    TProbe* a = AddProbe(form, RECT{0, 0, 20, 20});
    TProbe* b = AddProbe(form, RECT{30, 0, 50, 20});
    TProbe* c = AddProbe(form, RECT{60, 0, 80, 20});
    b->SetTabStop(false);
    form->Show();
    std::vector<std::string> events;
    a->OnEnter = [&](TObject*) { events.push_back("enter a"); };
    a->OnExit = [&](TObject*) { events.push_back("exit a"); };
    c->OnEnter = [&](TObject*) { events.push_back("enter c"); };
    a->SetFocus();
    EXPECT_TRUE(a->Focused());
    EXPECT_EQ(form->ActiveControl(), a);
    // Tab through Qt: b has no tab stop, so c comes next; no character follows the handled key.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCoreApplication::sendEvent(a->Widget(), &tab);
    EXPECT_TRUE(c->Focused());
    EXPECT_EQ(events, (std::vector<std::string>{"enter a", "exit a", "enter c"}));
    EXPECT_FALSE(c->Saw(winapi::WM_CHAR));
    EXPECT_FALSE(a->Saw(winapi::WM_CHAR));
}

TEST_F(ControlsTest, KeysArriveWithTheirRepeatFlagAndCharacters) {
    TProbe* p = AddProbe(form, RECT{0, 0, 20, 20});
    form->Show();
    p->SetFocus();
    std::vector<uint16_t> downs;
    std::u16string chars;
    p->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { downs.push_back(key); };
    p->OnKeyPress = [&](TObject*, char16_t& key) { chars += key; };
    QKeyEvent first(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // The last argument marks this press as an auto-repeat, which must show up as the repeat bit
    // in the message.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    // Drops what showing and focusing logged, so that only the two key presses are examined.
    p->log.clear();
    QCoreApplication::sendEvent(p->Widget(), &first);
    QCoreApplication::sendEvent(p->Widget(), &again);
    // Key-down handlers get the key code, which is 'A' whether or not Shift is held, while
    // key-press handlers get the typed character, here a small a.
    EXPECT_EQ(downs, (std::vector<uint16_t>{'A', 'A'}));
    EXPECT_EQ(chars, u"aa");
    std::vector<LPARAM> keyDowns;
    for (auto& m : p->log)
        if (m.Msg == winapi::WM_KEYDOWN) keyDowns.push_back(m.LParam);
    ASSERT_EQ(keyDowns.size(), 2u);
    EXPECT_EQ(keyDowns[0] & winapi::KF_REPEAT_BIT, 0);
    EXPECT_NE(keyDowns[1] & winapi::KF_REPEAT_BIT, 0);
}

TEST_F(ControlsTest, ACustomControlPaintsWhenMessagesAreDispatchedAndOnRepaint) {
    TProbe* p = AddProbe(form, RECT{0, 0, 20, 20});
    form->Show();
    Application->ProcessMessages();
    // Showing does not have to paint at once; the surface is looked at only after the queued
    // messages have run.
    EXPECT_EQ(QColor(p->Surface()->pixel(3, 3)), QColor(255, 0, 0));
    p->fill = clLime;
    // Repaint draws before it returns, so no message run is needed ahead of the next check.
    p->Repaint();
    EXPECT_EQ(QColor(p->Surface()->pixel(3, 3)), QColor(0, 255, 0));
    QImage shot = p->Widget()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(3, 3)), QColor(0, 255, 0));
}

TEST_F(ControlsTest, ADisabledControlHasADisabledWindowAndCannotTakeTheFocus) {
    TProbe* p = AddProbe(form, RECT{0, 0, 20, 20});
    form->Show();
    // Disabling must reach the window too: it gets WM_ENABLE and reports itself disabled, so both
    // sides agree.
    p->SetEnabled(false);
    EXPECT_FALSE(winapi::IsWindowEnabled(p->Handle()));
    EXPECT_TRUE(p->Saw(winapi::WM_ENABLE));
    EXPECT_FALSE(p->CanFocus());
    p->SetEnabled(true);
    EXPECT_TRUE(p->CanFocus());
}

// A doubled ampersand stands for a literal one and marks nothing, so "A&&B" has no accelerator. In
// "A&&&B" the first two form such a pair and the third marks B. Case is ignored.
TEST(AccelTest, TheCharacterAfterTheAmpersandIsTheAccelerator) {
    EXPECT_TRUE(IsAccel('O', "&OK"));
    EXPECT_TRUE(IsAccel('o', "&OK"));
    EXPECT_FALSE(IsAccel('K', "&OK"));
    EXPECT_FALSE(IsAccel('A', "A&&B"));
    EXPECT_TRUE(IsAccel('B', "A&&&B"));
    EXPECT_FALSE(IsAccel('O', "OK"));
}

} // namespace

TEST_F(ControlsTest, FreeingAWindowedChildTakesItOutOfItsParent) {
    TProbe* a = AddProbe(form, RECT{0, 0, 20, 20});
    TProbe* b = AddProbe(form, RECT{30, 0, 50, 20});
    form->Show();
    a->Free();
    EXPECT_EQ(form->ControlCount(), 1);
    // Tabbing walks the tab list: a freed child left in it would be used after it went.
    b->SetFocus();
    // With b the only child left, the walk comes back to b itself.
    form->SelectNext(b, true, true);
    EXPECT_EQ(form->ActiveControl(), b);
}
