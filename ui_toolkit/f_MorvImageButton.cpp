/*
 * Draws buttons from PNG images on the parent's surface and swaps the image as the mouse and the
 * enabled state change. The mouse and enable handlers set current_ and ask for a repaint; Paint
 * then gets the picture from ShownImage, composes it with arrow and icon in an off-screen bitmap
 * over a copy of the background, and puts the result on the canvas in one step. A change inside a
 * PNG comes back through OnChange to PictureChanged, which may resize the button. The extended
 * button writes its caption on top afterwards and, when it goes down, releases the others of its
 * group under the same parent.
 */
#include "f_MorvImageButton.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <exception>

#include "rtl/SysUtils.h"
#include "rtl/WideString.h"
#include "vcl/Menus.h"
#include "winapi/DebugOutput.h"

using namespace vcl;

namespace {

// Null, an empty PNG and one of width 0 all count as no image, so the result of ImageOf can be
// passed in unchecked.
bool HoldsImage(const TPNGObject* png) {
    return png && !png->Empty() && png->Width() > 0;
}

// Copies src (left, top, right, bottom; right and bottom exclusive) of one PNG scaled into
// dest of another, alpha included.
void DrawToPng(const TPNGObject& source, const RECT& src, TPNGObject& target, const RECT& dest) {
    if (winapi::IsRectEmpty(src) || winapi::IsRectEmpty(dest)) return;
    QImage from = source.ToImage();
    QPainter p(&target.Image());
    // Source mode replaces the target's colour and alpha instead of blending with them, so
    // half-transparent pixels arrive unchanged.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Smoothing is on just when a size differs; fixed borders drawn at their own size are copied
    // pixel for pixel.
    p.setRenderHint(QPainter::SmoothPixmapTransform,
                    src.Width() != dest.Width() || src.Height() != dest.Height());
    p.drawImage(QRect(dest.left, dest.top, dest.Width(), dest.Height()), from,
                QRect(src.left, src.top, src.Width(), src.Height()));
}

// In the PNG format colour type 6 with 8 bits per sample is RGBA, so the slices keep their
// transparency.
std::unique_ptr<TPNGObject> NewAlphaPng(int32_t width, int32_t height) {
    auto png = std::make_unique<TPNGObject>();
    png->CreateBlank(6, 8, width, height);
    png->CreateAlpha();
    return png;
}

// The image stretched to the size of r with fh rows at top and bottom and fw columns at
// left and right unscaled; nullptr when neither fixed size applies.
std::unique_ptr<TPNGObject> SliceStretched(const TPNGObject& image, int32_t fh, int32_t fw, const RECT& r) {
    std::unique_ptr<TPNGObject> result;
    const TPNGObject* current = &image;
    // Rows first. With an image 20 high, fh 4 and a target 50 high, rows 0 to 3 stay at the top,
    // rows 4 to 15 stretch over 4 to 45, and rows 16 to 19 land on 46 to 49. A target of 8 rows or
    // fewer leaves no room for a middle, and the step is skipped.
    if (fh > 0 && 2 * fh < r.Height()) {
        int32_t w = current->Width(), h = current->Height(), nh = r.Height();
        auto next = NewAlphaPng(w, nh);
        DrawToPng(*current, RECT{0, 0, w, fh}, *next, RECT{0, 0, w, fh});
        DrawToPng(*current, RECT{0, fh, w, h - fh}, *next, RECT{0, fh, w, nh - fh});
        DrawToPng(*current, RECT{0, h - fh, w, h}, *next, RECT{0, nh - fh, w, nh});
        result = std::move(next);
        current = result.get();
    }
    // This pass reads the result of the first if there is one, so the corners stay unscaled both
    // ways. When just one pass runs, the other direction keeps the image's own size and the
    // caller's StretchDraw scales it.
    if (fw > 0 && 2 * fw < r.Width()) {
        int32_t w = current->Width(), h = current->Height(), nw = r.Width();
        auto next = NewAlphaPng(nw, h);
        DrawToPng(*current, RECT{0, 0, fw, h}, *next, RECT{0, 0, fw, h});
        DrawToPng(*current, RECT{fw, 0, w - fw, h}, *next, RECT{fw, 0, nw - fw, h});
        DrawToPng(*current, RECT{w - fw, 0, w, h}, *next, RECT{nw - fw, 0, nw, h});
        // The assignment frees the image of the first pass, to which current may still point, so
        // it must follow the last read through current.
        result = std::move(next);
    }
    return result;
}

void DrawDashedFrame(TCanvas* canvas, int32_t width, int32_t height) {
    canvas->Pen()->SetColor(clBlack);
    canvas->Pen()->SetStyle(TPenStyle::psDash);
    // A clear brush leaves the inside of the frame untouched. Both styles return to solid for
    // later drawing on this canvas; the pen colour stays black.
    canvas->Brush()->SetStyle(TBrushStyle::bsClear);
    canvas->Rectangle(0, 0, width, height);
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas->Pen()->SetStyle(TPenStyle::psSolid);
}

} // namespace

TPNGImageButton::TPNGImageButton(TComponent* owner)
    : TGraphicControl(owner), pngOver_(std::make_unique<TPNGObject>()),
      pngDown_(std::make_unique<TPNGObject>()), pngUp_(std::make_unique<TPNGObject>()),
      pngDisabled_(std::make_unique<TPNGObject>()), pngImg_(std::make_unique<TPNGObject>()),
      icon_(std::make_unique<TPicture>()), popupArrow_(std::make_unique<TPicture>()) {
    // Without csOpaque the parent paints the area behind the button, which Paint needs as its
    // background. csCaptureMouse brings the release of a press here even when the mouse has left
    // the button.
    SetControlStyle((ControlStyle() & ~csOpaque) | csCaptureMouse | csReplicatable);
    SetBounds(Left(), Top(), 50, 50);
    Canvas()->Brush()->SetColor(clBtnFace);
    SetShowHint(false);
    // Each handler captures its own png, which is how PictureChanged knows which of the five
    // images changed.
    for (TPNGObject* png : {pngOver_.get(), pngDown_.get(), pngUp_.get(), pngDisabled_.get(), pngImg_.get()})
        png->OnChange = [this, png](TObject*) { PictureChanged(png); };
    icon_->OnChange = [this](TObject*) { Invalidate(); };
    popupArrow_->OnChange = [this](TObject*) { Invalidate(); };
}

// An exception is logged and stopped here, since one that left a destructor would end the program.
TPNGImageButton::~TPNGImageButton() {
    try {
        for (auto* png : {&pngOver_, &pngDown_, &pngUp_, &pngDisabled_, &pngImg_})
            png->reset();
        icon_.reset();
        popupArrow_.reset();
    } catch (const std::exception& e) {
        std::string text = "[TPNGImageButton.Destroy]" + rtl::ExceptionMessage(e);
        winapi::OutputDebugStringW(rtl::Utf8ToWide(text).c_str());
    }
}

void TPNGImageButton::SetAndRepaint(int32_t& field, int32_t value) {
    if (field == value) return;
    field = value;
    Invalidate();
}

void TPNGImageButton::SetAndRepaint(bool& field, bool value) {
    if (field == value) return;
    field = value;
    Invalidate();
}

// Switching this on does not resize the button at once; the size is taken when an image next
// changes.
void TPNGImageButton::SetAutoSize(bool value) {
    SetAndRepaint(autoSize_, value);
}

void TPNGImageButton::SetPngOver(TPNGObject* png) {
    pngOver_->Assign(png);
    Invalidate();
}

void TPNGImageButton::SetPngDown(TPNGObject* png) {
    pngDown_->Assign(png);
    Invalidate();
}

void TPNGImageButton::SetPngUp(TPNGObject* png) {
    pngUp_->Assign(png);
    Invalidate();
}

void TPNGImageButton::SetPngDisabled(TPNGObject* png) {
    pngDisabled_->Assign(png);
    Invalidate();
}

// With autoSize_ on, the button takes exactly the size of this image, shrinking if need be; the
// setters of the other four leave sizing to PictureChanged.
void TPNGImageButton::SetPngImg(TPNGObject* png) {
    pngImg_->Assign(png);
    Invalidate();
    if (autoSize_) SetBounds(Left(), Top(), pngImg_->Width(), pngImg_->Height());
}

void TPNGImageButton::SetIconOffsetX(int32_t value) {
    SetAndRepaint(iconOffsetX_, value);
}

void TPNGImageButton::SetIconOffsetY(int32_t value) {
    SetAndRepaint(iconOffsetY_, value);
}

void TPNGImageButton::SetPopupArrowOffsetX(int32_t value) {
    SetAndRepaint(popupArrowOffsetX_, value);
}

void TPNGImageButton::SetPopupArrowOffsetY(int32_t value) {
    SetAndRepaint(popupArrowOffsetY_, value);
}

// A negative value becomes 0, which turns off the row slicing in SliceStretched.
void TPNGImageButton::SetFixedHeight(int32_t value) {
    SetAndRepaint(fixedHeight_, std::max(value, 0));
}

void TPNGImageButton::SetFixedWidth(int32_t value) {
    SetAndRepaint(fixedWidth_, std::max(value, 0));
}

// The free notification makes the control announce its destruction to Notification, which clears
// the pointer; without it focusControl_ would dangle. The old control is unregistered while the
// pointer to it is still at hand.
void TPNGImageButton::SetFocusControl(TControl* control) {
    if (control == focusControl_) return;
    if (focusControl_) focusControl_->RemoveFreeNotification(this);
    focusControl_ = control;
    if (control) control->FreeNotification(this);
}

void TPNGImageButton::SetStretch(bool value) {
    SetAndRepaint(stretch_, value);
}

void TPNGImageButton::SetTile(bool value) {
    SetAndRepaint(tile_, value);
}

// Paint draws the popup arrow just when a menu is set, hence the repaint.
void TPNGImageButton::SetPopupMenu(TPopupMenu* menu) {
    TGraphicControl::SetPopupMenu(menu);
    Invalidate();
}

// Double buffering the parent lets its background and the button reach the screen together,
// without flicker. A former parent keeps the setting.
void TPNGImageButton::SetParent(TWinControl* parent) {
    TGraphicControl::SetParent(parent);
    if (parent) parent->SetDoubleBuffered(true);
}

void TPNGImageButton::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == focusControl_) focusControl_ = nullptr;
}

void TPNGImageButton::Click() {
    TGraphicControl::Click();
    if (Enabled() && OnClick) OnClick(this);
}

void TPNGImageButton::DblClick() {
    TGraphicControl::DblClick();
    if (Enabled() && OnDblClick) OnDblClick(this);
}

TPNGObject* TPNGImageButton::ImageOf(TPngButtonImage which) const {
    switch (which) {
    case TPngButtonImage::Img:
        return pngImg_.get();
    case TPngButtonImage::Over:
        return pngOver_.get();
    case TPngButtonImage::Down:
        return pngDown_.get();
    case TPngButtonImage::Up:
        return pngUp_.get();
    case TPngButtonImage::Disabled:
        return pngDisabled_.get();
    default:
        return nullptr;
    }
}

// False also means that the image was current already, in which case MouseUp goes on to its next
// candidate.
bool TPNGImageButton::ShowImage(TPngButtonImage which) {
    if (!HoldsImage(ImageOf(which)) || current_ == which) return false;
    current_ = which;
    Invalidate();
    return true;
}

// A missing Over image leaves the picture as it is, but OnMouseEnter still fires. A disabled
// button does neither.
void TPNGImageButton::CMMouseEnter(TMessage& m) {
    TGraphicControl::CMMouseEnter(m);
    if (!Enabled()) return;
    if (HoldsImage(pngOver_.get())) {
        current_ = TPngButtonImage::Over;
        Invalidate();
    }
    if (OnMouseEnter) OnMouseEnter(this);
}

void TPNGImageButton::CMMouseLeave(TMessage& m) {
    TGraphicControl::CMMouseLeave(m);
    if (!Enabled()) return;
    ShowImage(TPngButtonImage::Img);
    if (OnMouseLeave) OnMouseLeave(this);
}

void TPNGImageButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (!Enabled() || button != TMouseButton::mbLeft) return;
    ShowImage(TPngButtonImage::Down);
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

// After a press that showed the Down image, the first of Up, Over and Img that holds a picture
// takes its place. The new image is set before the handler runs, so OnMouseUp already sees it in
// CurrentImage.
void TPNGImageButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!Enabled() || button != TMouseButton::mbLeft) return;
    for (TPngButtonImage which : {TPngButtonImage::Up, TPngButtonImage::Over, TPngButtonImage::Img})
        if (ShowImage(which)) break;
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TPNGImageButton::CMEnabledChanged(TMessage& m) {
    TGraphicControl::CMEnabledChanged(m);
    if (Enabled()) {
        if (HoldsImage(pngImg_.get())) current_ = TPngButtonImage::Img;
    } else {
        // An image already in the disabled slot, whether set by a user or made here earlier, is
        // kept.
        if (pngDisabled_->Empty() || pngDisabled_->Width() < 1) MakeDisabledImage();
        current_ = TPngButtonImage::Disabled;
    }
    Repaint();
}

// Fades a copy of the base image by cutting each alpha value to a third: 255 becomes 85, 100
// becomes 33, and 0 stays transparent.
void TPNGImageButton::MakeDisabledImage() {
    TPNGObject faded;
    faded.Assign(pngImg_.get());
    // Read before CreateAlpha, so that the test below sees the colour type of the source image.
    int32_t colorType = faded.ColorType();
    faded.CreateAlpha();
    // A palette image keeps its alpha: its look does not change when disabled.
    if (colorType != 3)
        for (int32_t y = 0; y < faded.Height(); ++y)
            for (int32_t x = 0; x < faded.Width(); ++x)
                faded.SetAlpha(x, y, static_cast<uint8_t>(faded.Alpha(x, y) / 3));
    pngDisabled_->Assign(&faded);
}

// When the image on show is emptied, current_ drops to None and ShownImage falls back to Img at
// the next paint. Otherwise autoSize_ applies: on a 50 by 50 button, an Over image of 60 by 40
// gives 60 by 50, since other states can just enlarge it, while a base image of that size gives 60
// by 40.
void TPNGImageButton::PictureChanged(TPNGObject* png) {
    if ((png->Empty() || png->Width() <= 0) && ImageOf(current_) == png) {
        current_ = TPngButtonImage::None;
    } else if (autoSize_) {
        bool isImg = png == pngImg_.get();
        int32_t w = (png->Width() > Width() || isImg) ? png->Width() : Width();
        int32_t h = (png->Height() > Height() || isImg) ? png->Height() : Height();
        SetBounds(Left(), Top(), w, h);
    }
    Invalidate();
    if (OnPictureChange) OnPictureChange(this);
}

// The fallback to Img is written to current_, not just returned. If Img is empty too, the result
// is that empty object, which Paint detects with Empty. For a disabled button the disabled image
// wins over current_.
TPNGObject* TPNGImageButton::ShownImage() {
    if (!HoldsImage(ImageOf(current_))) current_ = TPngButtonImage::Img;
    TPNGObject* image = ImageOf(current_);
    if (!Enabled() && pngDisabled_->Width() != 0) image = pngDisabled_.get();
    return image;
}

// Tiling takes precedence over stretching and fills the whole button, ignoring r. Without either,
// the image is drawn at its own size from the top left of r.
void TPNGImageButton::DrawImage(TBitmap* target, TPNGObject* image, const RECT& r) {
    TCanvas* canvas = target->Canvas();
    if (tile_) {
        // A bitmap brush has no alpha: the pattern shows the image's colours only.
        TBitmap pattern;
        pattern.SetPixelFormat(TPixelFormat::pf24bit);
        pattern.SetImage(image->ToImage().convertToFormat(QImage::Format_BGR888));
        canvas->Brush()->SetBitmap(&pattern);
        canvas->FillRect(RECT{0, 0, Width(), Height()});
        // The brush must let go of the pattern before the local bitmap is destroyed.
        canvas->Brush()->SetBitmap(nullptr);
        return;
    }
    if (stretch_) {
        std::unique_ptr<TPNGObject> sliced = SliceStretched(*image, fixedHeight_, fixedWidth_, r);
        canvas->StretchDraw(r, sliced ? sliced.get() : image);
        return;
    }
    // Draw does not scale, so an image larger than the button is cut at its edges by the clip.
    canvas->IntersectClipRect(RECT{0, 0, Width(), Height()});
    canvas->Draw(r.left, r.top, image);
    canvas->ResetClip();
}

void TPNGImageButton::Paint() {
    // A Paint that starts while another is running returns at once. The guard object below resets
    // the flag on each way out, early returns and exceptions included.
    if (painting_) return;
    painting_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{painting_};

    TPNGObject* image = ShownImage();
    TCanvas* canvas = Canvas();
    if (!image || image->Empty()) {
        DrawDashedFrame(canvas, Width(), Height());
        return;
    }
    RECT client = ClientRect();
    RECT r = client;
    // Centres the image: in a client area 50 wide, an image 20 wide gets left (50 + 1 - 20) / 2 =
    // 15 and right 35. One 60 wide starts at 0 and its right edge is held to 50. Left and top come
    // first, because right and bottom are computed from them.
    if (!stretch_) {
        r.left = std::max(r.right - r.left + 1 - image->Width(), 0) / 2;
        r.top = std::max(r.bottom - r.top + 1 - image->Height(), 0) / 2;
        r.right = std::min(r.left + image->Width(), client.right);
        r.bottom = std::min(r.top + image->Height(), client.bottom);
    }
    // Transparent parts of the image show what the parent painted behind the button.
    TBitmap buffer;
    buffer.SetPixelFormat(TPixelFormat::pf24bit);
    buffer.SetSize(Width(), Height());
    // The background must be in the buffer before the image is drawn, as the image blends with it.
    buffer.Canvas()->CopyRect(client, canvas, client);
    DrawImage(&buffer, image, r);
    TCanvas* bc = buffer.Canvas();
    // The arrow sits 5 pixels from the right edge, centred vertically: on a button 100 wide, an
    // arrow 9 wide starts at 86 before the offset.
    if (Enabled() && PopupMenu() && popupArrow_->HasGraphic())
        bc->Draw(buffer.Width() - popupArrow_->Width() - 5 + popupArrowOffsetX_,
                 (buffer.Height() - popupArrow_->Height()) / 2 + popupArrowOffsetY_, popupArrow_->Graphic());
    if (icon_->HasGraphic())
        bc->Draw((buffer.Width() - icon_->Width()) / 2 + iconOffsetX_,
                 (buffer.Height() - icon_->Height()) / 2 + iconOffsetY_, icon_->Graphic());
    if (IsDesigning()) DrawDashedFrame(bc, Width(), Height());
    canvas->StretchDraw(client, &buffer);
}

// The extended button.

TPNGImageButtonEx::TPNGImageButtonEx(TComponent* owner) : TPNGImageButton(owner) {}

void TPNGImageButtonEx::SetFontSpace(int32_t value) {
    if (value == fontSpace_) return;
    fontSpace_ = value;
    Invalidate();
}

void TPNGImageButtonEx::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Invalidate();
}

void TPNGImageButtonEx::SetCaptionOffsetX(int32_t value) {
    if (value == captionOffsetX_) return;
    captionOffsetX_ = value;
    Invalidate();
}

void TPNGImageButtonEx::SetCaptionOffsetY(int32_t value) {
    if (value == captionOffsetY_) return;
    captionOffsetY_ = value;
    Invalidate();
}

// Going down releases the group; going up does not, so the SetDown(false) calls made by
// ReleaseSiblings do not recurse.
void TPNGImageButtonEx::SetDown(bool value) {
    if (value == down_) return;
    down_ = value;
    Invalidate();
    if (groupIndex_ != 0 && down_) ReleaseSiblings();
}

// Both callers check that groupIndex_ is not 0; otherwise every ungrouped button of the parent
// would match.
void TPNGImageButtonEx::ReleaseSiblings() {
    if (!Parent()) return;
    // The loop runs over a copy of the list, so it stays valid if the parent's controls change
    // meanwhile.
    for (TControl* c : std::vector<TControl*>(Parent()->Controls())) {
        auto* other = dynamic_cast<TPNGImageButtonEx*>(c);
        if (!other || other == this || other->groupIndex_ != groupIndex_) continue;
        other->SetDown(false);
        other->ShowImage(TPngButtonImage::Img);
    }
}

// The base shows the Down image and fires OnMouseDown first; the button then stays down if it has
// a Down image, belongs to a group and is not down yet.
void TPNGImageButtonEx::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TPNGImageButton::MouseDown(button, shift, x, y);
    if (!Enabled() || button != TMouseButton::mbLeft) return;
    if (!HoldsImage(PngDown()) || groupIndex_ == 0 || down_) return;
    down_ = true;
    Invalidate();
    ReleaseSiblings();
}

// A button that is down skips the base handling, so its image stays after the click and OnMouseUp
// does not fire.
void TPNGImageButtonEx::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (down_) return;
    TPNGImageButton::MouseUp(button, shift, x, y);
}

// The base version is not called, since it would put the Over image on a grouped button that is
// down. The event fires in either case.
void TPNGImageButtonEx::CMMouseEnter(TMessage&) {
    if (!Enabled()) return;
    if (!KeepsDownImage()) ShowImage(TPngButtonImage::Over);
    if (OnMouseEnter) OnMouseEnter(this);
}

void TPNGImageButtonEx::CMMouseLeave(TMessage&) {
    if (!Enabled()) return;
    if (!KeepsDownImage()) ShowImage(TPngButtonImage::Img);
    if (OnMouseLeave) OnMouseLeave(this);
}

// The caption goes on the canvas after the base has copied its buffer there, else the copy would
// cover it. It also appears over the dashed frame of a button without an image.
void TPNGImageButtonEx::Paint() {
    Canvas()->SetFont(Font());
    TPNGImageButton::Paint();
    if (Caption().empty()) return;
    TCanvas* canvas = Canvas();
    canvas->SetFont(Font());
    SIZE extent = canvas->TextExtent(Caption());
    // For a button 100 wide and text 40 wide, x is 2 on the left, 58 on the right and 30 in the
    // centre; the offsets are added afterwards.
    int32_t x = alignment_ == TAlignment::taLeftJustify    ? 2
                : alignment_ == TAlignment::taRightJustify ? Width() - extent.cx - 2
                                                           : (Width() - extent.cx) / 2;
    int32_t y = (Height() - extent.cy) / 2;
    x += captionOffsetX_;
    y += captionOffsetY_;
    if (!Enabled()) canvas->Font()->SetColor(clGrayText);
    // With a clear brush the letters are drawn without a filled box behind them.
    canvas->Brush()->SetStyle(TBrushStyle::bsClear);
    canvas->TextRect(ClientRect(), x, y, Caption());
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
}
