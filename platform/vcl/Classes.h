// The root classes of the class library: objects with their run-time class name,
// persistent objects that assign, and components with an owner that frees them and free
// notifications for those that refer to them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/SysUtils.h"

namespace vcl {

class TObject;
class TComponent;

using TNotifyEvent = std::function<void(TObject* Sender)>;

class EInvalidOperation : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    // The class name of the object as created (namespaces left out). The name is taken the
    // first time it is asked for; AfterConstruction asks, so that a base class's
    // destructor still sees the name of the class the object was made as.
    const std::string& ClassName() const;
    bool ClassNameIs(const std::string& name) const { return ClassName() == name; }

    // Runs after the last constructor; NewObject and the form helpers call it.
    virtual void AfterConstruction();
    // Runs before the first destructor; Free calls it.
    virtual void BeforeDestruction() {}
    // Frees the object the way the class library does: BeforeDestruction, then delete.
    // Objects of the library are freed this way, never by a plain delete.
    void Free();

private:
    mutable std::string className_;
};

// Makes an object and runs its AfterConstruction.
template <class T, class... Args> T* NewObject(Args&&... args) {
    T* obj = new T(std::forward<Args>(args)...);
    obj->AfterConstruction();
    return obj;
}

inline void FreeAndNil(auto*& obj) {
    auto* p = obj;
    obj = nullptr;
    if (p) p->Free();
}

class TPersistent : public TObject {
public:
    // Copies source into this object; EConvertError when the kinds do not fit.
    virtual void Assign(TPersistent* source);

protected:
    // The other direction, for classes that know how to fill another kind.
    virtual void AssignTo(TPersistent* dest);
};

enum class TOperation { opInsert, opRemove };

// Component states.
inline constexpr uint32_t csLoading = 0x0001;
inline constexpr uint32_t csReading = 0x0002;
inline constexpr uint32_t csWriting = 0x0004;
inline constexpr uint32_t csDestroying = 0x0008;
inline constexpr uint32_t csDesigning = 0x0010;

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    void BeforeDestruction() override;

    TComponent* Owner() const { return owner_; }
    const std::vector<TComponent*>& Components() const { return components_; }
    int32_t ComponentCount() const { return static_cast<int32_t>(components_.size()); }
    TComponent* FindComponent(const std::string& name) const;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    intptr_t Tag() const { return tag_; }
    void SetTag(intptr_t tag) { tag_ = tag; }
    uint32_t ComponentState() const { return componentState_; }
    bool IsDesigning() const { return (componentState_ & csDesigning) != 0; }
    bool IsLoading() const { return (componentState_ & csLoading) != 0; }
    bool IsDestroying() const { return (componentState_ & csDestroying) != 0; }

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    // component tells this one when it is freed (Notification with opRemove), and the
    // other way round.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

protected:
    // Told when a component owned by this one comes or goes, or when one that this one
    // asked for a free notification is freed.
    virtual void Notification(TComponent* component, TOperation operation);
    void SetComponentState(uint32_t set, uint32_t clear) {
        componentState_ = (componentState_ & ~clear) | set;
    }
    void Destroying();

private:
    void NotifyRemoved();

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    std::string name_;
    intptr_t tag_ = 0;
    uint32_t componentState_ = 0;
    bool removalNotified_ = false;
};

// Shift state of keys and mouse messages.
using TShiftState = uint32_t;
inline constexpr TShiftState ssShift = 0x01;
inline constexpr TShiftState ssAlt = 0x02;
inline constexpr TShiftState ssCtrl = 0x04;
inline constexpr TShiftState ssLeft = 0x08;
inline constexpr TShiftState ssRight = 0x10;
inline constexpr TShiftState ssMiddle = 0x20;
inline constexpr TShiftState ssDouble = 0x40;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

} // namespace vcl
