// Window regions: a region is a union of rectangles held by a handle; a window with a
// region shows only the part inside it. Offscreen nothing is clipped: the regions are kept
// for the code that draws around them (the dialogs' shadows).
#pragma once

#include <cstdint>
#include <vector>

#include "winapi/Types.h"
#include "winapi/WinApiExport.h"

namespace winapi {

using HRGN = intptr_t;

// Region kinds, as GetWindowRgn and CombineRgn answer them.
inline constexpr int32_t RGN_ERROR = 0;
inline constexpr int32_t NULLREGION = 1;
inline constexpr int32_t SIMPLEREGION = 2;
inline constexpr int32_t COMPLEXREGION = 3;

inline constexpr int32_t RGN_OR = 2;
inline constexpr int32_t RGN_COPY = 5;

QOR_WINAPI HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
QOR_WINAPI bool DeleteObject(HRGN region);
// dest := a or b (RGN_OR), or a (RGN_COPY); answers the kind of dest.
QOR_WINAPI int32_t CombineRgn(HRGN dest, HRGN a, HRGN b, int32_t mode);
QOR_WINAPI int32_t OffsetRgn(HRGN region, int32_t dx, int32_t dy);
QOR_WINAPI bool PtInRegion(HRGN region, int32_t x, int32_t y);
// The rectangles of the region (none for an unknown handle).
QOR_WINAPI std::vector<RECT> GetRegionRects(HRGN region);

// The window takes the region over (0 removes it); coordinates are the window's own.
QOR_WINAPI int32_t SetWindowRgn(HWND hwnd, HRGN region, bool redraw);
// Copies the window's region into dest; RGN_ERROR when the window has none.
QOR_WINAPI int32_t GetWindowRgn(HWND hwnd, HRGN dest);

} // namespace winapi
