// Windowless buttons drawn from PNG images, one per state, over whatever the parent shows
// behind them. The plain button stretches with fixed borders, tiles, and draws an icon and
// a popup arrow; the extended one adds a caption and a down state shared within a group.
#pragma once

#include <cstdint>
#include <memory>

#include "vcl/Controls.h"

// Which of the five images the button shows.
enum class TPngButtonImage { None, Img, Over, Down, Up, Disabled };

// Descendants change the picture through ShowImage, which skips empty images, so a button needs no
// more than the base image to work in its enabled states.
class TPNGImageButton : public vcl::TGraphicControl {
public:
    explicit TPNGImageButton(vcl::TComponent* owner);
    ~TPNGImageButton() override;

    bool AutoSize() const { return autoSize_; }
    // While on, the base image sets the size exactly and the other state images can enlarge it.
    void SetAutoSize(bool value);
    vcl::TPNGObject* PngOver() const { return pngOver_.get(); }
    void SetPngOver(vcl::TPNGObject* png);
    vcl::TPNGObject* PngDown() const { return pngDown_.get(); }
    void SetPngDown(vcl::TPNGObject* png);
    vcl::TPNGObject* PngUp() const { return pngUp_.get(); }
    void SetPngUp(vcl::TPNGObject* png);
    vcl::TPNGObject* PngDisabled() const { return pngDisabled_.get(); }
    void SetPngDisabled(vcl::TPNGObject* png);
    vcl::TPNGObject* PngImg() const { return pngImg_.get(); }
    void SetPngImg(vcl::TPNGObject* png);
    vcl::TPicture* Icon() const { return icon_.get(); }
    // Assigns into the button's own picture, whose OnChange asks for the repaint; the button does
    // not take over the object passed in.
    void SetIcon(vcl::TPicture* picture) { icon_->Assign(picture); }
    int32_t IconOffsetX() const { return iconOffsetX_; }
    void SetIconOffsetX(int32_t value);
    int32_t IconOffsetY() const { return iconOffsetY_; }
    void SetIconOffsetY(int32_t value);
    vcl::TPicture* PopupArrow() const { return popupArrow_.get(); }
    void SetPopupArrow(vcl::TPicture* picture) { popupArrow_->Assign(picture); }
    int32_t PopupArrowOffsetX() const { return popupArrowOffsetX_; }
    void SetPopupArrowOffsetX(int32_t value);
    int32_t PopupArrowOffsetY() const { return popupArrowOffsetY_; }
    void SetPopupArrowOffsetY(int32_t value);
    int32_t FixedHeight() const { return fixedHeight_; }
    // Rows at top and bottom kept unscaled when stretching. It has no effect without Stretch, with
    // Tile, or when twice the value reaches the button's height.
    void SetFixedHeight(int32_t value);
    int32_t FixedWidth() const { return fixedWidth_; }
    void SetFixedWidth(int32_t value);
    vcl::TControl* FocusControl() const { return focusControl_; }
    // The control is not owned; the pointer goes back to null when the control is destroyed.
    void SetFocusControl(vcl::TControl* control);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);
    bool Tile() const { return tile_; }
    // Wins over Stretch when both are on.
    void SetTile(bool value);
    void SetPopupMenu(vcl::TPopupMenu* menu) override;
    void SetParent(vcl::TWinControl* parent) override;

    TPngButtonImage CurrentImage() const { return current_; }
    // The image that Paint draws now (nullptr when there is none).
    vcl::TPNGObject* ShownImage();

    void Click() override;
    void DblClick() override;

    // The button's own events; the class library's OnClick and the others of TControl stay unused.
    vcl::TNotifyEvent OnClick;
    vcl::TNotifyEvent OnDblClick;
    // Fires for the left button of an enabled control, after the image has changed.
    vcl::TMouseEvent OnMouseDown;
    vcl::TMouseEvent OnMouseUp;
    vcl::TNotifyEvent OnMouseEnter;
    vcl::TNotifyEvent OnMouseLeave;
    // Fires when one of the five PNGs changes, after any resize; changes of the icon or the popup
    // arrow just repaint.
    vcl::TNotifyEvent OnPictureChange;

protected:
    void Paint() override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    void CMMouseEnter(vcl::TMessage& m) override;
    void CMMouseLeave(vcl::TMessage& m) override;
    void CMEnabledChanged(vcl::TMessage& m) override;

    // Gives null for None; for the other values the object exists but may be empty.
    vcl::TPNGObject* ImageOf(TPngButtonImage which) const;
    // Makes which current and repaints, when it holds an image wider than 0 and is not current.
    bool ShowImage(TPngButtonImage which);
    // Neither checks that the image holds anything nor repaints, so the caller must do both where
    // needed.
    void SetCurrent(TPngButtonImage which) { current_ = which; }
    void PictureChanged(vcl::TPNGObject* png);
    void MakeDisabledImage();

private:
    void DrawImage(vcl::TBitmap* target, vcl::TPNGObject* image, const vcl::RECT& r);
    // Stores the value and repaints, or does nothing when it is unchanged.
    void SetAndRepaint(int32_t& field, int32_t value);
    void SetAndRepaint(bool& field, bool value);

    bool autoSize_ = true;
    // The images live as long as the button and are never replaced as objects, just assigned to,
    // so their OnChange handlers stay attached.
    std::unique_ptr<vcl::TPNGObject> pngOver_;
    std::unique_ptr<vcl::TPNGObject> pngDown_;
    std::unique_ptr<vcl::TPNGObject> pngUp_;
    std::unique_ptr<vcl::TPNGObject> pngDisabled_;
    std::unique_ptr<vcl::TPNGObject> pngImg_;
    std::unique_ptr<vcl::TPicture> icon_;
    std::unique_ptr<vcl::TPicture> popupArrow_;
    int32_t iconOffsetX_ = 0;
    int32_t iconOffsetY_ = 0;
    int32_t popupArrowOffsetX_ = 0;
    int32_t popupArrowOffsetY_ = 0;
    int32_t fixedHeight_ = 0;
    int32_t fixedWidth_ = 0;
    vcl::TControl* focusControl_ = nullptr;
    bool stretch_ = false;
    bool tile_ = false;
    // Starts as None; the first ShownImage call turns it into Img.
    TPngButtonImage current_ = TPngButtonImage::None;
    // True while Paint runs, to stop it from being entered again.
    bool painting_ = false;
};

// Adds the caption and a pressed state that outlasts the click, as in a row of radio buttons.
// Buttons form a group when they share a parent and a GroupIndex other than 0.
class TPNGImageButtonEx : public TPNGImageButton {
public:
    explicit TPNGImageButtonEx(vcl::TComponent* owner);

    // Stored and repainted; the painting does not use it.
    int32_t FontSpace() const { return fontSpace_; }
    void SetFontSpace(int32_t value);
    bool Down() const { return down_; }
    // Unlike a mouse press, this needs no Down image to take effect, and it leaves the current
    // image as it is.
    void SetDown(bool value);
    int32_t GroupIndex() const { return groupIndex_; }
    // Releases nobody by itself; the group is put in order when one of its buttons next goes down.
    void SetGroupIndex(int32_t value) { groupIndex_ = value; }
    vcl::TAlignment Alignment() const { return alignment_; }
    void SetAlignment(vcl::TAlignment value);
    int32_t CaptionOffsetX() const { return captionOffsetX_; }
    // Moves the caption from the place that Alignment gives it; negative values move it left.
    void SetCaptionOffsetX(int32_t value);
    int32_t CaptionOffsetY() const { return captionOffsetY_; }
    void SetCaptionOffsetY(int32_t value);

protected:
    void Paint() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    // Replaces the base handling, so that hovering cannot take the Down image from a grouped
    // button.
    void CMMouseEnter(vcl::TMessage& m) override;
    void CMMouseLeave(vcl::TMessage& m) override;

private:
    void ReleaseSiblings();
    // Down alone is not enough: with GroupIndex 0 the hover images still change.
    bool KeepsDownImage() const { return down_ && groupIndex_ != 0; }

    int32_t fontSpace_ = 0;
    // Set by SetDown or by a press within a group. A press on a button that is already down does
    // not release it; another of the group going down does, or SetDown(false).
    bool down_ = false;
    int32_t groupIndex_ = 0;
    vcl::TAlignment alignment_ = vcl::TAlignment::taCenter;
    int32_t captionOffsetX_ = 0;
    int32_t captionOffsetY_ = 0;
};
