// The plain types of the window system: handles, message parameters and rectangles.
// Window handles are 32-bit values held in a pointer-sized integer, as the views and the
// host pass them around as 32-bit integers.
#pragma once

#include <cstdint>

namespace winapi {

using HWND = intptr_t;
using UINT = uint32_t;
using DWORD = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;
using HANDLE = intptr_t;
// A window procedure that can be kept in a class record and called.
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const POINT&) const = default;
};

struct SIZE {
    int32_t cx = 0;
    int32_t cy = 0;
    bool operator==(const SIZE&) const = default;
};

struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const RECT&) const = default;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

inline RECT MakeRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return RECT{left, top, right, bottom};
}
inline bool PtInRect(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
inline bool IsRectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
// The smallest rectangle holding both; an empty one adds nothing.
inline RECT UnionRect(const RECT& a, const RECT& b) {
    if (IsRectEmpty(a)) return b;
    if (IsRectEmpty(b)) return a;
    return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}
inline bool IntersectRect(RECT& out, const RECT& a, const RECT& b) {
    out = RECT{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
               a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (IsRectEmpty(out)) {
        out = RECT{};
        return false;
    }
    return true;
}
inline void OffsetRect(RECT& r, int32_t dx, int32_t dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

inline constexpr uint16_t LoWord(uintptr_t v) {
    return static_cast<uint16_t>(v & 0xFFFF);
}
inline constexpr uint16_t HiWord(uintptr_t v) {
    return static_cast<uint16_t>((v >> 16) & 0xFFFF);
}
inline constexpr LPARAM MakeLParam(int32_t lo, int32_t hi) {
    return static_cast<LPARAM>(static_cast<uint32_t>((static_cast<uint32_t>(lo) & 0xFFFF) |
                                                     ((static_cast<uint32_t>(hi) & 0xFFFF) << 16)));
}
// Signed coordinates packed into a message parameter.
inline constexpr int32_t GetXLParam(LPARAM lp) {
    return static_cast<int16_t>(LoWord(static_cast<uintptr_t>(lp)));
}
inline constexpr int32_t GetYLParam(LPARAM lp) {
    return static_cast<int16_t>(HiWord(static_cast<uintptr_t>(lp)));
}

} // namespace winapi
