// The button kinds and colour styles of the toolkit, the colour-style table, the face
// colours of each kind, and the face painter that the speed button draws with.
#pragma once

#include <cstdint>
#include <string>

#include "vcl/Graphics.h"

enum class TModalButtonKind {
    mbkCustom,
    mbkNormal,
    mbkCancel,
    mbkOK,
    mbkYes,
    mbkNo,
    mbkIgnore,
    mbkSearch,
    mbkReset,
    mbkPrint,
    mbkPreview,
    mbkImport,
    mbkExport,
    mbkClose,
    mbkInsert,
    mbkDelete,
    mbkModify,
    mbkNext,
    mbGray
};

enum class TModalColorStyle {
    lcsCustom,
    lcsGold,
    lcsChrome,
    lcsBlue,
    lcsRed,
    lcsUltraFlat1,
    lcsUltraFlat2,
    lcsAqua
};
enum class TQORSpeedButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TQORSpeedButtonStyle { bsNormal, bsEncarta, bsModern };

// One row of the colour-style table.
struct TColorStylePreset {
    vcl::TColor Color;
    vcl::TColor LightColor;
    vcl::TColor ShadowColor;
    vcl::TColor ColorWhenDown;
    vcl::TColor HotTrackColor;
    bool Flat;
    TQORSpeedButtonStyle Style;
};
// The row of a style; nullptr for lcsCustom, which changes nothing.
const TColorStylePreset* ColorStylePreset(TModalColorStyle style);

// The colours a button of a kind is painted with; a disabled face has no outer ring.
struct TButtonFaceColors {
    vcl::TColor Fill;
    vcl::TColor Border;
    vcl::TColor Outer;
    vcl::TColor Text;
};
TButtonFaceColors ButtonFaceColors(TModalButtonKind kind, bool hot, bool enabled);

struct TButtonFaceParams {
    int32_t Width = 0;
    int32_t Height = 0;
    TModalButtonKind Kind = TModalButtonKind::mbkNormal;
    vcl::TAlignment Alignment = vcl::TAlignment::taCenter;
    std::string Caption;
    TQORSpeedButtonLayout Layout = TQORSpeedButtonLayout::blGlyphLeft;
    vcl::TFont* Font = nullptr;
    TButtonFaceColors Colors{};
    TQORSpeedButtonStyle Style = TQORSpeedButtonStyle::bsModern;
    bool HasPopupMenu = false;
    bool Enabled = true;
    bool Transparent = false;
    bool Hot = false;
    bool Down = false;
    vcl::TPicture* Arrow = nullptr;
    vcl::TGraphic* Glyph = nullptr;
    int32_t NumGlyphs = 0;
};

// Fill and outline, frame, caption and glyph cell, and the drop-down arrow.
void DrawButtonFace(vcl::TCanvas* canvas, const TButtonFaceParams& p);
