// Value types of the tree control: option sets, node and check enumerations, the column
// index. Plain data, so the node model builds and tests without a display.
#pragma once

#include <cstdint>
#include <initializer_list>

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

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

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

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

enum TShiftStateElement : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateElement>;

// States a node can be given by its initialisation handler.
enum TVirtualNodeInitState : uint8_t { ivsSelected, ivsDisabled };
using TVirtualNodeInitStates = TSet<TVirtualNodeInitState>;

// The text a handler is asked for: the cell's own text, or a second, smaller text.
enum TVSTTextType : uint8_t { ttNormal, ttStatic };

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

// Virtual key codes the tree reacts to.
inline constexpr uint16_t VK_F2 = 0x71;
inline constexpr uint16_t VK_SPACE = 0x20;
inline constexpr uint16_t VK_PRIOR = 0x21;
inline constexpr uint16_t VK_NEXT = 0x22;
inline constexpr uint16_t VK_END = 0x23;
inline constexpr uint16_t VK_HOME = 0x24;
inline constexpr uint16_t VK_UP = 0x26;
inline constexpr uint16_t VK_DOWN = 0x28;
inline constexpr uint16_t VK_ESCAPE = 0x1B;
inline constexpr uint16_t VK_RETURN = 0x0D;
inline constexpr uint16_t VK_A = 0x41;

} // namespace vtree
