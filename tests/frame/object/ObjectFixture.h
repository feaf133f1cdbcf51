// Business-object classes for the tests: one with a property of every kind, a sub-object
// and an interface property, a plain sub-object class, a second class that shares some
// property names, and a descendant that adds one property.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "f_BusinessIntf_ObjectProps.h"

namespace fixture {

enum class TColorKind { ckRed, ckGreen, ckBlue };
QOR_ENUMERATION(TColorKind, "TColorKind", 0, "ckRed", "ckGreen", "ckBlue")

// The three-state type: its texts read as -1, 0 and 1.
enum class TTriState { All = -1, No = 0, Yes = 1 };
QOR_ENUMERATION(TTriState, "TriState", -1, "All", "No", "Yes")

enum class TLetter { a, b, c };
QOR_ENUMERATION(TLetter, "TLetter", 0, "a", "b", "c")

inline constexpr TTypeInfo kNotifyEvent = PropTypes::MakeMethod("TNotifyEvent");

struct TPoint {
    int x = 0, y = 0;
};
struct TForeign {
    int x = 0;
};

// Counts destructions, so tests see when an object goes.
inline int g_destroyed = 0;

class TSubItem : public TBusinessObjectOf<IBusinessObject> {
public:
    QOR_BUSINESS_CLASS(TSubItem, TBusinessObjectOf<IBusinessObject>)
    ~TSubItem() override { ++g_destroyed; }
    WideString Name;
};

class TFixtureItem : public TBusinessObjectOf<IBusinessObject> {
public:
    QOR_BUSINESS_CLASS(TFixtureItem, TBusinessObjectOf<IBusinessObject>)
    TFixtureItem() : Sub(new TSubItem()) { Sub->AddRefCount(); }
    ~TFixtureItem() override {
        Sub->ReleaseCount();
        ++g_destroyed;
    }

    WideString Name;
    int32_t Count = 0;
    bool Paid = false;
    rtl::TDate Day = 0;
    rtl::Currency Amount;
    TSubItem* Sub;
    com::ComPtr<IBusinessObject> Link;
    TSetOf<TLetter> Letters;
    TColorKind Color = TColorKind::ckRed;
    TTriState Tri = TTriState::No;
    double Rate = 0;
    rtl::TDateTime Stamp = 0;
    rtl::TTime Clock = 0;
    int64_t Big = 0;
    uint8_t Small = 0;
    uint32_t Wide = 0;
    char Initial = 0;
    std::string Note;
    std::function<void()> OnChange;
    std::vector<int> Values;
    TPoint Where;
    std::array<int, 2> Pair{};
    TForeign* Foreign = nullptr;

    int32_t GetFixed() const { return 7; }
    double GetTotal() const { return total_; }
    void SetTotal(double value) { total_ = value; }

private:
    double total_ = 0;
};

// Shares Name, Count, Paid, Amount, Letters and Sub with TFixtureItem, as other types.
class TOtherItem : public TBusinessObjectOf<IBusinessObject> {
public:
    QOR_BUSINESS_CLASS(TOtherItem, TBusinessObjectOf<IBusinessObject>)
    WideString Name;
    std::string Count;
    bool Paid = false;
    double Amount = 0;
    TSetOf<TLetter> Letters;
    int32_t Only = 0;
    TSubItem* Sub = nullptr;
};

class TDerivedItem : public TFixtureItem {
public:
    QOR_BUSINESS_CLASS(TDerivedItem, TFixtureItem)
    WideString Extra;
};

} // namespace fixture
