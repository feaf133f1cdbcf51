// Components: run-time class names, ownership and free notification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Classes.h"

using namespace vcl;

namespace unit_a {
class TThing : public TComponent {
public:
    using TComponent::TComponent;
};
} // namespace unit_a

namespace {

class TWatcher : public TComponent {
public:
    using TComponent::TComponent;
    std::vector<std::pair<TComponent*, TOperation>> seen;

protected:
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        seen.emplace_back(c, op);
    }
};

class TDerivedThing : public unit_a::TThing {
public:
    using unit_a::TThing::TThing;
    ~TDerivedThing() override { *nameInBase = ClassName(); }
    std::string* nameInBase = nullptr;
};

TEST(ComponentTest, ClassNameIsTheCreatedClassWithoutNamespaces) {
    TComponent* plain = NewObject<unit_a::TThing>(nullptr);
    EXPECT_EQ(plain->ClassName(), "TThing");
    plain->Free();
    // Asked first after construction, the name stays that of the class made.
    std::string seen;
    auto* derived = NewObject<TDerivedThing>(nullptr);
    derived->nameInBase = &seen;
    derived->Free();
    EXPECT_EQ(seen, "TDerivedThing");
}

TEST(ComponentTest, AnOwnerFreesWhatItOwnsAndHearsOfInsertAndRemove) {
    auto* owner = NewObject<TWatcher>(nullptr);
    auto* a = NewObject<unit_a::TThing>(owner);
    auto* b = NewObject<unit_a::TThing>(owner);
    a->SetName("First");
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->FindComponent("first"), a);
    ASSERT_EQ(owner->seen.size(), 2u);
    EXPECT_EQ(owner->seen[0].second, TOperation::opInsert);
    b->Free();
    EXPECT_EQ(owner->ComponentCount(), 1);
    ASSERT_EQ(owner->seen.size(), 3u);
    EXPECT_EQ(owner->seen[2], std::make_pair(static_cast<TComponent*>(b), TOperation::opRemove));
    owner->Free(); // frees a as well; the sanitizer sees a leak or a double free otherwise
}

TEST(ComponentTest, FreeNotificationTellsTheOtherSideOnceAndCanBeWithdrawn) {
    auto* watcher = NewObject<TWatcher>(nullptr);
    auto* watched = NewObject<unit_a::TThing>(nullptr);
    auto* other = NewObject<unit_a::TThing>(nullptr);
    watched->FreeNotification(watcher);
    other->FreeNotification(watcher);
    other->RemoveFreeNotification(watcher);
    watched->Free();
    other->Free();
    ASSERT_EQ(watcher->seen.size(), 1u);
    EXPECT_EQ(watcher->seen[0], std::make_pair(static_cast<TComponent*>(watched), TOperation::opRemove));
    // The watcher going first must not leave a dangling entry in a watched component.
    auto* late = NewObject<unit_a::TThing>(nullptr);
    late->FreeNotification(watcher);
    watcher->Free();
    late->Free();
}

} // namespace
