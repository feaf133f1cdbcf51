// Colours, fonts, pens, brushes, the canvas and the graphics (bitmaps, PNG images and
// pictures) of the class library, drawn with QPainter on QImage. Colours are Windows
// colour values $BBGGRR; drawing follows the device conventions the Parts rely on
// (rectangles exclude their right and bottom edge, lines their end point, text is placed
// by its top-left corner).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/Classes.h"
#include "winapi/Types.h"

class QImage;
class QPainter;
class QFont;
class QColor;

namespace vcl {

using winapi::POINT;
using winapi::RECT;
using winapi::SIZE;

// $BBGGRR, or a system colour ($FF0000xx) or one of the special values.
using TColor = int32_t;

inline constexpr TColor RGB(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline constexpr int GetRValue(TColor c) {
    return c & 0xFF;
}
inline constexpr int GetGValue(TColor c) {
    return (c >> 8) & 0xFF;
}
inline constexpr int GetBValue(TColor c) {
    return (c >> 16) & 0xFF;
}

inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clMenuText = clSystemColor | 7;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clCaptionText = clSystemColor | 9;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor cl3DDkShadow = clSystemColor | 21;
inline constexpr TColor cl3DLight = clSystemColor | 22;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// The colour value of a system colour; other colours unchanged (clNone and clDefault
// become black and white as the device would draw them).
TColor ColorToRGB(TColor color);
// The system colour table (index 0 to 30).
TColor GetSysColor(int index);
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// Character sets (stored with the font; drawing does not depend on them).
inline constexpr int32_t ANSI_CHARSET = 0;
inline constexpr int32_t DEFAULT_CHARSET = 1;
inline constexpr int32_t GB2312_CHARSET = 134;

// Pixels per inch of the screen, for point sizes.
inline constexpr int32_t ScreenPixelsPerInch = 96;

class TGraphicsObject : public TPersistent {
public:
    TNotifyEvent OnChange;

protected:
    virtual void Changed();
};

using TFontStyles = uint32_t;
inline constexpr TFontStyles fsBold = 0x1;
inline constexpr TFontStyles fsItalic = 0x2;
inline constexpr TFontStyles fsUnderline = 0x4;
inline constexpr TFontStyles fsStrikeOut = 0x8;

enum class TFontPitch { fpDefault, fpVariable, fpFixed };

// A negative Height is the character height in pixels; Size is in points.
class TFont : public TGraphicsObject {
public:
    TFont();
    void Assign(TPersistent* source) override;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);
    int32_t Height() const { return height_; }
    void SetHeight(int32_t height);
    int32_t Size() const;
    void SetSize(int32_t points);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style);
    int32_t Charset() const { return charset_; }
    void SetCharset(int32_t charset);
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch pitch);

    // The font as Qt draws it (family substitutions of the library applied).
    QFont ToQFont() const;

private:
    std::string name_;
    int32_t height_;
    TColor color_;
    TFontStyles style_ = 0;
    int32_t charset_ = DEFAULT_CHARSET;
    TFontPitch pitch_ = TFontPitch::fpDefault;
};

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TPenMode { pmCopy, pmNotXor, pmXor, pmNot };

class TPen : public TGraphicsObject {
public:
    void Assign(TPersistent* source) override;
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    int32_t Width() const { return width_; }
    void SetWidth(int32_t width);
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle style);
    TPenMode Mode() const { return mode_; }
    void SetMode(TPenMode mode);

private:
    TColor color_ = clBlack;
    int32_t width_ = 1;
    TPenStyle style_ = TPenStyle::psSolid;
    TPenMode mode_ = TPenMode::pmCopy;
};

enum class TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

class TBitmap;

class TBrush : public TGraphicsObject {
public:
    TBrush();
    ~TBrush() override;
    void Assign(TPersistent* source) override;
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle style);
    // A pattern bitmap that fills instead of the colour; the brush keeps a copy.
    TBitmap* Bitmap() const { return bitmap_.get(); }
    void SetBitmap(TBitmap* bitmap);

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = TBrushStyle::bsSolid;
    std::unique_ptr<TBitmap> bitmap_;
};

class TGraphic;

// DrawText formats.
inline constexpr uint32_t DT_LEFT = 0x0000;
inline constexpr uint32_t DT_CENTER = 0x0001;
inline constexpr uint32_t DT_RIGHT = 0x0002;
inline constexpr uint32_t DT_VCENTER = 0x0004;
inline constexpr uint32_t DT_BOTTOM = 0x0008;
inline constexpr uint32_t DT_WORDBREAK = 0x0010;
inline constexpr uint32_t DT_SINGLELINE = 0x0020;
inline constexpr uint32_t DT_EXPANDTABS = 0x0040;
inline constexpr uint32_t DT_NOCLIP = 0x0100;
inline constexpr uint32_t DT_CALCRECT = 0x0400;
inline constexpr uint32_t DT_NOPREFIX = 0x0800;
inline constexpr uint32_t DT_END_ELLIPSIS = 0x8000;

enum class TCopyMode { cmSrcCopy, cmSrcAnd, cmSrcInvert, cmSrcPaint, cmBlackness, cmWhiteness };

// A surface to draw on. The canvas keeps its pen, brush, font, pen position and clip
// between calls; a painter is open only while the canvas is locked or during one call.
class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;
    void Assign(TPersistent* source) override;

    TFont* Font() const { return font_.get(); }
    void SetFont(TFont* font) { font_->Assign(font); }
    TPen* Pen() const { return pen_.get(); }
    void SetPen(TPen* pen) { pen_->Assign(pen); }
    TBrush* Brush() const { return brush_.get(); }
    void SetBrush(TBrush* brush) { brush_->Assign(brush); }
    POINT PenPos() const { return penPos_; }
    void SetPenPos(POINT p) { penPos_ = p; }
    TCopyMode CopyMode() const { return copyMode_; }
    void SetCopyMode(TCopyMode mode) { copyMode_ = mode; }

    void MoveTo(int32_t x, int32_t y);
    // From the pen position to (x, y), without the end point.
    void LineTo(int32_t x, int32_t y);
    void Polyline(const std::vector<POINT>& points);
    void Polygon(const std::vector<POINT>& points);
    // Outline with the pen, inside with the brush; (right, bottom) excluded.
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void Rectangle(const RECT& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
    void RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, int32_t height);
    void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void FillRect(const RECT& r);
    // A one-pixel frame in the brush colour.
    void FrameRect(const RECT& r);
    void DrawFocusRect(const RECT& r);

    TColor Pixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, TColor color);

    // Text with its top-left corner at (x, y); a solid brush fills behind it.
    void TextOut(int32_t x, int32_t y, std::string_view text);
    void TextOutW(int32_t x, int32_t y, std::u16string_view text);
    void TextRect(const RECT& r, int32_t x, int32_t y, std::string_view text);
    SIZE TextExtent(std::string_view text) const;
    SIZE TextExtentW(std::u16string_view text) const;
    int32_t TextWidth(std::string_view text) const { return TextExtent(text).cx; }
    int32_t TextHeight(std::string_view text) const { return TextExtent(text).cy; }
    // The Windows DrawText rules for the flags above; answers the text height. With
    // DT_CALCRECT nothing is drawn and r receives the size the text needs.
    int32_t DrawText(std::u16string_view text, RECT& r, uint32_t format);
    int32_t DrawText(std::string_view text, RECT& r, uint32_t format);

    void Draw(int32_t x, int32_t y, TGraphic* graphic);
    void StretchDraw(const RECT& r, TGraphic* graphic);
    // Copies a part of another canvas (CopyMode cmSrcCopy) scaled into r.
    void CopyRect(const RECT& dest, TCanvas* source, const RECT& src);

    // Clipping in canvas coordinates; IntersectClipRect narrows what is there.
    void IntersectClipRect(const RECT& r);
    void ResetClip();
    RECT ClipRect() const;

    // Keeps one painter open until the matching Unlock.
    void Lock();
    void Unlock();
    bool Locked() const { return lockCount_ > 0; }

    // The image and the canvas's place on it; nullptr when there is nothing to draw on.
    // Derived canvases answer their surface (a bitmap's image, a window's surface).
    virtual QImage* Image() const { return image_; }
    virtual POINT Origin() const { return origin_; }
    // The part of the image the canvas may touch, in image coordinates.
    virtual RECT Bounds() const;

    // A canvas over an image of the caller's.
    void SetImage(QImage* image, POINT origin = POINT{}, RECT bounds = RECT{});

    TNotifyEvent OnChange;

protected:
    // After each drawing call (and at the end of a locked run).
    virtual void Changed();
    // Ends an open painter (before the image is resized or read elsewhere).
    void EndPainter();

private:
    friend class CanvasOp;
    QPainter* Painter();
    void FinishOp();
    void FillTextBackground(QPainter* p, const RECT& r);

    std::unique_ptr<TFont> font_;
    std::unique_ptr<TPen> pen_;
    std::unique_ptr<TBrush> brush_;
    POINT penPos_;
    TCopyMode copyMode_ = TCopyMode::cmSrcCopy;
    bool hasClip_ = false;
    RECT clip_;
    QImage* image_ = nullptr;
    POINT origin_;
    RECT bounds_;
    std::unique_ptr<QPainter> painter_;
    QImage* painterImage_ = nullptr;
    int32_t lockCount_ = 0;
    bool dirty_ = false;
};

// A picture kind: bitmap or PNG. Draw puts it onto a canvas inside r.
class TGraphic : public TPersistent {
public:
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual bool Empty() const = 0;
    virtual void SetSize(int32_t width, int32_t height) = 0;
    bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool value);
    // Loads a file; rtl::Exception with the reason when it cannot be read.
    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual void SaveToFile(const std::string& fileName) const = 0;
    // The picture as a 32-bit image with alpha (empty when the graphic is empty).
    virtual QImage ToImage() const = 0;
    // Draws the picture scaled into r of the canvas's image (in image coordinates).
    virtual void Draw(QPainter& painter, const RECT& r) const = 0;

    TNotifyEvent OnChange;

protected:
    virtual void Changed();

private:
    bool transparent_ = false;
};

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum class TTransparentMode { tmAuto, tmFixed };

class TBitmapCanvas;

class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    void Assign(TPersistent* source) override;

    int32_t Width() const override;
    int32_t Height() const override;
    bool Empty() const override;
    void SetWidth(int32_t width) { SetSize(width, Height()); }
    void SetHeight(int32_t height) { SetSize(Width(), height); }
    void SetSize(int32_t width, int32_t height) override;
    TPixelFormat PixelFormat() const { return pixelFormat_; }
    // pf24bit rows are blue, green, red bytes; pf32bit rows blue, green, red, alpha; the
    // others are kept as 32 bits per pixel without alpha.
    void SetPixelFormat(TPixelFormat format);
    TCanvas* Canvas();
    // The bytes of row y (top row 0), laid out as the pixel format says.
    uint8_t* ScanLine(int32_t y);
    // The colour that Draw leaves out of a transparent bitmap: the bottom-left pixel
    // with tmAuto.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color);
    TTransparentMode TransparentMode() const { return transparentMode_; }
    void SetTransparentMode(TTransparentMode mode) { transparentMode_ = mode; }

    void LoadFromFile(const std::string& fileName) override;
    void SaveToFile(const std::string& fileName) const override;
    QImage ToImage() const override;
    void Draw(QPainter& painter, const RECT& r) const override;

    // The pixels themselves (for the canvas and for tests).
    QImage& Image();
    const QImage& Image() const;
    void SetImage(const QImage& image);

private:
    friend class TBitmapCanvas;
    std::unique_ptr<QImage> image_;
    std::unique_ptr<TBitmapCanvas> canvas_;
    TPixelFormat pixelFormat_ = TPixelFormat::pfDevice;
    TColor transparentColor_ = clDefault;
    TTransparentMode transparentMode_ = TTransparentMode::tmAuto;
};

// The PNG image of the component package: colour with an optional alpha channel.
class TPngImage : public TGraphic {
public:
    TPngImage();
    ~TPngImage() override;
    void Assign(TPersistent* source) override;

    int32_t Width() const override;
    int32_t Height() const override;
    bool Empty() const override;
    void SetSize(int32_t width, int32_t height) override;
    // PNG colour types: 0 grey, 2 colour, 3 palette, 4 grey with alpha, 6 colour with alpha.
    int32_t ColorType() const { return colorType_; }
    int32_t BitDepth() const { return bitDepth_; }
    // An empty image of the given kind and size (transparent black for the alpha types).
    void CreateBlank(int32_t colorType, int32_t bitDepth, int32_t width, int32_t height);
    // Adds an opaque alpha channel to an image without one.
    void CreateAlpha();
    bool HasAlpha() const;
    uint8_t Alpha(int32_t x, int32_t y) const;
    void SetAlpha(int32_t x, int32_t y, uint8_t alpha);

    void LoadFromFile(const std::string& fileName) override;
    void SaveToFile(const std::string& fileName) const override;
    QImage ToImage() const override;
    void Draw(QPainter& painter, const RECT& r) const override;

    QImage& Image();
    const QImage& Image() const;
    void SetImage(const QImage& image, int32_t colorType = 6);

private:
    std::unique_ptr<QImage> image_;
    int32_t colorType_ = 6;
    int32_t bitDepth_ = 8;
};
using TPNGObject = TPngImage;

// Holds one graphic of any kind; loading picks the kind by the file extension.
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;
    void Assign(TPersistent* source) override;

    TGraphic* Graphic() const { return graphic_.get(); }
    // Takes a copy of the graphic (nullptr empties the picture).
    void SetGraphic(TGraphic* graphic);
    // The graphic as a bitmap: a bitmap picture answers its own, an empty one gets a new one.
    TBitmap* Bitmap();
    int32_t Width() const;
    int32_t Height() const;
    bool HasGraphic() const { return graphic_ && !graphic_->Empty(); }
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    TNotifyEvent OnChange;

private:
    void Changed();
    void Hook();

    std::unique_ptr<TGraphic> graphic_;
};

} // namespace vcl
