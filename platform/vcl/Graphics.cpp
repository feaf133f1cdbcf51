/*
 * Keeps drawing attributes, images and pictures in memory and paints them with Qt. Fonts, pens and
 * brushes are plain attribute holders that are turned into Qt objects at the moment of drawing. A
 * drawing method of the canvas opens a painter on the current image through a CanvasOp, whose end
 * closes the painter and reports the change, unless a lock keeps the painter open and saves up one
 * report. A change of a bitmap's canvas travels to the bitmap and from there to the picture that
 * owns it. Since an open painter refers to the image, it has to be ended before the image is
 * replaced or its bytes are handed out.
 */
#include "vcl/Graphics.h"

#include <QBrush>
#include <QColor>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>

#include <algorithm>
#include <cstdlib>

#include "rtl/WideString.h"

namespace vcl {

namespace {

// The Windows system colours of the default scheme, $BBGGRR.
constexpr TColor kSysColors[31] = {
    0xC8C8C8, // 0 scroll bar
    0x000000, // 1 background
    0xD1B499, // 2 active caption
    0xDBCDBF, // 3 inactive caption
    0xF0F0F0, // 4 menu
    0xFFFFFF, // 5 window
    0x646464, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0x000000, // 9 caption text
    0xB4B4B4, // 10 active border
    0xFCF7F4, // 11 inactive border
    0xABABAB, // 12 app workspace
    0xFF9933, // 13 highlight
    0xFFFFFF, // 14 highlight text
    0xF0F0F0, // 15 button face
    0xA0A0A0, // 16 button shadow
    0x6D6D6D, // 17 grey text
    0x000000, // 18 button text
    0x544E43, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x696969, // 21 3D dark shadow
    0xE3E3E3, // 22 3D light
    0x000000, // 23 info text
    0xE1FFFF, // 24 info background
    0x000000, // 25
    0xCC6600, // 26 hot light
    0xEAD1B9, // 27 gradient active caption
    0xF2E4D7, // 28 gradient inactive caption
    0xFF9933, // 29 menu highlight
    0xF0F0F0, // 30 menu bar
};

// The length is passed along, so the view needs no terminating zero and may be a part of a longer
// string.
QString Q(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Rounds half away from zero, as the system's MulDiv does.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    // A zero divisor answers -1 instead of dividing.
    if (c == 0) return -1;
    // The product is formed in 64 bits, so two large 32-bit factors cannot overflow before the
    // division.
    int64_t p = static_cast<int64_t>(a) * b;
    int64_t q = p / c;
    int64_t r = p % c;
    // The division cuts towards zero, so a remainder of half the divisor or more moves the result
    // one step away from zero. MulDiv(8, 96, 72): 768 / 72 is 10, remainder 48; 96 >= 72 makes it
    // 11. With -8 the signs differ and the result is -11.
    if (2 * std::llabs(r) >= std::llabs(c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
    return static_cast<int32_t>(q);
}

// Every face the forms name is drawn with the one CJK font installed, so text metrics
// are the same on every machine that builds the system.
void EnsureFontSubstitutions() {
    // The table is filled once, by the first ToQFont call, before that call builds its QFont.
    static bool done = false;
    if (done) return;
    done = true;
    const QString target = QStringLiteral("WenQuanYi Micro Hei");
    for (const char* name :
         {"微软雅黑", "Microsoft YaHei", "宋体", "SimSun", "新宋体", "NSimSun", "黑体", "SimHei",
          "MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Tahoma", "Arial", "Segoe UI"})
        QFont::insertSubstitution(QString::fromUtf8(name), target);
}

// The right and bottom of a RECT lie outside it, so the size is the plain difference. {0, 0, 10,
// 5} becomes 10 by 5 pixels, the last column being 9.
QRect QR(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Turns the pen's colour, width and style into a Qt pen. The mode is no part of a QPen; callers
// that honour it set it on the painter through ToComposition.
QPen ToQPen(const TPen& pen) {
    if (pen.Style() == TPenStyle::psClear) return QPen(Qt::NoPen);
    QPen p(ToQColor(pen.Color()));
    // Widths of zero and below draw as one pixel.
    p.setWidth(std::max(1, pen.Width()));
    // A cosmetic pen keeps its width in pixels whatever transformation the painter has.
    p.setCosmetic(true);
    switch (pen.Style()) {
    case TPenStyle::psDash:
        p.setStyle(Qt::DashLine);
        break;
    case TPenStyle::psDot:
        p.setStyle(Qt::DotLine);
        break;
    case TPenStyle::psDashDot:
        p.setStyle(Qt::DashDotLine);
        break;
    case TPenStyle::psDashDotDot:
        p.setStyle(Qt::DashDotDotLine);
        break;
    default:
        p.setStyle(Qt::SolidLine);
        break;
    }
    // Flat caps end a line or dash at its end point instead of half a pen width later, and mitred
    // joins keep corners sharp.
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

// The order of the tests sets the precedence: a clear brush paints nothing even with a bitmap, and
// a non-empty bitmap wins over colour and pattern.
QBrush ToQBrush(const TBrush& brush) {
    if (brush.Style() == TBrushStyle::bsClear) return QBrush(Qt::NoBrush);
    if (brush.Bitmap() && !brush.Bitmap()->Empty()) return QBrush(brush.Bitmap()->ToImage());
    QColor c = ToQColor(brush.Color());
    switch (brush.Style()) {
    case TBrushStyle::bsHorizontal:
        return QBrush(c, Qt::HorPattern);
    case TBrushStyle::bsVertical:
        return QBrush(c, Qt::VerPattern);
    case TBrushStyle::bsFDiagonal:
        return QBrush(c, Qt::FDiagPattern);
    case TBrushStyle::bsBDiagonal:
        return QBrush(c, Qt::BDiagPattern);
    case TBrushStyle::bsCross:
        return QBrush(c, Qt::CrossPattern);
    case TBrushStyle::bsDiagCross:
        return QBrush(c, Qt::DiagCrossPattern);
    default:
        return QBrush(c);
    }
}

// The raster operations work on the bits of the pixels, so drawing the same shape twice with pmXor
// brings the old pixels back. Modes without a case here draw as a plain copy.
QPainter::CompositionMode ToComposition(TPenMode mode) {
    switch (mode) {
    case TPenMode::pmNotXor:
        return QPainter::RasterOp_NotSourceXorDestination;
    case TPenMode::pmXor:
        return QPainter::RasterOp_SourceXorDestination;
    case TPenMode::pmNot:
        return QPainter::RasterOp_NotDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// Pens that pass this test are drawn as filled pixels by LineTo and Rectangle, which gives exact
// control over the end points; the others go through ToQPen.
bool SimplePen(const TPen& pen) {
    return pen.Style() == TPenStyle::psSolid && pen.Width() <= 1 && pen.Mode() == TPenMode::pmCopy;
}

// The format decides the byte layout that ScanLine hands out: three bytes in the order blue,
// green, red for pf24bit, four bytes a pixel for the others.
QImage::Format FormatOf(TPixelFormat f) {
    switch (f) {
    case TPixelFormat::pf24bit:
        return QImage::Format_BGR888;
    case TPixelFormat::pf32bit:
        return QImage::Format_ARGB32;
    default:
        return QImage::Format_RGB32;
    }
}

// Removes "&" prefixes ("&&" stays one "&"); answers the index of the marked character.
int StripPrefix(QString& s) {
    QString out;
    int marked = -1;
    for (int i = 0; i < s.size(); ++i) {
        // An "&" at the very end has nothing to mark and stays in the text. "&File && &X" becomes
        // "File & X" with the answer 0, as the first marked character wins.
        if (s[i] == QLatin1Char('&') && i + 1 < s.size()) {
            ++i;
            if (s[i] != QLatin1Char('&') && marked < 0) marked = static_cast<int>(out.size());
        }
        out.append(s[i]);
    }
    s = out;
    return marked;
}

// Splits at CR LF, CR or LF and, with wordBreak, at the given width too. An empty text still gives
// one empty line, so callers count its height.
QStringList WrapLines(const QString& text, const QFontMetrics& fm, int width, bool wordBreak) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!wordBreak) return lines;
    QStringList out;
    for (const QString& line : lines) {
        QString rest = line;
        // The test for more than one character ends the loop when even a single character is wider
        // than the space; it then stands on a line of its own.
        while (fm.horizontalAdvance(rest) > width && rest.size() > 1) {
            int cut = static_cast<int>(rest.size());
            while (cut > 1 && fm.horizontalAdvance(rest.left(cut)) > width)
                --cut;
            // The character after the cut is looked at as well, so a word that fits exactly stays
            // whole: with room for two characters "ab cd" finds the space at 2 and gives "ab" and
            // "cd". Without a space, as in Chinese text, the cut stays between two characters. A
            // space at index 0 does not count, as it would give an empty line.
            int space = static_cast<int>(rest.left(cut + 1).lastIndexOf(QLatin1Char(' ')));
            if (space > 0) cut = space;
            out.append(rest.left(cut));
            rest = rest.mid(cut);
            // Spaces at the break belong to neither line, so the next one starts with its text.
            while (rest.startsWith(QLatin1Char(' ')))
                rest.remove(0, 1);
        }
        out.append(rest);
    }
    return out;
}

} // namespace

// An index outside the table answers 0, which is black.
TColor GetSysColor(int index) {
    return (index >= 0 && index < 31) ? kSysColors[index] : 0;
}

// Resolves the symbolic colours to a plain $BBGGRR value. clNone and clDefault have fixed answers
// and are tested before the system colours, whose low byte is the index into the table.
TColor ColorToRGB(TColor color) {
    if (color == clNone) return clBlack;
    if (color == clDefault) return clWhite;
    if ((color & clSystemColor) == clSystemColor) return GetSysColor(color & 0xFF);
    return color & 0xFFFFFF;
}

QColor ToQColor(TColor color) {
    TColor c = ColorToRGB(color);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The alpha of the colour is dropped, as a TColor made here has no place for it.
TColor FromQColor(const QColor& color) {
    return RGB(color.red(), color.green(), color.blue());
}

void TGraphicsObject::Changed() {
    if (OnChange) OnChange(this);
}

// Fonts.

TFont::TFont() : name_("MS Sans Serif"), height_(-11), color_(clWindowText) {}

// Copies the fields directly rather than through the setters, so listeners hear of one change and
// not of one per field. They are told even when the fonts were equal. A source of another class
// goes to the base class.
void TFont::Assign(TPersistent* source) {
    if (auto* f = dynamic_cast<TFont*>(source)) {
        name_ = f->name_;
        height_ = f->height_;
        color_ = f->color_;
        style_ = f->style_;
        charset_ = f->charset_;
        pitch_ = f->pitch_;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

// An empty name is ignored and the font keeps the face it has.
void TFont::SetName(const std::string& name) {
    if (name.empty() || name == name_) return;
    name_ = name;
    Changed();
}

void TFont::SetHeight(int32_t height) {
    if (height == height_) return;
    height_ = height;
    Changed();
}

// Heights below zero count the characters alone, hence the turned sign. At 96 pixels per inch a
// height of -11 gives 11 * 72 / 96 = 8.25, so 8 points; a positive height answers a negative size.
int32_t TFont::Size() const {
    return -MulDiv(height_, 72, ScreenPixelsPerInch);
}

void TFont::SetSize(int32_t points) {
    SetHeight(-MulDiv(points, ScreenPixelsPerInch, 72));
}

void TFont::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    Changed();
}

void TFont::SetStyle(TFontStyles style) {
    if (style == style_) return;
    style_ = style;
    Changed();
}

void TFont::SetCharset(int32_t charset) {
    if (charset == charset_) return;
    charset_ = charset;
    Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
    if (pitch == pitch_) return;
    pitch_ = pitch;
    Changed();
}

// Builds a new Qt font from the fields on every call, so a change of a field needs no cached font
// thrown away. Both measuring and drawing start here, which keeps their metrics equal.
QFont TFont::ToQFont() const {
    EnsureFontSubstitutions();
    QFont f(Q(name_));
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    if (height_ < 0) {
        f.setPixelSize(std::max(1, -height_));
    } else if (height_ > 0) {
        // A positive height is the cell height (ascent plus descent).
        f.setPixelSize(height_);
        // The font is measured at a trial size and scaled by what came out. A height of 16 whose
        // trial font is 20 pixels high gives 16 * 16 / 20 = 12.8, so a pixel size of 13.
        QFontMetrics fm(f);
        int px = fm.height() > 0 ? MulDiv(height_, height_, fm.height()) : height_;
        f.setPixelSize(std::max(1, px));
    } else {
        // A height of zero asks for a default size, the same 11 pixels that a new font has.
        f.setPixelSize(11);
    }
    f.setBold((style_ & fsBold) != 0);
    f.setItalic((style_ & fsItalic) != 0);
    f.setUnderline((style_ & fsUnderline) != 0);
    f.setStrikeOut((style_ & fsStrikeOut) != 0);
    if (pitch_ == TFontPitch::fpFixed) f.setFixedPitch(true);
    return f;
}

// Pens and brushes.

void TPen::Assign(TPersistent* source) {
    if (auto* p = dynamic_cast<TPen*>(source)) {
        color_ = p->color_;
        width_ = p->width_;
        style_ = p->style_;
        mode_ = p->mode_;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TPen::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    Changed();
}

void TPen::SetWidth(int32_t width) {
    if (width == width_) return;
    width_ = width;
    Changed();
}

void TPen::SetStyle(TPenStyle style) {
    if (style == style_) return;
    style_ = style;
    Changed();
}

void TPen::SetMode(TPenMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    Changed();
}

TBrush::TBrush() = default;
TBrush::~TBrush() = default;

void TBrush::Assign(TPersistent* source) {
    if (auto* b = dynamic_cast<TBrush*>(source)) {
        color_ = b->color_;
        style_ = b->style_;
        // The bitmap is copied, so the two brushes share no pixels. SetBitmap reports a change of
        // its own before the one below, and a source without a bitmap clears this one.
        SetBitmap(b->bitmap_.get());
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TBrush::SetColor(TColor color) {
    // The same colour is no change unless the brush is clear: then the call has to go on, as it
    // makes the brush solid.
    if (color == color_ && style_ != TBrushStyle::bsClear) return;
    color_ = color;
    // A colour makes a clear brush solid again, as the class library's brush does.
    if (style_ == TBrushStyle::bsClear) style_ = TBrushStyle::bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
    if (style == style_) return;
    style_ = style;
    Changed();
}

// The brush takes a copy and the caller keeps its bitmap, so later changes to that bitmap do not
// show in the brush. Null removes the pattern and brings colour and style back into use.
void TBrush::SetBitmap(TBitmap* bitmap) {
    if (!bitmap) {
        bitmap_.reset();
    } else {
        if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
        bitmap_->Assign(bitmap);
    }
    Changed();
}

// The canvas.

// One drawing call: opens the painter (or uses the locked one) and finishes afterwards.
class CanvasOp {
public:
    // The painter is null when the canvas has no image. Drawing methods test the object as a bool
    // before they use it, since the operators below do not check.
    explicit CanvasOp(TCanvas& canvas) : canvas_(canvas), painter_(canvas.Painter()) {}
    ~CanvasOp() {
        // Without a painter nothing was drawn, so no change is reported.
        if (painter_) canvas_.FinishOp();
    }
    // A copy would finish the same drawing call twice.
    CanvasOp(const CanvasOp&) = delete;
    CanvasOp& operator=(const CanvasOp&) = delete;
    explicit operator bool() const { return painter_ != nullptr; }
    QPainter* operator->() const { return painter_; }
    QPainter& operator*() const { return *painter_; }

private:
    TCanvas& canvas_;
    QPainter* painter_;
};

TCanvas::TCanvas()
    : font_(std::make_unique<TFont>()), pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()) {}

// An open painter is ended while its image still exists. A change saved up by a lock is not
// reported any more.
TCanvas::~TCanvas() {
    EndPainter();
}

// Copies the drawing tools alone; image, origin, clip and pen position stay as they are.
void TCanvas::Assign(TPersistent* source) {
    if (auto* c = dynamic_cast<TCanvas*>(source)) {
        font_->Assign(c->font_.get());
        pen_->Assign(c->pen_.get());
        brush_->Assign(c->brush_.get());
        return;
    }
    TPersistent::Assign(source);
}

// The painter is ended first because it still draws on the old image. The pointer is stored as it
// is, so the image has to stay alive while the canvas uses it.
void TCanvas::SetImage(QImage* image, POINT origin, RECT bounds) {
    EndPainter();
    image_ = image;
    origin_ = origin;
    bounds_ = bounds;
}

// In pixels of the image, not in drawing coordinates. Empty bounds stand for the whole image, and
// without an image the result is empty.
RECT TCanvas::Bounds() const {
    QImage* img = Image();
    if (!img) return RECT{};
    if (winapi::IsRectEmpty(bounds_)) return RECT{0, 0, img->width(), img->height()};
    return bounds_;
}

// Answers the painter for the current image, opening one if needed, or null when there is no image
// to draw on.
QPainter* TCanvas::Painter() {
    QImage* img = Image();
    if (!img || img->isNull()) {
        EndPainter();
        return nullptr;
    }
    // A painter kept open by a lock is used again as long as the image object is the same. The
    // comparison sees the address and not the content, so code that replaces the pixels inside the
    // same QImage ends the painter itself.
    if (painter_ && painterImage_ == img) return painter_.get();
    EndPainter();
    painter_ = std::make_unique<QPainter>(img);
    painterImage_ = img;
    // Shapes keep hard pixel edges while text is smoothed.
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
    // The origin is applied before the clip, because Qt reads a clip rectangle in the coordinates
    // in force at that time and ClipRect answers drawing coordinates.
    POINT o = Origin();
    painter_->translate(o.x, o.y);
    RECT clip = ClipRect();
    painter_->setClipRect(QR(clip));
    return painter_.get();
}

// Pen, font and clip set on the painter go with it; the next Painter call starts from the canvas's
// own state. Calling this without an open painter does nothing.
void TCanvas::EndPainter() {
    if (!painter_) return;
    painter_->end();
    painter_.reset();
    painterImage_ = nullptr;
}

// Called by CanvasOp after a drawing call. Under a lock it just notes the change and leaves the
// painter open; otherwise the painter is closed before listeners run, so that they can read the
// finished image.
void TCanvas::FinishOp() {
    dirty_ = true;
    if (lockCount_ > 0) return;
    EndPainter();
    dirty_ = false;
    Changed();
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

// Locks nest: the painter stays open and reports are held back until as many Unlock calls have
// come.
void TCanvas::Lock() {
    ++lockCount_;
}

void TCanvas::Unlock() {
    // An Unlock without a Lock is ignored, so the count cannot go below zero.
    if (lockCount_ == 0) return;
    if (--lockCount_ > 0) return;
    EndPainter();
    // However many calls drew under the lock, listeners hear of one change, and of none if nothing
    // was drawn. The flag is cleared first, so drawing done by a listener counts as a new change.
    if (dirty_) {
        dirty_ = false;
        Changed();
    }
}

// The clip can just shrink here: {0, 0, 100, 100} cut with {50, 50, 200, 200} leaves {50, 50, 100,
// 100}. ResetClip widens it again.
void TCanvas::IntersectClipRect(const RECT& r) {
    RECT current = ClipRect();
    RECT next;
    // Rectangles that do not meet leave a clip of size zero, which stays in force and lets nothing
    // through.
    if (!winapi::IntersectRect(next, current, r)) next = RECT{r.left, r.top, r.left, r.top};
    clip_ = next;
    hasClip_ = true;
    if (painter_) painter_->setClipRect(QR(clip_));
}

// Goes back to the bounds of the canvas, so drawing still cannot leave them.
void TCanvas::ResetClip() {
    hasClip_ = false;
    if (painter_) painter_->setClipRect(QR(ClipRect()));
}

// Works in drawing coordinates: bounds {10, 10, 60, 40} with the origin {10, 10} give {0, 0, 50,
// 30}. The caller's clip is cut with the bounds anew on every call, so it follows a change of
// image or origin.
RECT TCanvas::ClipRect() const {
    RECT b = Bounds();
    POINT o = Origin();
    winapi::OffsetRect(b, -o.x, -o.y);
    if (!hasClip_) return b;
    RECT r;
    if (!winapi::IntersectRect(r, b, clip_)) return RECT{clip_.left, clip_.top, clip_.left, clip_.top};
    return r;
}

void TCanvas::MoveTo(int32_t x, int32_t y) {
    penPos_ = POINT{x, y};
}

void TCanvas::LineTo(int32_t x, int32_t y) {
    // The pen position moves before the tests below, so it is right for the next line even when
    // nothing is drawn.
    POINT from = penPos_;
    penPos_ = POINT{x, y};
    CanvasOp p(*this);
    if (!p || pen_->Style() == TPenStyle::psClear) return;
    if (!SimplePen(*pen_)) {
        p->setPen(ToQPen(*pen_));
        p->setCompositionMode(ToComposition(pen_->Mode()));
        p->drawLine(from.x, from.y, x, y);
        // Under a lock the painter lives on, so the mode is put back for the next call.
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    QColor c = ToQColor(pen_->Color());
    // Every pixel of the line but the last, as the device draws it.
    int dx = std::abs(x - from.x), dy = -std::abs(y - from.y);
    int sx = from.x < x ? 1 : -1, sy = from.y < y ? 1 : -1;
    // Bresenham's method, in whole numbers: err tells which axis is due for a step. From (0, 0) to
    // (3, 1) it starts at 3 - 1 = 2 and paints (0, 0), (1, 0) and (2, 1). A line that ends where
    // it starts paints nothing.
    int err = dx + dy;
    int cx = from.x, cy = from.y;
    while (cx != x || cy != y) {
        p->fillRect(cx, cy, 1, 1, c);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            cx += sx;
        }
        if (e2 <= dx) {
            err += dx;
            cy += sy;
        }
    }
}

void TCanvas::Polyline(const std::vector<POINT>& points) {
    if (points.empty()) return;
    // The lock keeps one painter open for all segments and makes one report of them. The end pixel
    // that a segment leaves out is painted as the first of the next one.
    Lock();
    MoveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        LineTo(points[i].x, points[i].y);
    // The device's polyline leaves out only the very last point.
    Unlock();
}

void TCanvas::Polygon(const std::vector<POINT>& points) {
    // A single point has no outline. Qt closes the shape from the last point back to the first.
    if (points.size() < 2) return;
    CanvasOp p(*this);
    if (!p) return;
    QPolygon poly;
    for (const POINT& pt : points)
        poly << QPoint(pt.x, pt.y);
    p->setPen(ToQPen(*pen_));
    p->setBrush(ToQBrush(*brush_));
    p->drawPolygon(poly);
}

void TCanvas::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Corners given in the wrong order are swapped, so the sizes below are not negative.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    CanvasOp p(*this);
    if (!p) return;
    QBrush brush = ToQBrush(*brush_);
    if (pen_->Style() == TPenStyle::psClear) {
        // Without a pen the rectangle is one pixel smaller both ways.
        if (brush.style() != Qt::NoBrush)
            p->fillRect(QRect(left, top, right - left - 1, bottom - top - 1), brush);
        return;
    }
    // The inside starts one pixel in from the border: for (0, 0, 10, 10) it covers 1 to 8, with
    // the border at 0 and 9. With two pixels or fewer in a direction there is no inside to fill.
    if (brush.style() != Qt::NoBrush && right - left > 2 && bottom - top > 2)
        p->fillRect(QRect(left + 1, top + 1, right - left - 2, bottom - top - 2), brush);
    if (!SimplePen(*pen_)) {
        p->setPen(ToQPen(*pen_));
        p->setBrush(Qt::NoBrush);
        p->setCompositionMode(ToComposition(pen_->Mode()));
        // Qt's outline reaches one pixel past the width of the rectangle, hence the 1 taken off: a
        // width of 9 paints columns 0 to 9.
        p->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    QColor c = ToQColor(pen_->Color());
    int w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0) return;
    // Right and bottom lie outside the rectangle, so the last column and row are one less. Filled
    // strips put the border on exact pixels.
    p->fillRect(QRect(left, top, w, 1), c);
    p->fillRect(QRect(left, bottom - 1, w, 1), c);
    p->fillRect(QRect(left, top, 1, h), c);
    p->fillRect(QRect(right - 1, top, 1, h), c);
}

void TCanvas::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                        int32_t height) {
    CanvasOp p(*this);
    if (!p) return;
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(ToQPen(*pen_));
    p->setBrush(ToQBrush(*brush_));
    // The width and height given are those of the corner's whole ellipse and Qt wants its radii:
    // 12 becomes 6.0. The 1 is taken off for the outline, as in Rectangle.
    p->drawRoundedRect(QRect(left, top, right - left - 1, bottom - top - 1), width / 2.0, height / 2.0);
}

void TCanvas::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    CanvasOp p(*this);
    if (!p) return;
    p->setPen(ToQPen(*pen_));
    p->setBrush(ToQBrush(*brush_));
    p->drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

void TCanvas::FillRect(const RECT& r) {
    CanvasOp p(*this);
    if (!p) return;
    QBrush brush = ToQBrush(*brush_);
    if (brush.style() == Qt::NoBrush || winapi::IsRectEmpty(r)) return;
    p->fillRect(QR(r), brush);
}

// Draws a border one pixel wide in the colour of the brush; neither the pen nor the style of the
// brush plays a part.
void TCanvas::FrameRect(const RECT& r) {
    CanvasOp p(*this);
    if (!p || winapi::IsRectEmpty(r)) return;
    QColor c = ToQColor(brush_->Color());
    int w = r.Width(), h = r.Height();
    p->fillRect(QRect(r.left, r.top, w, 1), c);
    p->fillRect(QRect(r.left, r.bottom - 1, w, 1), c);
    p->fillRect(QRect(r.left, r.top, 1, h), c);
    p->fillRect(QRect(r.right - 1, r.top, 1, h), c);
}

void TCanvas::DrawFocusRect(const RECT& r) {
    CanvasOp p(*this);
    if (!p || winapi::IsRectEmpty(r)) return;
    // White combined by exclusive or inverts the colours below, so a second call with the same
    // rectangle takes the frame away again. For this the dots have to fall on the same pixels both
    // times, which is why they are counted from the rectangle's own corner.
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QColor white(255, 255, 255);
    for (int x = r.left; x < r.right; ++x) {
        if (((x - r.left) & 1) == 0) {
            p->fillRect(x, r.top, 1, 1, white);
            // In a rectangle one pixel high the top and bottom rows are the same; painting both
            // would cancel the dots.
            if (r.bottom - 1 > r.top) p->fillRect(x, r.bottom - 1, 1, 1, white);
        }
    }
    // The corners were done with the rows above. Inverting them again here would wipe them out, so
    // the first and last row are left out.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        if (((y - r.top) & 1) == 0) {
            p->fillRect(r.left, y, 1, 1, white);
            if (r.right - 1 > r.left) p->fillRect(r.right - 1, y, 1, 1, white);
        }
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Answers -1 without an image or for a point outside the clip. The point is in drawing coordinates
// and the origin is added for the read.
TColor TCanvas::Pixel(int32_t x, int32_t y) const {
    QImage* img = Image();
    if (!img) return -1;
    RECT clip = ClipRect();
    if (!winapi::PtInRect(clip, POINT{x, y})) return -1;
    POINT o = Origin();
    return FromQColor(QColor(img->pixel(x + o.x, y + o.y)));
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
    CanvasOp p(*this);
    if (!p) return;
    p->fillRect(x, y, 1, 1, ToQColor(color));
}

// A clear brush leaves what is behind the text. Any other style fills with the plain colour,
// without its pattern.
void TCanvas::FillTextBackground(QPainter* p, const RECT& r) {
    if (brush_->Style() != TBrushStyle::bsClear) p->fillRect(QR(r), ToQColor(brush_->Color()));
}

void TCanvas::TextOut(int32_t x, int32_t y, std::string_view text) {
    TextOutW(x, y, rtl::Utf8ToWide(text));
}

void TCanvas::TextOutW(int32_t x, int32_t y, std::u16string_view text) {
    QString s = Q(text);
    QFont f = font_->ToQFont();
    QFontMetrics fm(f);
    int w = fm.horizontalAdvance(s);
    {
        // The block ends the drawing call, and with it the report to listeners, before the pen
        // position moves.
        CanvasOp p(*this);
        if (p) {
            FillTextBackground(p.operator->(), RECT{x, y, x + w, y + fm.height()});
            p->setFont(f);
            p->setPen(ToQColor(font_->Color()));
            // The y given is the top of the text while Qt places text by its baseline, so the
            // ascent is added.
            p->drawText(x, y + fm.ascent(), s);
        }
    }
    // The pen ends up right of the text, so a following piece can start there. This holds without
    // an image too, since the width comes from the font.
    penPos_ = POINT{x + w, y};
}

void TCanvas::TextRect(const RECT& r, int32_t x, int32_t y, std::string_view text) {
    QString s = Q(text);
    QFont f = font_->ToQFont();
    QFontMetrics fm(f);
    CanvasOp p(*this);
    if (!p) return;
    // The narrower clip and the font are limited to this call; under a lock they would otherwise
    // stay with the painter.
    p->save();
    p->setClipRect(QR(r), Qt::IntersectClip);
    // The background fills the whole rectangle here, not just the extent of the text as in
    // TextOutW.
    FillTextBackground(p.operator->(), r);
    p->setFont(f);
    p->setPen(ToQColor(font_->Color()));
    p->drawText(x, y + fm.ascent(), s);
    p->restore();
}

SIZE TCanvas::TextExtent(std::string_view text) const {
    return TextExtentW(rtl::Utf8ToWide(text));
}

// Needs no image, as the font alone is measured. The height is that of a line of the font and does
// not depend on the text, so an empty text has it too.
SIZE TCanvas::TextExtentW(std::u16string_view text) const {
    QFontMetrics fm(font_->ToQFont());
    return SIZE{fm.horizontalAdvance(Q(text)), fm.height()};
}

int32_t TCanvas::DrawText(std::string_view text, RECT& r, uint32_t format) {
    // The converted string lives until the call returns, so the view of it stays valid.
    return DrawText(std::u16string_view(rtl::Utf8ToWide(text)), r, format);
}

// Lays the text out first and draws it afterwards. The answer is the height of all lines, also
// when there is no image or the text is cut off by the rectangle.
int32_t TCanvas::DrawText(std::u16string_view text, RECT& r, uint32_t format) {
    QString s = Q(text);
    int marked = (format & DT_NOPREFIX) ? -1 : StripPrefix(s);
    QFont f = font_->ToQFont();
    QFontMetrics fm(f);
    const int lh = fm.height();
    QStringList lines;
    if (format & DT_SINGLELINE) {
        QString one = s;
        one.remove(QLatin1Char('\r'));
        one.remove(QLatin1Char('\n'));
        lines << one;
    } else {
        lines = WrapLines(s, fm, r.Width(), (format & DT_WORDBREAK) != 0);
    }
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    const int total = lh * static_cast<int>(lines.size());
    // Measuring changes the right and bottom of the rectangle and draws nothing; left and top
    // stay. With word breaks the old width is the limit for the lines, so it has to be set before
    // the call.
    if (format & DT_CALCRECT) {
        r.right = r.left + widest;
        r.bottom = r.top + total;
        return total;
    }
    int y = r.top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = r.top + (r.Height() - lh) / 2;
        else if (format & DT_BOTTOM)
            y = r.bottom - lh;
    }
    CanvasOp p(*this);
    if (!p) return total;
    p->save();
    if ((format & DT_NOCLIP) == 0) p->setClipRect(QR(r), Qt::IntersectClip);
    p->setFont(f);
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // The shortened line is measured again below, so centring and right alignment fit what is
        // really drawn.
        if ((format & DT_END_ELLIPSIS) && fm.horizontalAdvance(line) > r.Width())
            line = fm.elidedText(line, Qt::ElideRight, r.Width());
        int w = fm.horizontalAdvance(line);
        int x = r.left;
        if (format & DT_CENTER)
            x = r.left + (r.Width() - w) / 2;
        else if (format & DT_RIGHT)
            x = r.right - w;
        FillTextBackground(p.operator->(), RECT{x, y, x + w, y + lh});
        p->setPen(ToQColor(font_->Color()));
        p->drawText(x, y + fm.ascent(), line);
        // The marked index counts from the start of the text, so it can be used on the first line
        // alone. The line may have been shortened, hence the check against its length.
        if (marked >= 0 && i == 0 && marked < line.size()) {
            // The text before the marked character gives the start of the underline and the
            // character itself its width; for "&File" these are 0 and the width of "F".
            int ux = x + fm.horizontalAdvance(line.left(marked));
            int uw = fm.horizontalAdvance(line.mid(marked, 1));
            p->fillRect(ux, y + fm.ascent() + 1, uw, 1, ToQColor(font_->Color()));
        }
        y += lh;
    }
    p->restore();
    return total;
}

// The graphic paints itself at its own size; StretchDraw differs in passing the rectangle to fill.
// An empty graphic opens no painter and reports no change.
void TCanvas::Draw(int32_t x, int32_t y, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    CanvasOp p(*this);
    if (!p) return;
    graphic->Draw(*p, RECT{x, y, x + graphic->Width(), y + graphic->Height()});
}

void TCanvas::StretchDraw(const RECT& r, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    CanvasOp p(*this);
    if (!p) return;
    graphic->Draw(*p, r);
}

void TCanvas::CopyRect(const RECT& dest, TCanvas* source, const RECT& src) {
    if (!source) return;
    QImage* simg = source->Image();
    if (!simg || simg->isNull()) return;
    POINT so = source->Origin();
    // The pixels are taken out before the painter is opened, with the source's origin added
    // because Qt counts from the corner of the image.
    QImage part = simg->copy(QRect(src.left + so.x, src.top + so.y, src.Width(), src.Height()));
    if (source == this) part = part.copy(); // detached before we draw over the source
    CanvasOp p(*this);
    if (!p) return;
    switch (copyMode_) {
    case TCopyMode::cmSrcAnd:
        p->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        break;
    case TCopyMode::cmSrcInvert:
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case TCopyMode::cmSrcPaint:
        p->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        break;
    case TCopyMode::cmBlackness:
        // The two plain fills ignore the source pixels and leave before any mode is set, so there
        // is none to put back.
        p->fillRect(QR(dest), Qt::black);
        return;
    case TCopyMode::cmWhiteness:
        p->fillRect(QR(dest), Qt::white);
        return;
    default:
        // Replaces the pixels with their alpha instead of blending, as a copy does.
        p->setCompositionMode(QPainter::CompositionMode_Source);
        break;
    }
    // The part is scaled when the two rectangles differ in size.
    p->drawImage(QR(dest), part);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Graphics.

void TGraphic::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    Changed();
}

void TGraphic::Changed() {
    if (OnChange) OnChange(this);
}

// Ties a canvas to a bitmap. The image is asked for anew on each use, so the canvas follows the
// bitmap without being told, and a change made by drawing is reported by the canvas first and then
// by the bitmap.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}
    QImage* Image() const override { return bitmap_.image_.get(); }
    // Lets the bitmap end the painter before it replaces its image or gives access to the pixels.
    void Release() { EndPainter(); }

protected:
    void Changed() override {
        TCanvas::Changed();
        bitmap_.Changed();
    }

private:
    TBitmap& bitmap_;
};

TBitmap::TBitmap() : image_(std::make_unique<QImage>()) {}

TBitmap::~TBitmap() {
    // The canvas goes first, as its painter may still be open on the image.
    canvas_.reset();
}

void TBitmap::Assign(TPersistent* source) {
    if (!source) {
        SetImage(QImage());
        return;
    }
    // Bitmaps are tested before graphics in general, because a bitmap is a graphic too and here
    // keeps its pixel format and its transparency settings.
    if (auto* b = dynamic_cast<TBitmap*>(source)) {
        // Ends this bitmap's painter before the pixels change; the source's own painter is ended
        // by its Image call.
        if (canvas_) canvas_->Release();
        *image_ = b->Image().copy();
        pixelFormat_ = b->pixelFormat_;
        transparentColor_ = b->transparentColor_;
        transparentMode_ = b->transparentMode_;
        SetTransparent(b->Transparent());
        Changed();
        return;
    }
    // Another kind of graphic arrives as 32-bit pixels, its transparency already turned into
    // alpha.
    if (auto* g = dynamic_cast<TGraphic*>(source)) {
        if (canvas_) canvas_->Release();
        *image_ = g->ToImage().convertToFormat(QImage::Format_ARGB32);
        pixelFormat_ = TPixelFormat::pf32bit;
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

int32_t TBitmap::Width() const {
    return image_->width();
}

int32_t TBitmap::Height() const {
    return image_->height();
}

bool TBitmap::Empty() const {
    return image_->isNull() || image_->width() == 0 || image_->height() == 0;
}

// Keeps the old pixels at the top left; what is added is white and what lies outside is lost. A
// size of zero in one direction drops the whole image, so both Width and Height answer 0
// afterwards.
void TBitmap::SetSize(int32_t width, int32_t height) {
    width = std::max(0, width);
    height = std::max(0, height);
    // The same size leaves the pixels alone and reports nothing, so this is no way to clear a
    // bitmap.
    if (width == Width() && height == Height()) return;
    if (canvas_) canvas_->Release();
    if (width == 0 || height == 0) {
        *image_ = QImage();
        Changed();
        return;
    }
    QImage next(width, height, FormatOf(pixelFormat_));
    next.fill(QColor(255, 255, 255));
    // The painter lives in this block so that it is ended before the new image is moved away.
    if (!Empty()) {
        QPainter p(&next);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, *image_);
    }
    *image_ = std::move(next);
    Changed();
}

// The format is noted for an empty bitmap as well and used when SetSize makes its image.
void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == pixelFormat_) return;
    if (canvas_) canvas_->Release();
    pixelFormat_ = format;
    if (!image_->isNull()) *image_ = image_->convertToFormat(FormatOf(format));
    Changed();
}

// Made on first use and owned by the bitmap, so the pointer is good for as long as the bitmap
// lives.
TCanvas* TBitmap::Canvas() {
    if (!canvas_) canvas_ = std::make_unique<TBitmapCanvas>(*this);
    return canvas_.get();
}

// Gives direct write access to one row, in the layout of FormatOf. Writing through the pointer
// reports no change, and the pointer is good until the image is replaced. An empty bitmap has no
// valid row and throws for any index.
uint8_t* TBitmap::ScanLine(int32_t y) {
    if (canvas_) canvas_->Release();
    if (y < 0 || y >= Height()) throw rtl::ERangeError("Scan line index out of range");
    return image_->scanLine(y);
}

// Unless a colour was fixed, the bottom left pixel decides, so drawing over that corner changes
// what counts as transparent.
TColor TBitmap::TransparentColor() const {
    if (transparentMode_ == TTransparentMode::tmFixed && transparentColor_ != clDefault)
        return transparentColor_;
    if (Empty()) return clDefault;
    return FromQColor(QColor(image_->pixel(0, image_->height() - 1)));
}

void TBitmap::SetTransparentColor(TColor color) {
    transparentColor_ = color;
    // Setting clDefault goes back to the corner pixel; any other colour is fixed.
    transparentMode_ = color == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
    Changed();
}

void TBitmap::LoadFromFile(const std::string& fileName) {
    QImage loaded;
    // The file is read into a local image, so a failure throws with the bitmap unchanged.
    if (!loaded.load(QString::fromUtf8(fileName.c_str())))
        throw rtl::Exception("Cannot read the image file \"" + fileName + "\"");
    if (canvas_) canvas_->Release();
    pixelFormat_ = loaded.hasAlphaChannel() ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
    *image_ = loaded.convertToFormat(FormatOf(pixelFormat_));
    Changed();
}

void TBitmap::SaveToFile(const std::string& fileName) const {
    // Without a named format Qt picks one by the file name's extension.
    if (!image_->save(QString::fromUtf8(fileName.c_str())))
        throw rtl::Exception("Cannot write the image file \"" + fileName + "\"");
}

QImage TBitmap::ToImage() const {
    if (Empty()) return QImage();
    if (!Transparent()) return image_->convertToFormat(QImage::Format_ARGB32);
    QImage img = image_->convertToFormat(QImage::Format_ARGB32);
    // The comparison leaves the alpha out. With white as the key 0xFFFFFFFF matches and becomes 0,
    // fully transparent; the bitmap itself is not changed, as this is a converted copy.
    QRgb key = ToQColor(TransparentColor()).rgb() & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
    }
    return img;
}

void TBitmap::Draw(QPainter& painter, const RECT& r) const {
    if (Empty()) return;
    // The keyed pixels have an alpha of 0, so this path relies on the painter blending.
    if (Transparent()) {
        painter.drawImage(QR(r), ToImage());
        return;
    }
    // A plain copy, as a block transfer of the device copies every byte.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QR(r), *image_);
    painter.restore();
}

// The reference can be written through, so an open painter is ended first. Changes made that way
// are not reported.
QImage& TBitmap::Image() {
    if (canvas_) canvas_->Release();
    return *image_;
}

const QImage& TBitmap::Image() const {
    return *image_;
}

void TBitmap::SetImage(const QImage& image) {
    // Whatever format the image comes in, it is converted to the bitmap's own, so the layout that
    // ScanLine promises still holds.
    if (canvas_) canvas_->Release();
    *image_ = image.isNull() ? QImage() : image.convertToFormat(FormatOf(pixelFormat_));
    Changed();
}

// PNG images.

TPngImage::TPngImage() : image_(std::make_unique<QImage>()) {}
TPngImage::~TPngImage() = default;

void TPngImage::Assign(TPersistent* source) {
    if (!source) {
        *image_ = QImage();
        Changed();
        return;
    }
    if (auto* png = dynamic_cast<TPngImage*>(source)) {
        *image_ = png->image_->copy();
        colorType_ = png->colorType_;
        bitDepth_ = png->bitDepth_;
        Changed();
        return;
    }
    // Any other graphic becomes an image with alpha, so its transparent parts survive.
    if (auto* g = dynamic_cast<TGraphic*>(source)) {
        *image_ = g->ToImage();
        colorType_ = 6;
        bitDepth_ = 8;
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

int32_t TPngImage::Width() const {
    return image_->width();
}

int32_t TPngImage::Height() const {
    return image_->height();
}

bool TPngImage::Empty() const {
    return image_->isNull() || image_->width() == 0 || image_->height() == 0;
}

// Unlike the size of a bitmap, a new size here starts a blank image: the old pixels are lost even
// when the size is the same.
void TPngImage::SetSize(int32_t width, int32_t height) {
    CreateBlank(colorType_, bitDepth_, width, height);
}

// Colour types 4 and 6 carry alpha and start fully transparent; the others start black. The bit
// depth is just noted, as both image formats hold 8 bits a channel.
void TPngImage::CreateBlank(int32_t colorType, int32_t bitDepth, int32_t width, int32_t height) {
    colorType_ = colorType;
    bitDepth_ = bitDepth;
    if (width <= 0 || height <= 0) {
        *image_ = QImage();
    } else {
        bool alpha = colorType == 4 || colorType == 6;
        *image_ = QImage(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image_->fill(alpha ? QColor(0, 0, 0, 0) : QColor(0, 0, 0));
    }
    Changed();
}

void TPngImage::CreateAlpha() {
    if (Empty() || HasAlpha()) return;
    *image_ = image_->convertToFormat(QImage::Format_ARGB32);
    // Each type without alpha turns into its partner with alpha, 0 into 4 and 2 into 6. Pixels
    // that had no alpha before come out opaque.
    if (colorType_ == 0) colorType_ = 4;
    if (colorType_ == 2) colorType_ = 6;
    Changed();
}

bool TPngImage::HasAlpha() const {
    return image_->format() == QImage::Format_ARGB32 || colorType_ == 4 || colorType_ == 6;
}

uint8_t TPngImage::Alpha(int32_t x, int32_t y) const {
    if (!image_->valid(x, y)) return 0;
    return static_cast<uint8_t>(qAlpha(image_->pixel(x, y)));
}

// Sets the alpha and keeps the colour, even at alpha 0, as the format does not multiply it in.
// Points outside the image are ignored. No change is reported, so a loop over many pixels causes
// no repaints.
void TPngImage::SetAlpha(int32_t x, int32_t y, uint8_t alpha) {
    if (!image_->valid(x, y)) return;
    if (image_->format() != QImage::Format_ARGB32) *image_ = image_->convertToFormat(QImage::Format_ARGB32);
    QRgb p = image_->pixel(x, y);
    image_->setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), alpha));
}

void TPngImage::LoadFromFile(const std::string& fileName) {
    QImage loaded;
    // The format is named, so the content has to be PNG whatever the file is called. On failure
    // the old image stays.
    if (!loaded.load(QString::fromUtf8(fileName.c_str()), "PNG"))
        throw rtl::Exception("Cannot read the PNG file \"" + fileName + "\"");
    // The colour type is worked out from the format Qt chose while loading: palette images give 3,
    // grey ones 0, and the rest 6 or 2 by their alpha.
    switch (loaded.format()) {
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        colorType_ = 3;
        break;
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        colorType_ = 0;
        break;
    default:
        colorType_ = loaded.hasAlphaChannel() ? 6 : 2;
        break;
    }
    // A palette image keeps its indexed pixels, while the others, grey included, are converted to
    // 32 bits.
    bitDepth_ = 8;
    *image_ = colorType_ == 3
                  ? loaded
                  : loaded.convertToFormat(colorType_ == 6 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    Changed();
}

void TPngImage::SaveToFile(const std::string& fileName) const {
    if (!image_->save(QString::fromUtf8(fileName.c_str()), "PNG"))
        throw rtl::Exception("Cannot write the PNG file \"" + fileName + "\"");
}

QImage TPngImage::ToImage() const {
    if (Empty()) return QImage();
    return image_->convertToFormat(QImage::Format_ARGB32);
}

void TPngImage::Draw(QPainter& painter, const RECT& r) const {
    if (Empty()) return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Smoothing is asked for when the size differs; at its own size the pixels are drawn as they
    // are.
    if (r.Width() != Width() || r.Height() != Height())
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QR(r), ToImage());
    painter.restore();
}

QImage& TPngImage::Image() {
    return *image_;
}

const QImage& TPngImage::Image() const {
    return *image_;
}

// The pixels are stored with alpha whatever colour type is given, so HasAlpha answers true for an
// image that is not null.
void TPngImage::SetImage(const QImage& image, int32_t colorType) {
    colorType_ = colorType;
    *image_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    Changed();
}

// Pictures.

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Assign(TPersistent* source) {
    if (!source) {
        SetGraphic(nullptr);
        return;
    }
    if (auto* pic = dynamic_cast<TPicture*>(source)) {
        SetGraphic(pic->Graphic());
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(source)) {
        SetGraphic(g);
        return;
    }
    TPersistent::Assign(source);
}

// Passes changes of the graphic on as changes of the picture. It has to run after every
// replacement of the graphic and takes the place of a handler set on it before.
void TPicture::Hook() {
    if (graphic_) graphic_->OnChange = [this](TObject*) { Changed(); };
}

// The picture keeps a copy and the caller keeps its graphic. A PNG stays a PNG and any other kind
// becomes a bitmap. Passing the picture's own graphic copies nothing and just reports a change.
void TPicture::SetGraphic(TGraphic* graphic) {
    if (!graphic) {
        graphic_.reset();
    } else if (graphic != graphic_.get()) {
        std::unique_ptr<TGraphic> copy;
        if (dynamic_cast<TPngImage*>(graphic))
            copy = std::make_unique<TPngImage>();
        else
            copy = std::make_unique<TBitmap>();
        copy->Assign(graphic);
        // Set here because copying between different kinds of graphic does not carry the flag
        // over.
        copy->SetTransparent(graphic->Transparent());
        graphic_ = std::move(copy);
        // Hooked after the copy is filled, so filling it is not reported and listeners hear of the
        // one change below.
        Hook();
    }
    Changed();
}

// Asking for the bitmap of a picture that holds something else, or nothing, replaces the content
// with a new empty bitmap. The picture owns the result, which is gone once another graphic is set.
TBitmap* TPicture::Bitmap() {
    if (auto* b = dynamic_cast<TBitmap*>(graphic_.get())) return b;
    graphic_ = std::make_unique<TBitmap>();
    Hook();
    Changed();
    return static_cast<TBitmap*>(graphic_.get());
}

int32_t TPicture::Width() const {
    return graphic_ ? graphic_->Width() : 0;
}

int32_t TPicture::Height() const {
    return graphic_ ? graphic_->Height() : 0;
}

void TPicture::LoadFromFile(const std::string& fileName) {
    // Lower case makes "LOGO.PNG" and "logo.png" the same. The extension alone picks the class.
    QString ext = QFileInfo(QString::fromUtf8(fileName.c_str())).suffix().toLower();
    std::unique_ptr<TGraphic> g;
    if (ext == QLatin1String("png"))
        g = std::make_unique<TPngImage>();
    else if (ext == QLatin1String("bmp"))
        g = std::make_unique<TBitmap>();
    else
        throw rtl::Exception("Unknown picture file extension (." + ext.toStdString() + ")");
    // Loading comes before the swap, so a file that cannot be read throws and leaves the old
    // graphic in place.
    g->LoadFromFile(fileName);
    graphic_ = std::move(g);
    Hook();
    Changed();
}

void TPicture::SaveToFile(const std::string& fileName) const {
    // A picture without a graphic writes no file and raises no error.
    if (graphic_) graphic_->SaveToFile(fileName);
}

void TPicture::Changed() {
    if (OnChange) OnChange(this);
}

} // namespace vcl
