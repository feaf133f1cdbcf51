// The type-ahead search: filtering by substring and by key, the first drop-down listing
// everything, the list limit, navigation keys, margins, the balloon and placement.
#include <QLocale>

#include "ClassesW.h"
#include "ControlsFixture.h"
#include "SysUtilsW.h"
#include "TestDir.h"
#include "f_IntelligentSearch.h"
#include "winapi/Desktop.h"

using rtl::WideString;

namespace {

// Builds a search control on the fixture's form, drives it by setting the popup's edit text or by
// sending WM_KEYDOWN straight to a window, then reads back what the popup filtered. Each test
// calls DropDown before it types, because the first drop-down ignores the text and lists every
// candidate. The string list tests further down stand alone and need no form.
class SearchTest : public ControlsTest {
protected:
    // Stores the address of each literal as the object of its candidate, so a test can tell from
    // the pointer given to OnCompleteSelect which candidate was chosen. No keys are added here; a
    // test that wants them fills Keys itself.
    TIntelligentSearch* MakeSearch(std::initializer_list<const char16_t*> candidates) {
        auto* s = Add<TIntelligentSearch>(40, 40);
        s->SetWidth(200);
        for (const char16_t* c : candidates)
            s->Pop()->Candidates().AddObject(c, const_cast<char16_t*>(c));
        return s;
    }
    // Copies the filtered strings, not the rows of the list box, which may be fewer when the limit
    // cuts them off.
    static std::vector<WideString> Shown(TIntelligentSearch* s) {
        std::vector<WideString> out;
        for (int32_t i = 0; i < s->Pop()->Filtered().Count(); ++i)
            out.push_back(s->Pop()->Filtered()[i]);
        return out;
    }
    // Sends instead of posting, so the key has been handled when this returns and the next line
    // can check its effect.
    static void Key(vcl::TWinControl* c, uint16_t key) {
        winapi::SendMessageW(c->Handle(), winapi::WM_KEYDOWN, key, 1);
    }
};

// Keys go with candidates by position: three empty ones skip to index 3, so "zhang" belongs to 张三.
// 李四 and ba have no key at all, which must not stop them from being matched by their text.
TEST_F(SearchTest, FiltersBySubstringAndByKey) {
    TIntelligentSearch* s = MakeSearch({u"CAB", u"xaBy", u"abc", u"张三", u"李四", u"ba"});
    s->Pop()->Keys().Add("");
    s->Pop()->Keys().Add("");
    s->Pop()->Keys().Add("");
    s->Pop()->Keys().Add("zhang");
    // The typed text is trimmed and compared without regard to case: "ab" finds CAB and xaBy but
    // not ba, "ZH" finds 张三 through its key alone, and "  三 " matches as if typed without the
    // spaces. An empty text lists all six again.
    struct Case {
        const char16_t* typed;
        std::vector<WideString> expected;
    } cases[] = {
        {u"ab", {u"CAB", u"xaBy", u"abc"}},
        {u"ZH", {u"张三"}},
        {u"  三 ", {u"张三"}},
        {u"四", {u"李四"}},
        {u"q", {}},
        {u"", {u"CAB", u"xaBy", u"abc", u"张三", u"李四", u"ba"}},
    };
    // Uses up the one drop-down that ignores the text, so that every case below really filters.
    s->DropDown();
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::WideToUtf8(c.typed));
        s->Pop()->edit->SetWideText(c.typed);
        EXPECT_EQ(Shown(s), c.expected);
        EXPECT_EQ(s->Pop()->lstListView->Count(), static_cast<int32_t>(c.expected.size()));
    }
}

// Choosing after a key gives the candidate as it was filtered, also when the candidates
// changed since.
TEST_F(SearchTest, ChoosingGivesTheFilteredCandidateAfterTheCandidatesChange) {
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "candidates changed after the key" : "candidates kept");
        // "zz" does not match "ab", so the two lists number their entries differently: row 1 of
        // the filtered list is xaBy, while candidate 1 is zz. A choice looked up by row in the
        // candidates would give the wrong one.
        TIntelligentSearch* s = MakeSearch({u"CAB", u"zz", u"xaBy", u"abc"});
        void* chosen = nullptr;
        s->OnCompleteSelect = [&](TIntelligentSearch*, void* p) { chosen = p; };
        s->DropDown();
        Tfrm_IntelligentSearchPop* pop = s->Pop();
        pop->edit->SetWideText(u"ab");
        // Swaps candidate 0 for another that also matches "ab" and has no object. The number of
        // candidates stays at 4, so a check of the count alone would not notice the change.
        if (changed) {
            pop->Candidates().Delete(0);
            pop->Candidates().InsertObject(0, u"ab new", nullptr);
        }
        pop->lstListView->SetItemIndex(1);
        Key(pop->edit, winapi::VK_RETURN);
        EXPECT_EQ(s->Text(), u"xaBy");
        // Compares addresses, not characters: the object of a candidate is the address of its
        // text.
        EXPECT_EQ(chosen, u"xaBy");
        // Enter does not filter again; otherwise "ab new" would stand in place of CAB after the
        // change.
        EXPECT_EQ(Shown(s), (std::vector<WideString>{u"CAB", u"xaBy", u"abc"}));
    }
}

TEST_F(SearchTest, FirstDropDownListsEverythingAndTheLimitHolds) {
    auto* s = Add<TIntelligentSearch>(40, 40);
    for (int i = 0; i < 1500; ++i)
        s->Pop()->Candidates().Add(u"纳税人" + rtl::Utf8ToWide(std::to_string(i)));
    // Set before the drop-down, this text would leave only the numbers beginning with 7 if it were
    // used as a filter.
    s->SetText(u"纳税人7");
    s->DropDown();
    EXPECT_EQ(s->Pop()->edit->WideText(), u"纳税人7");
    EXPECT_EQ(s->Pop()->Filtered().Count(), 1500) << "the text is ignored once";
    // The limit cuts only the rows shown; Filtered keeps all 1500 matches.
    EXPECT_EQ(s->Pop()->lstListView->Count(), 1000);
    s->Pop()->edit->SetWideText(u"纳税人14");
    // The numbers from 0 to 1499 that begin with 14 are 14 itself, 140 to 149 and 1400 to 1499: 1
    // + 10 + 100 = 111.
    EXPECT_EQ(s->Pop()->Filtered().Count(), 111);
}

TEST_F(SearchTest, NavigationKeysAndChoosing) {
    TIntelligentSearch* s = MakeSearch({u"一", u"二", u"三"});
    void* chosen = nullptr;
    s->OnCompleteSelect = [&](TIntelligentSearch*, void* p) { chosen = p; };
    s->DropDown();
    Tfrm_IntelligentSearchPop* pop = s->Pop();
    vcl::TListBox* list = pop->lstListView;
    // The first Down only moves the focus from the edit to the list and starts navigating. The
    // keys after it therefore go to the list, not to the edit.
    Key(pop->edit, winapi::VK_DOWN);
    EXPECT_TRUE(pop->Navigating());
    EXPECT_TRUE(list->Focused());
    // Fixes the starting row, so the steps below do not depend on what the first Down selected.
    list->SetItemIndex(0);
    Key(list, winapi::VK_UP);
    EXPECT_EQ(list->ItemIndex(), 0) << "Up on the first item changes nothing";
    // From row 0 the three presses give 1, 2 and 2 again, so the selection stops at the end and
    // does not wrap round.
    Key(list, winapi::VK_DOWN);
    Key(list, winapi::VK_DOWN);
    Key(list, winapi::VK_DOWN);
    EXPECT_EQ(list->ItemIndex(), 2) << "Down on the last item changes nothing";
    // The edit follows the selected row. Its text is now 三, which would leave one match if the
    // change were filtered, so the count of 3 in the next check shows that navigating holds the
    // filter back.
    EXPECT_EQ(pop->edit->WideText(), u"三");
    EXPECT_EQ(pop->Filtered().Count(), 3) << "moving through the list does not filter";

    // Any other key ends navigating, so typing filters again.
    Key(list, 'A');
    EXPECT_FALSE(pop->Navigating());
    EXPECT_TRUE(pop->edit->Focused());
    pop->edit->SetWideText(u"二");
    EXPECT_EQ(pop->Filtered().Count(), 1);

    // Row 0 is now 二, the only match, although it is the second candidate. Enter in the edit takes
    // the selected row, fills the control's text, reports the object and closes the popup.
    list->SetItemIndex(0);
    Key(pop->edit, winapi::VK_RETURN);
    EXPECT_EQ(s->Text(), u"二");
    EXPECT_EQ(chosen, u"二");
    EXPECT_FALSE(pop->Visible());

    s->DropDown();
    // Starts navigating again, so that Esc has a state to end; it must both leave that state and
    // hide the popup.
    Key(pop->edit, winapi::VK_DOWN);
    ASSERT_TRUE(pop->Navigating());
    Key(list, winapi::VK_ESCAPE);
    EXPECT_FALSE(pop->Navigating()) << "Esc is no navigation key";
    EXPECT_FALSE(pop->Visible());
}

// Values under 4 are raised to 4 and larger ones are kept: 2 becomes 4, 9 stays 9.
TEST_F(SearchTest, MarginsAreAtLeastFour) {
    TIntelligentSearch* s = MakeSearch({});
    s->SetMarginLeft(2);
    EXPECT_EQ(s->MarginLeft(), 4);
    s->SetMarginRight(9);
    EXPECT_EQ(s->MarginRight(), 9);
}

TEST_F(SearchTest, BalloonAndFrameOnlyWithAnErrorText) {
    // Both conditions are needed: the error type without a text, or a text without the error type,
    // leaves the border colour in place and makes no balloon.
    struct Case {
        THintType type;
        const char16_t* text;
        bool balloon;
    } cases[] = {{THintType::htErr, u"", false},
                 {THintType::htNull, u"错误", false},
                 {THintType::htErr, u"错误", true}};
    for (const Case& c : cases) {
        TIntelligentSearch* s = MakeSearch({u"一"});
        s->SetCustomedHintType(c.type);
        s->SetCustomedHintText(c.text);
        EXPECT_EQ(s->FrameColor(), c.balloon ? vcl::RGB(252, 85, 65) : s->BorderColor());
        s->DropDown();
        // Lets the waiting messages run before the balloon is looked for.
        Pump();
        EXPECT_EQ(s->Pop()->Balloon() != nullptr, c.balloon);
        s->Free();
        Pump();
    }
}

TEST_F(SearchTest, DropDownNearTheBottomOpensAbove) {
    TIntelligentSearch* s = MakeSearch({u"一"});
    const vcl::RECT work = winapi::GetWorkArea();
    // The form begins 120 pixels above the end of the work area and the control at least 40 lower,
    // so at most 80 pixels remain below the control's top edge. The popup has to go up, with its
    // bottom edge on that top edge.
    form->SetBounds(100, work.bottom - 120, 400, 110);
    s->DropDown();
    const vcl::POINT at = s->ClientToScreen(vcl::POINT{0, 0});
    EXPECT_EQ(s->Pop()->Top() + s->Pop()->Height(), at.y);
    EXPECT_EQ(s->Pop()->Left(), at.x);
    EXPECT_EQ(s->Pop()->Width(), s->Width());
}

TEST(StringListW, TextFilesSortingAndDuplicates) {
    TStringListW list;
    // CR, LF and CR LF each end one line, so the pair does not add an empty one. Reading Text back
    // writes CR LF after every line, the last included.
    list.SetText(u"a\rb\nc\r\nd");
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Text(), u"a\r\nb\r\nc\r\nd\r\n");
    list.SetText(u"");
    EXPECT_EQ(list.Count(), 0);
    // U+2028 separates lines too, which gives x and y; the z behind the null makes no third line.
    list.SetText(u"x\u2028y\0z");
    EXPECT_EQ(list.Count(), 2);

    const testdir::TestDir dir;
    const auto file = dir / "list.txt";
    TStringListW saved;
    saved.Add(u"纳税人");
    // This character lies outside the basic plane and takes two UTF-16 units, so the file must
    // bring both back.
    saved.Add(u"𠀋");
    saved.SaveToFile(rtl::Utf8ToWide(file.string()));
    TStringListW loaded;
    loaded.LoadFromFile(rtl::Utf8ToWide(file.string()));
    EXPECT_TRUE(loaded.Equals(saved));
    EXPECT_EQ(loaded[0], u"纳税人") << "no byte-order mark in the first string";
    std::filesystem::remove(file);
    EXPECT_THROW(loaded.LoadFromFile(rtl::Utf8ToWide(file.string())), rtl::EFOpenError);

    TStringListW sorted;
    sorted.SetSorted(true);
    sorted.Add(u"c");
    sorted.Add(u"b");
    sorted.Add(u"a");
    // Without SetDuplicates, an equal string is dropped and Add returns the index of the one
    // already there: b at 1 in a, b, c. Case does not count here, so B equals b.
    EXPECT_EQ(sorted.Add(u"B"), 1) << "an equal string is ignored";
    EXPECT_EQ(sorted.Count(), 3);
    // A sorted list chooses the positions itself, so inserting at a given index is refused.
    EXPECT_THROW(sorted.Insert(0, u"z"), EStringListErrorW);
    sorted.SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW(sorted.Add(u"A"), EStringListErrorW);
    sorted.SetDuplicates(TDuplicates::dupAccept);
    // With duplicates accepted, both are added next to the first b: 3 + 2 = 5 strings, with the
    // equal ones at 1 to 3.
    sorted.Add(u"b");
    sorted.Add(u"B");
    EXPECT_EQ(sorted.Count(), 5);
    EXPECT_EQ(sorted.IndexOf(u"b"), 1) << "the first of equal strings";
    EXPECT_THROW(sorted.Get(9), EStringListErrorW);

    int changes = 0;
    TStringListW counted;
    counted.OnChange = [&](TStringListW*) { ++changes; };
    // One notice for this Add and one for the whole block up to EndUpdate, however many strings it
    // adds: 1 + 1 = 2.
    counted.Add(u"1");
    counted.BeginUpdate();
    counted.Add(u"2");
    counted.Add(u"3");
    counted.EndUpdate();
    EXPECT_EQ(changes, 2);
}

} // namespace

namespace {

TEST(StringListW, ListsCompareByTheUsersCollation) {
    // The default locale is shared by the whole process, so the destructor puts it back however
    // the test is left.
    struct Restore {
        QLocale before;
        ~Restore() { QLocale::setDefault(before); }
    } restore{QLocale()};
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    struct Case {
        bool caseSensitive;
        std::vector<std::u16string> added;
        // By code point the names would come out as 张 (U+5F20), 李 (U+674E), 王 (U+738B), so the
        // expected order can only come from the locale's collation.
        std::vector<std::u16string> sorted;
    } cases[] = {
        // By pinyin (li, wang, zhang), not by code point.
        {false, {u"张三", u"李四", u"王五"}, {u"李四", u"王五", u"张三"}},
        // Letters before their case, as a person reads them, not upper case first.
        {true, {u"b", u"B", u"a", u"A"}, {u"a", u"A", u"b", u"B"}},
        {false, {u"b", u"A", u"C"}, {u"A", u"b", u"C"}},
    };
    for (const Case& c : cases) {
        TStringListW list;
        // Set before the strings are added, as each Add picks its place by the comparison in force
        // at that moment.
        list.SetCaseSensitive(c.caseSensitive);
        list.SetDuplicates(TDuplicates::dupAccept);
        list.SetSorted(true);
        for (const auto& s : c.added)
            list.Add(s);
        std::vector<std::u16string> got;
        for (int32_t i = 0; i < list.Count(); ++i)
            got.push_back(list[i]);
        EXPECT_EQ(got, c.sorted);
    }
    EXPECT_EQ(WideCompareText(u"Abc", u"aBC"), 0);
    EXPECT_LT(WideCompareStr(u"abc", u"ABC"), 0);
}

TEST(SysUtilsW, BuffersFileModesAndErrorTexts) {
    PWideChar copy = WStrNew(u"纳税人");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(WStrLen(copy), 3u);
    // Three characters and the terminator take 2 bytes each, and 4 bytes more are counted on top:
    // 12 in all.
    EXPECT_EQ(WStrBufSize(copy), 2u * 4 + 4) << "the size in front counts the terminator";
    EXPECT_EQ(WStrEnd(copy), copy + 3);
    WStrDispose(copy);
    EXPECT_EQ(WStrNew(nullptr), nullptr);

    const testdir::TestDir dir;
    const auto file = dir / "file.bin";
    const WideString name = rtl::Utf8ToWide(file.string());
    const int32_t h = FileCreateW(name);
    ASSERT_GE(h, 0);
    FileCloseW(h);
    // Each digit of the mode is checked on its own: 0x03 fails by its low digit, 0x50 and 0xF0 by
    // their high one, while 0x42 shows that 4 and 2 together are accepted.
    struct Case {
        uint32_t mode;
        bool opens;
    } cases[] = {{0x00, true}, {0x02, true}, {0x42, true}, {0x03, false}, {0x50, false}, {0xF0, false}};
    for (const Case& c : cases) {
        const int32_t fd = FileOpenW(name, c.mode);
        EXPECT_EQ(fd >= 0, c.opens) << c.mode;
        FileCloseW(fd);
    }
    // The stream reports a refused mode by raising, where FileOpenW returns a negative handle.
    EXPECT_THROW(TFileStreamW(name, 0x03), rtl::EFOpenError);
    std::filesystem::remove(file);

    const WideString text = SysErrorMessageW(2);
    ASSERT_FALSE(text.empty());
    // The last character is neither a full stop nor a space or control character, so the text can
    // be put inside a longer sentence.
    EXPECT_NE(text.back(), u'.');
    EXPECT_GT(text.back(), u' ');
    EXPECT_EQ(ExpandFileNameW(u"/tmp/a/../b"), u"/tmp/b");
}

} // namespace
