/*
 * Measures wide text through a canvas, taking the width from the full extent.
 */
#include "GraphicsW.h"

vcl::SIZE WideTextExtent(vcl::TCanvas* canvas, const rtl::WideString& text) {
    if (!canvas) return vcl::SIZE{};
    return canvas->TextExtentW(text);
}

int32_t WideTextWidth(vcl::TCanvas* canvas, const rtl::WideString& text) {
    return WideTextExtent(canvas, text).cx;
}
