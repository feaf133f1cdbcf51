// Unicode windows: the default procedure of the class a control stands for, and the two
// property names the unit makes at its start and deletes at its end.
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "ControlsFixture.h"
#include "ControlsW.h"
#include "QORUnicodeEdit.h"
#include "winapi/Atom.h"
#include "winapi/Process.h"
#include "winapi/WindowClass.h"

namespace {

using winapi::HWND;
using winapi::LPARAM;
using winapi::LRESULT;
using winapi::UINT;
using winapi::WPARAM;

// Lies above WM_USER, so the system gives it no meaning and sends none of its own while a window
// is made. A recorded probe is therefore the one the test sent.
constexpr UINT kProbe = winapi::WM_USER + 0x42;
// Differs from what DefWindowProcW returns for such a message, so the answer alone tells which
// procedure was reached.
constexpr LRESULT kSubclassAnswer = 0x4242;

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
// Global because a window procedure is a plain function and cannot carry the test's state. Whoever
// reads it must clear it first, since creating and destroying windows adds entries too.
std::vector<Seen> g_seen;

// Records every message but answers only the probe itself; the rest goes to the system's default,
// so that creating the window can succeed.
LRESULT SubclassProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    g_seen.push_back(Seen{h, msg, w, l});
    return msg == kProbe ? kSubclassAnswer : winapi::DefWindowProcW(h, msg, w, l);
}

// A control whose window is a Unicode window standing for the class it is given.
class TSubclassedControl : public vcl::TCustomControl {
public:
    TSubclassedControl(vcl::TComponent* owner, std::u16string subClassName)
        : vcl::TCustomControl(owner), subClassName_(std::move(subClassName)) {}

protected:
    // Works on a copy, which leaves the caller's parameters as they were. The lambda names the
    // base class method outright: a virtual call would come back here and never end.
    void CreateWindowHandle(const vcl::TCreateParams& params) override {
        vcl::TCreateParams p = params;
        CreateUnicodeWindowHandle(this, p, subClassName_, [this](const vcl::TCreateParams& q) {
            vcl::TCustomControl::CreateWindowHandle(q);
        });
    }

private:
    std::u16string subClassName_;
};

// Widens each byte to one unit, which is right for ASCII only; the atom names contain nothing
// else.
std::u16string Ascii(const char* s) {
    return std::u16string(s, s + std::char_traits<char>::length(s));
}

class UnicodeWindowTest : public ControlsTest {
protected:
    // The fixture is torn down first and the unit's atoms go last. This runs after every test,
    // also after one that has finalised the unit itself, so finalising twice must do no harm. It
    // also lets the next test start without atoms.
    void TearDown() override {
        ControlsTest::TearDown();
        FinalizeControlsWUnit();
    }
    // The process id is padded to eight upper-case hex digits: 0x1234 gives "QorVcl00001234". The
    // name must match the unit's own character for character, or the atom is not found.
    static std::u16string ProcessAtomName() {
        char name[32];
        std::snprintf(name, sizeof name, "QorVcl%08" PRIX32, winapi::GetCurrentProcessId());
        return Ascii(name);
    }
    // Eight is only the least width for the instance: a 64-bit value may take 16 digits. The
    // longest name is then 10 + 16 + 8 characters, which fits the buffer with its terminator.
    static std::u16string ControlAtomName() {
        char name[64];
        std::snprintf(name, sizeof name, "ControlOfs%08" PRIXPTR "%08" PRIX32,
                      static_cast<uintptr_t>(UnicodeClassInstance()), winapi::GetCurrentThreadId());
        return Ascii(name);
    }
};

// None registers no class, Procedure fills windowProc with a callable function, and AddressOnly
// puts the same function's address into lpfnWndProc as a bare number.
enum class Kind { None, Procedure, AddressOnly };

TEST_F(UnicodeWindowTest, TheDefaultProcedureIsTheSubclassesWhenItHasOne) {
    const winapi::HINSTANCE mine = UnicodeClassInstance();
    // Just a value unlike this module's instance. A class registered under it is found only when
    // CS_GLOBALCLASS makes it visible to every module.
    const winapi::HINSTANCE another = mine + 64;
    struct Case {
        const char* what;
        std::u16string subClass;
        Kind kind;
        winapi::HINSTANCE instance;
        uint32_t style;
        bool reaches;
    } const cases[] = {
        {"a class of this module with a procedure", u"Qor.Sub.Local", Kind::Procedure, mine, 0, true},
        {"a global class with a procedure", u"Qor.Sub.Global", Kind::Procedure, another,
         winapi::CS_GLOBALCLASS, true},
        // The address would be callable: a call would be seen.
        {"a class whose record holds an address, not a procedure", u"Qor.Sub.Record", Kind::AddressOnly,
         another, winapi::CS_GLOBALCLASS, false},
        {"a class of another module", u"Qor.Sub.Foreign", Kind::Procedure, another, 0, false},
        {"a name no class has", u"Qor.Sub.Nowhere", Kind::None, mine, 0, false},
        {"no name", u"", Kind::None, mine, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.kind != Kind::None) {
            winapi::WNDCLASSW wc;
            wc.style = c.style;
            wc.hInstance = c.instance;
            wc.lpszClassName = c.subClass.c_str();
            if (c.kind == Kind::Procedure)
                wc.windowProc = &SubclassProc;
            else
                wc.lpfnWndProc = reinterpret_cast<intptr_t>(&SubclassProc);
            ASSERT_NE(winapi::RegisterClassW(wc), 0);
        }
        g_seen.clear();
        auto* control = new TSubclassedControl(form, c.subClass);
        control->SetParent(form);
        // Asking for the handle makes the window. The messages sent during creation already pass
        // through the class's procedure when it has been taken up.
        const HWND h = control->Handle();
        EXPECT_EQ(!g_seen.empty(), c.reaches) << "what the control leaves while its window is made";

        // Drops the creation messages, so that exactly one entry, the probe, can be expected.
        g_seen.clear();
        const LRESULT answer = winapi::SendMessageW(h, kProbe, 5, 6);
        if (c.reaches) {
            ASSERT_EQ(g_seen.size(), 1u);
            EXPECT_EQ(g_seen[0].hwnd, h);
            EXPECT_EQ(g_seen[0].msg, kProbe);
            EXPECT_EQ(g_seen[0].wParam, 5u);
            EXPECT_EQ(g_seen[0].lParam, 6);
            EXPECT_EQ(answer, kSubclassAnswer);
        } else {
            EXPECT_TRUE(g_seen.empty());
            EXPECT_EQ(answer, winapi::DefWindowProcW(h, kProbe, 5, 6)) << "the system's default answers";
        }
        // Freed before its class is unregistered, so no window still relies on the class by then.
        // Unregistering in turn keeps each case's class from outliving it.
        control->Free();
        if (c.kind != Kind::None) {
            EXPECT_TRUE(winapi::UnregisterClassW(c.subClass.c_str(), c.instance));
        }
    }
}

TEST_F(UnicodeWindowTest, TheUnitMakesThePropertyNamesAtItsStartAndDeletesThemAtItsEnd) {
    const std::u16string process = ProcessAtomName();
    const std::u16string control = ControlAtomName();
    // Nothing may be left from an earlier test, or the checks after the start would prove nothing.
    ASSERT_EQ(WindowAtom(), 0);
    ASSERT_EQ(winapi::GlobalFindAtomW(control.c_str()), 0);
    // Another module of the process holds the process atom as well.
    const winapi::ATOM held = winapi::GlobalAddAtomW(process.c_str());

    // Adding a global atom that exists returns the same atom and raises its count. The process
    // name therefore has two holders from here on, the test and the unit, while the control name
    // has one.
    InitializeControlsWUnit();
    ASSERT_NE(WindowAtom(), 0);
    ASSERT_NE(ControlAtom(), 0);
    EXPECT_EQ(WindowAtom(), held) << "the one atom of the process";
    EXPECT_EQ(winapi::GlobalGetAtomNameW(WindowAtom()), process);
    EXPECT_EQ(winapi::GlobalGetAtomNameW(ControlAtom()), control);

    FinalizeControlsWUnit();
    EXPECT_EQ(WindowAtom(), 0);
    EXPECT_EQ(ControlAtom(), 0);
    EXPECT_EQ(winapi::GlobalFindAtomW(control.c_str()), 0) << "deleted";
    EXPECT_EQ(winapi::GlobalFindAtomW(process.c_str()), held) << "only the unit's own count is dropped";
    // Gives up the test's own count, the last one, and only now does the name disappear.
    winapi::GlobalDeleteAtom(held);
    EXPECT_EQ(winapi::GlobalFindAtomW(process.c_str()), 0);
}

TEST_F(UnicodeWindowTest, AMadeControlIsAttachedToItsWindowUnderBothNames) {
    // The atoms must exist first, as they are the names under which the properties are looked up
    // below.
    InitializeControlsWUnit();
    auto* e = Add<TQORUnicodeEdit>(20, 20);
    auto* plain = Add<vcl::TEdit>(20, 80);
    const HWND h = e->Handle();
    // Converted to TWinControl before it becomes a number, because the window holds the address of
    // that base part, which need not equal the address of the derived object.
    const auto self = reinterpret_cast<winapi::HANDLE>(static_cast<vcl::TWinControl*>(e));
    EXPECT_EQ(winapi::GetPropW(h, WindowAtom()), self);
    EXPECT_EQ(winapi::GetPropW(h, ControlAtom()), self);
    EXPECT_EQ(winapi::GetPropW(plain->Handle(), WindowAtom()), 0) << "only the Unicode windows";
    EXPECT_EQ(winapi::GetPropW(plain->Handle(), ControlAtom()), 0);
}

} // namespace
