// What every drawn control of the toolkit shares: the colour table, the default control
// font, and the frame, disabled-corner and chevron painters.
#pragma once

#include <array>

#include "vcl/Graphics.h"

// Frame colours of the edit, the combo box and the buttons (index meanings in QORPublic.cpp).
inline constexpr std::array<vcl::TColor, 8> ControlColors = {0xE8E4E3, 0xF9F8F8, 0xF48542, 0xFBD3BB,
                                                             0xE8E4E3, 0xF9F8F8, 0x4155FC, 0x9CA6FE};

// "微软雅黑", size 11 and then height -14 (the height stays), colour $333333, GB2312.
void SetDefaultControlFont(vcl::TFont* font);

// Two rings with softened corners on r = (L, T, R, B); the corners assume a white background.
void DrawRoundFrame(vcl::TCanvas* canvas, const vcl::RECT& r, vcl::TColor innerColor, vcl::TColor outerColor);

// The button frame on (0, 0, width, height): the rings when enabled, the grey corner
// pattern when disabled.
void DrawButtonFrame(vcl::TCanvas* canvas, int32_t width, int32_t height, bool enabled,
                     vcl::TColor innerColor, vcl::TColor outerColor);

// An open chevron 9 pixels wide and 5 high with its point at p, opening down when up.
void DrawDropArrow(vcl::TCanvas* canvas, vcl::POINT p, bool up, vcl::TColor color);
