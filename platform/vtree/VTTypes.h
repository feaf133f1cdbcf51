// Value types of the tree control: option sets, node and check enumerations, the column
// index; shift states, alignment, points and rectangles are those of the class library.
// Plain data, so the node model builds and tests without a display.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "winapi/Messages.h"
#include "winapi/Types.h"

namespace vtree {

// A set of enumeration elements, as the class library's set types: `options += toEditable`.
template <class E> class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E e : items)
            bits_ |= Bit(e);
    }

    constexpr bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }

    constexpr TSet& operator+=(E e) {
        bits_ |= Bit(e);
        return *this;
    }
    constexpr TSet& operator-=(E e) {
        bits_ &= ~Bit(e);
        return *this;
    }
    constexpr TSet& operator+=(TSet s) {
        bits_ |= s.bits_;
        return *this;
    }
    constexpr TSet& operator-=(TSet s) {
        bits_ &= ~s.bits_;
        return *this;
    }
    friend constexpr TSet operator+(TSet s, E e) { return s += e; }
    friend constexpr TSet operator-(TSet s, E e) { return s -= e; }
    friend constexpr TSet operator+(TSet a, TSet b) { return a += b; }
    friend constexpr TSet operator-(TSet a, TSet b) { return a -= b; }
    friend constexpr bool operator==(TSet a, TSet b) = default;

private:
    static constexpr uint32_t Bit(E e) { return uint32_t{1} << static_cast<unsigned>(e); }
    uint32_t bits_ = 0;
};

// Column indexes: NoColumn when the tree has no columns or a point is beside all of them.
using TColumnIndex = int32_t;
inline constexpr TColumnIndex NoColumn = -1;
inline constexpr TColumnIndex InvalidColumn = -2;

enum TCheckState : uint8_t {
    csUncheckedNormal,
    csUncheckedPressed,
    csCheckedNormal,
    csCheckedPressed,
    csMixedNormal,
    csMixedPressed
};
inline constexpr bool IsChecked(TCheckState s) {
    return s == csCheckedNormal || s == csCheckedPressed;
}

enum TCheckType : uint8_t { ctNone, ctTriStateCheckBox, ctCheckBox, ctRadioButton, ctButton };

enum TSortDirection : uint8_t { sdAscending, sdDescending };

using vcl::TAlignment;
using vcl::TShiftState;
using winapi::POINT;
using winapi::RECT;

using vcl::TMouseButton;

enum TVTMiscOption : uint8_t {
    toCheckSupport,
    toEditable,
    toFullRepaintOnResize,
    toInitOnSave,
    toToggleOnDblClick,
    toWheelPanning
};
using TVTMiscOptions = TSet<TVTMiscOption>;

enum TVTPaintOption : uint8_t {
    toShowHorzGridLines,
    toShowVertGridLines,
    toHideFocusRect,
    toHideSelection,
    toAlwaysHideSelection
};
using TVTPaintOptions = TSet<TVTPaintOption>;

enum TVTSelectionOption : uint8_t {
    toExtendedFocus,
    toFullRowSelect,
    toMultiSelect,
    toRightClickSelect,
    toSiblingSelectConstraint,
    toSimpleDrawSelection
};
using TVTSelectionOptions = TSet<TVTSelectionOption>;

struct TTreeOptions {
    TVTMiscOptions MiscOptions{toCheckSupport, toFullRepaintOnResize, toInitOnSave, toToggleOnDblClick,
                               toWheelPanning};
    TVTPaintOptions PaintOptions;
    TVTSelectionOptions SelectionOptions;
};

enum THeaderOption : uint8_t {
    hoAutoResize,
    hoColumnResize,
    hoDblClickResize,
    hoOwnerDraw,
    hoShowSortGlyphs,
    hoVisible
};
using THeaderOptions = TSet<THeaderOption>;

enum TVTColumnOption : uint8_t {
    coAllowClick,
    coEnabled,
    coParentColor,
    coResizable,
    coVisible,
    coFixed,
    coAllowFocus
};
using TVTColumnOptions = TSet<TVTColumnOption>;

// Where a column's glyphs go relative to its caption; the sort glyph follows it.
enum TVTHeaderColumnLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// States a node can be given by its initialisation handler.
enum TVirtualNodeInitState : uint8_t { ivsSelected, ivsDisabled };
using TVirtualNodeInitStates = TSet<TVirtualNodeInitState>;

// The text a handler is asked for: the cell's own text, or a second, smaller text.
enum TVSTTextType : uint8_t { ttNormal, ttStatic };

} // namespace vtree
