// The interface list: the modified flag, the change event and the counted references.
#include <gtest/gtest.h>

#include <vector>

#include "ObjectFixture.h"
#include "f_CommonIntf.h"

using namespace fixture;

namespace {

using TList = TItemsOf<IItems>;

// One notification as received. The entry is kept only to compare addresses and is never
// dereferenced, as its element may already be gone.
struct Heard {
    void* entry;
    TListNotification action;
    int destroyedThen; // how many elements were gone when the event came
};

// data is the pointer handed to SetOnNotify and is cast back unchecked, so it must be a vector of
// Heard that outlives the list.
void STDCALL Record(void* data, void* entry, TListNotification action) {
    static_cast<std::vector<Heard>*>(data)->push_back({entry, action, g_destroyed});
}

// The returned pointer holds the sole reference. In list->Add(Element().Get()) it lasts until the
// statement ends, after which only the list keeps the element alive.
com::ComPtr<IBusinessObject> Element() {
    return com::ComPtr<IBusinessObject>(new TSubItem());
}

} // namespace

TEST(Items, ModifiedByClearDeleteAndExchangeOnly) {
    // The lambdas capture nothing, which lets them convert to plain function pointers. Indexes 5
    // and -1 lie outside the two-element list: those calls are ignored and leave the flag alone.
    struct Case {
        const char* operation;
        void (*act)(IItems&);
        bool modified;
    } cases[] = {
        {"nothing", [](IItems&) {}, false},
        {"Add", [](IItems& l) { l.Add(Element().Get()); }, false},
        {"Put", [](IItems& l) { l.Put(0, Element().Get()); }, false},
        {"Exchange", [](IItems& l) { l.Exchange(0, 1); }, true},
        {"Delete", [](IItems& l) { l.Delete(0); }, true},
        {"Clear", [](IItems& l) { l.Clear(); }, true},
        {"Put outside", [](IItems& l) { l.Put(5, Element().Get()); }, false},
        {"Delete outside", [](IItems& l) { l.Delete(-1); }, false},
    };
    for (auto& c : cases) {
        // Held as TList because Modified is read from the class itself. Each case gets a fresh
        // list, so a flag set by one cannot reach the next.
        com::ComPtr<TList> list(new TList());
        EXPECT_FALSE(list->Modified);
        list->Add(Element().Get());
        list->Add(Element().Get());
        c.act(*list);
        EXPECT_EQ(list->Modified, c.modified) << c.operation;
    }
}

TEST(Items, GetAnswersNilOutsideTheList) {
    com::ComPtr<IItems> list(new TList());
    auto element = Element();
    EXPECT_EQ(list->Add(element.Get()), 0);
    // The same element may be added twice and takes a place of its own each time.
    EXPECT_EQ(list->Add(element.Get()), 1);
    EXPECT_EQ(list->Count(), 2);
    com::ComPtr<com::IInterface> got;
    // The nearest indexes outside a list of two, one on either side.
    for (int32_t index : {-1, 2}) {
        list->Get(index, &got);
        EXPECT_EQ(got, nullptr) << index;
    }
    list->Get(1, &got);
    EXPECT_EQ(got.Get(), static_cast<com::IInterface*>(element.Get()));
    EXPECT_NE(list->GetInstance(), nullptr);
}

TEST(Items, TheListKeepsItsElementsAlive) {
    // The counter is global and shared with other tests, so it has to start from zero here.
    g_destroyed = 0;
    com::ComPtr<IItems> list(new TList());
    list->Add(Element().Get());
    list->Add(Element().Get());
    list->Add(Element().Get());
    EXPECT_EQ(g_destroyed, 0) << "the creators' references are gone, the list's remain";
    list->Delete(1);
    EXPECT_EQ(g_destroyed, 1);
    list->Put(0, Element().Get());
    EXPECT_EQ(g_destroyed, 2) << "Put releases the reference it replaces";
    // Three were added, Delete took one and Put swapped one, so two remain: 2 + 2 = 4 destroyed.
    list->Clear();
    EXPECT_EQ(g_destroyed, 4);
    list->Add(Element().Get());
    list = nullptr;
    EXPECT_EQ(g_destroyed, 5) << "destroying the list releases the rest";
}

TEST(Items, TheEventHearsOfAddedAndRemovedEntries) {
    g_destroyed = 0;
    // Declared before the list so that it is destroyed after it; a notification during the list's
    // destruction would still find it.
    std::vector<Heard> heard;
    com::ComPtr<IItems> list(new TList());
    TListNotifyEvent event{};
    list->GetOnNotify(event);
    EXPECT_EQ(event.Code, nullptr) << "an empty event";
    list->SetOnNotify(&Record, &heard);
    list->GetOnNotify(event);
    EXPECT_EQ(event.Code, &Record);
    EXPECT_EQ(event.Data, &heard);

    list->Add(Element().Get());
    list->Add(Element().Get());
    list->Add(Element().Get());
    // The order becomes third, second, first. Put then replaces the third at index 0, the first
    // element destroyed.
    list->Exchange(0, 2);
    list->Put(0, Element().Get());
    ASSERT_EQ(heard.size(), 3u) << "Exchange and Put tell nothing";
    void* first = heard[0].entry;
    // Removes the first element, now at index 2, bringing the destroyed count to 2 before its
    // event arrives.
    list->Delete(2);
    list->Clear();
    ASSERT_EQ(heard.size(), 6u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(heard[i].action, lnAdded);
    EXPECT_EQ(heard[3].action, lnDeleted);
    EXPECT_EQ(heard[3].entry, first) << "the first entry went to the end by the exchange";
    EXPECT_EQ(heard[3].destroyedThen, 2) << "its element was already released";
    EXPECT_EQ(heard[4].action, lnDeleted);
    EXPECT_EQ(heard[5].action, lnDeleted);
    // Clear released the last two elements, 2 + 2 = 4, both before the final event.
    EXPECT_EQ(heard[5].destroyedThen, 4);
}
