// The drop shadow of the borderless dialogs: a top-level layered window that lies directly
// behind its dialog, 16 pixels larger on every side. It follows the dialog through a hook
// on the dialog's window procedure, and is assembled from a 135 x 135 template that is
// blurred once, so a resize copies corners and stretches single rows and columns.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "winapi/Region.h"

namespace shadow {

// A 32-bit image with alpha; pixels are 0xAARRGGBB (blue in the low byte), row by row.
struct TShadowImage {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;

    void Resize(int32_t width, int32_t height);
    uint32_t& At(int32_t x, int32_t y) { return Pixels[static_cast<size_t>(y) * Width + x]; }
    uint32_t At(int32_t x, int32_t y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

inline constexpr int32_t kTemplateSize = 135;
inline constexpr int32_t kBand = 16;

// i * j div 255: a colour channel i premultiplied by the alpha j.
uint8_t Premultiplied(uint8_t channel, uint8_t alpha);
// Passes of radius 1 to passes, each in place from the top row down and left to right.
void Blur(TShadowImage& image, int32_t passes);
// Black with a white square from (16, 16) to (119, 119), blurred; the band outside the
// square takes its blue value as alpha and the premultiplied shadow colour.
TShadowImage BuildTemplate(vcl::TColor shadowColor, int32_t blurPasses);
// Fills the corners and the four bands of target (already sized) from the template.
void Assemble(const TShadowImage& templ, TShadowImage& target);

} // namespace shadow

class TFormShadow : public vcl::TWinControl {
public:
    explicit TFormShadow(vcl::TCustomForm* ownerDlg);
    ~TFormShadow() override;

    virtual void SetActive(bool value);
    virtual void SetOwnerForm(vcl::TCustomForm* form);
    virtual void SetShadowOffset(int32_t value);
    virtual void SetShadowColor(vcl::TColor value);
    virtual void SetBlurPasses(int32_t value);
    // The owner window of the shadow and of the attached dialog.
    void SetOwnerWindow(vcl::HWND handle);

    bool Active() const { return active_; }
    vcl::TCustomForm* OwnerForm() const { return ownerForm_; }
    bool Watching() const { return watching_; }
    const shadow::TShadowImage& ShadowBitmap() const { return shadowBitmap_; }
    vcl::TTimer* Timer() const { return timer_; }
    // How many times the shadow image was assembled (a move must not assemble it).
    int32_t BuildCount() const { return buildCount_; }
    // The last build followed the dialog's window region.
    bool UseRegion() const { return useRegion_; }

protected:
    virtual void OwnerWndProc(vcl::TMessage& message);
    virtual void OwnerSized(vcl::TMessage& message);
    virtual void DrawOwnerImage(QImage& image);
    virtual void BuildShadow(int32_t width, int32_t height);
    // The shadow of a dialog with a complex window region: it follows the region's outline.
    virtual void BuildRegionShadow(int32_t width, int32_t height);
    virtual void KickOwner(vcl::UINT flags);
    virtual void FadeTimer(vcl::TObject* sender);
    virtual void ImageTimer(vcl::TObject* sender);
    virtual void RefreshOwnerImage();
    virtual void StartImageTimer();

    void CreateParams(vcl::TCreateParams& params) override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    void WndProc(vcl::TMessage& message) override;

private:
    void Watchdog(vcl::TObject* sender);
    void ShowShadow(bool show);
    // The shadow's window keeps the transient parent of its dialog's window.
    void FollowOwnerTransient();
    void UpdateShadowWindow(bool onlyAlpha);
    void OwnerPosChanging(const winapi::WINDOWPOS& pos);
    void OwnerPosChanged(const winapi::WINDOWPOS& pos);
    void PlaceBehindOwner(int32_t x, int32_t y);
    bool OwnerVisible() const;
    bool OwnerNormal() const;
    bool OwnerHasWindow() const;
    void PassOn(vcl::TMessage& message);
    bool InRegion(int32_t x, int32_t y) const;

    vcl::TCustomForm* ownerForm_ = nullptr;
    uint32_t swpFlags_ = winapi::SWP_SHOWWINDOW;
    bool active_ = false;
    bool activeRequested_ = false;
    vcl::TTimer* timer_ = nullptr;
    int32_t shadowOffset_ = 0;
    vcl::TColor shadowColor_ = vcl::clBlack;
    vcl::TWndMethod savedWndProc_;
    vcl::TColor savedTransparentColor_ = vcl::clBlack;
    winapi::HRGN region_ = 0;
    shadow::TShadowImage shadowBitmap_;
    std::unique_ptr<shadow::TShadowImage> template_;
    bool needRebuild_ = true;
    std::unique_ptr<QImage> ownerImage_;
    int32_t lastWidth_ = 0;
    int32_t lastHeight_ = 0;
    bool watching_ = false;
    vcl::HWND ownerHandle_ = 0;
    bool useRegion_ = false;
    int32_t blurPasses_ = 2;
    int32_t buildCount_ = 0;
};
