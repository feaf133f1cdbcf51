// Text extent of a wide string on a canvas.
#pragma once

#include "rtl/WideString.h"
#include "vcl/Graphics.h"

// (0, 0) without a canvas.
vcl::SIZE WideTextExtent(vcl::TCanvas* canvas, const rtl::WideString& text);
int32_t WideTextWidth(vcl::TCanvas* canvas, const rtl::WideString& text);
