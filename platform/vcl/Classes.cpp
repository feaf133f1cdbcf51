/*
 * Implements run-time class names, assignment between persistent objects and the ownership tree of
 * components. Free tears a component down in two steps: BeforeDestruction marks it and tells its
 * partners while the object is still whole, then the destructor frees the owned components and
 * leaves the owner. Both steps call NotifyRemoved, and a flag makes the second call do nothing.
 * Free notification links are stored on both sides, so whichever partner goes first can clear the
 * other's entry.
 */
#include "vcl/Classes.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace vcl {

namespace {

// "ns::inner::TName" -> "TName"; the namespaces only keep units apart.
std::string PlainName(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Separators inside template arguments do not count: "a::TList<b::TItem>" becomes
    // "TList<b::TItem>".
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '<') ++depth;
        if (c == '>') --depth;
        if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') start = i + 2;
    }
    return name.substr(start);
}

// Folds A to Z only; bytes of non-ASCII text must match exactly.
bool SameAsciiText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

void RemoveOne(std::vector<TComponent*>& list, TComponent* c) {
    auto it = std::find(list.begin(), list.end(), c);
    if (it != list.end()) list.erase(it);
}

} // namespace

const std::string& TObject::ClassName() const {
    // typeid sees the class whose constructor or destructor is running, so a first call from a
    // base constructor would fix the base's name for good.
    if (className_.empty()) className_ = PlainName(typeid(*this).name());
    return className_;
}

void TObject::AfterConstruction() {
    ClassName();
}

void TObject::Free() {
    BeforeDestruction();
    delete this;
}

void TPersistent::Assign(TPersistent* source) {
    if (source) {
        // The source is asked to fill this object. The base AssignTo throws, so a pair of kinds
        // works only where an override accepts it.
        source->AssignTo(this);
        return;
    }
    AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) {
    throw rtl::EConvertError("Cannot assign a " + ClassName() + " to a " +
                             (dest ? dest->ClassName() : "nil"));
}

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    Destroying();
    NotifyRemoved();
    // Owned components go first, the last one made first, as the class library does.
    while (!components_.empty()) {
        TComponent* c = components_.back();
        // Detaching first clears the child's owner_, so its destructor does not reach back into
        // this list, and the loop shrinks by one each turn.
        RemoveComponent(c);
        c->Free();
    }
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::BeforeDestruction() {
    Destroying();
    NotifyRemoved();
}

void TComponent::Destroying() {
    componentState_ |= csDestroying;
}

void TComponent::NotifyRemoved() {
    if (removalNotified_) return;
    // Set before the loop, so a handler that leads back here does not start a second round.
    removalNotified_ = true;
    // Each side forgets the other before it is told, so a handler that asks again
    // does not see a half-gone entry.
    while (!freeNotifies_.empty()) {
        TComponent* c = freeNotifies_.back();
        freeNotifies_.pop_back();
        RemoveOne(c->freeNotifies_, this);
        c->Notification(this, TOperation::opRemove);
    }
    if (owner_ && !owner_->IsDestroying()) owner_->Notification(this, TOperation::opRemove);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    // Unnamed components hold an empty name, and the first of them would match.
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (SameAsciiText(c->name_, name)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    if (!component || component->owner_ == this) return;
    if (component->owner_) component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
    // When called from the TComponent constructor, this goes out before the derived constructors
    // have run, so a handler cannot rely on the component's final class yet.
    Notification(component, TOperation::opInsert);
}

// Detaches without freeing and without a Notification; the caller decides what becomes of the
// component.
void TComponent::RemoveComponent(TComponent* component) {
    if (!component || component->owner_ != this) return;
    RemoveOne(components_, component);
    component->owner_ = nullptr;
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    // Each side is checked for duplicates, so one removal brings one notice per partner.
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
    if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
        component->freeNotifies_.end())
        component->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (!component) return;
    RemoveOne(freeNotifies_, component);
    RemoveOne(component->freeNotifies_, this);
}

void TComponent::Notification(TComponent*, TOperation) {}

} // namespace vcl
