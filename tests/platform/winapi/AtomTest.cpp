// The global atom table (counted names) and window properties named by atoms.
#include <gtest/gtest.h>

#include <string>

#include "winapi/Atom.h"
#include "winapi/Window.h"

using namespace winapi;

TEST(AtomTest, AnAtomLivesAsLongAsItIsCounted) {
    const ATOM a = GlobalAddAtomW(u"Qor.Test.Counted");
    // Named atoms start at 0xC000, so this also rules out 0, the answer of a failed add; the
    // checks below would mean nothing on it.
    ASSERT_GE(a, 0xC000);
    EXPECT_EQ(GlobalAddAtomW(u"QOR.test.COUNTED"), a) << "names compare without regard to case";
    EXPECT_EQ(GlobalFindAtomW(u"qor.test.counted"), a);
    EXPECT_EQ(GlobalGetAtomNameW(a), u"Qor.Test.Counted") << "the name as first added";
    EXPECT_NE(GlobalAddAtomW(u"Qor.Test.Other"), a);

    // Two adds of the name, in different case, have brought its count to 2; the find and the name
    // query add nothing. The first delete leaves 1, the second removes the name. Success answers
    // 0, failure the atom itself.
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtomW(u"Qor.Test.Counted"), a) << "still counted once";
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtomW(u"Qor.Test.Counted"), 0);
    EXPECT_EQ(GlobalGetAtomNameW(a), u"");
    EXPECT_EQ(GlobalDeleteAtom(a), a) << "an atom no longer in the table";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // Qor.Test.Other still holds its own value, so the new name can take the one just freed.
    const ATOM again = GlobalAddAtomW(u"Qor.Test.Again");
    EXPECT_EQ(again, a) << "a freed value is given out again";
    GlobalDeleteAtom(again);
    GlobalDeleteAtom(GlobalFindAtomW(u"Qor.Test.Other"));
}

TEST(AtomTest, NamesTheTableRefuses) {
    // The pair stands on both sides of the limit: 255 characters fit, 256 do not. Both strings
    // must outlive the cases, which keep bare pointers into them.
    const std::u16string longest(255, u'x');
    const std::u16string tooLong(256, u'x');
    struct Case {
        const char* what;
        const char16_t* name;
        bool added;
    } const cases[] = {
        {"no name", nullptr, false},
        {"empty", u"", false},
        {"255 characters", longest.c_str(), true},
        {"256 characters", tooLong.c_str(), false},
        {"Chinese", u"控件属性", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for every case, so that the error checked below comes from this add and not from
        // an earlier refusal.
        SetLastError(ERROR_SUCCESS);
        const ATOM a = GlobalAddAtomW(c.name);
        EXPECT_EQ(a != 0, c.added);
        if (!c.added) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        } else if (a) {
            EXPECT_EQ(GlobalGetAtomNameW(a), c.name);
            EXPECT_EQ(GlobalDeleteAtom(a), 0);
        }
    }
}

TEST(PropertyTest, SetGetAndRemoveByAtomPerWindow) {
    CreateWindowParams p;
    p.className = u"TestWindow";
    p.proc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); };
    const HWND one = CreateWindowExW(p);
    const HWND two = CreateWindowExW(p);
    const ATOM name = GlobalAddAtomW(u"Qor.Test.Property");
    const ATOM other = GlobalAddAtomW(u"Qor.Test.Property2");

    EXPECT_EQ(GetPropW(one, name), 0);
    EXPECT_TRUE(SetPropW(one, name, 0x1234));
    EXPECT_TRUE(SetPropW(one, other, 0x99));
    EXPECT_EQ(GetPropW(one, name), 0x1234);
    EXPECT_EQ(GetPropW(two, name), 0) << "each window has its own";
    EXPECT_TRUE(SetPropW(one, name, 0x5678));
    EXPECT_EQ(GetPropW(one, name), 0x5678) << "a second set replaces the data";

    EXPECT_EQ(RemovePropW(one, name), 0x5678);
    EXPECT_EQ(GetPropW(one, name), 0);
    EXPECT_EQ(GetPropW(one, other), 0x99) << "only the one named";
    // Removal hands back the data it took out; here nothing was left, hence 0.
    EXPECT_EQ(RemovePropW(one, name), 0);

    EXPECT_FALSE(SetPropW(one, 0, 1)) << "no name";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The name is still a valid atom at this point, so the refusal below comes from the destroyed
    // window.
    DestroyWindow(two);
    EXPECT_FALSE(SetPropW(two, name, 1)) << "not a window";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(GetPropW(two, name), 0);

    DestroyWindow(one);
    GlobalDeleteAtom(name);
    GlobalDeleteAtom(other);
}
