// The message balloon that the edits, the combo box, the date edit and the type-ahead
// search show beside a control whose input is wrong: a pink box with red text and an arrow,
// drawn anti-aliased into a layered window that never takes the focus. A following balloon
// has a watcher thread that polls the control's window rectangle and asks the balloon to
// move; the thread touches no widget, only the window table and the cross-thread send.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "rtl/WideString.h"
#include "vcl/Forms.h"
#include "winapi/Types.h"

class QImage;

// Named after the side that carries the arrow: adTop below the control, adBottom above it,
// adLeft to its right and adRight to its left.
enum class TArrowDirection : uint8_t { adDefault = 0, adTop = 1, adBottom = 2, adLeft = 3, adRight = 4 };
enum class THintType { htNull, htErr };

inline constexpr winapi::UINT WM_MSGHINT_PLACE = 0x8001;
inline constexpr winapi::UINT WM_MSGHINT_FOLLOW = 0x8002;

// The watcher: made suspended, started by the balloon once it is shown with a placement.
class TPostionCheckThread {
public:
    static constexpr uint32_t kPollMs = 100;

    TPostionCheckThread(winapi::HWND balloonWnd, winapi::HWND controlWnd);
    // Ends the thread as the balloon's destruction does.
    ~TPostionCheckThread();
    TPostionCheckThread(const TPostionCheckThread&) = delete;
    TPostionCheckThread& operator=(const TPostionCheckThread&) = delete;

    void Start();
    bool Started() const { return thread_.joinable(); }
    void Terminate();
    // Waits for the thread to end, delivering the messages it sends meanwhile; at once
    // when it never ran.
    void WaitFor();
    bool Finished() const { return finished_; }
    // How many times the thread has looked at the control (for the idle-cost benchmark).
    uint64_t Polls() const { return polls_; }

    const winapi::HWND BalloonWnd;
    const winapi::HWND ControlWnd;
    winapi::RECT LastRect;

private:
    void Execute();
    void Sleep();

    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<uint64_t> polls_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
};

class TControlMsgHint : public vcl::TForm {
public:
    explicit TControlMsgHint(vcl::TComponent* owner);
    ~TControlMsgHint() override;

    // Text is kept wide, so no character is lost to a narrow code page.
    void ShowBalloon(const winapi::RECT& controlRect, const rtl::WideString& text, uint16_t offset,
                     TArrowDirection placement);
    void ShowBalloonFollowing(const rtl::WideString& text, winapi::HWND controlWnd, uint16_t offset,
                              TArrowDirection placement);

    uint32_t FoneSize() const { return FoneSize_; }
    void SetFoneSize(uint32_t v) { FoneSize_ = v; }
    vcl::TColor FontColor() const { return FontColor_; }
    void SetFontColor(vcl::TColor v) { FontColor_ = v; }
    vcl::TColor BKColor() const { return BKColor_; }
    void SetBKColor(vcl::TColor v) { BKColor_ = v; }

    // The fields of the balloon, readable for the controls and tests.
    const rtl::WideString& HintText() const { return text_; }
    int32_t ArrowWidth = 11;
    int32_t ArrowHeight = 7;
    uint8_t ArrowLeft = 16;
    uint8_t MarginX = 12;
    uint8_t MarginY = 6;
    int32_t MaxWidth = 292;
    int32_t LineSpacing = 4;
    winapi::RECT ControlRect;
    // As drawn: the TArrowDirection value, never 0.
    uint8_t Placement = 0;
    int32_t BalloonHeight = 0;
    // MaxWidth, and the arrow's height more for a balloon beside the control.
    int32_t BalloonWidth = 0;
    bool PlacementGiven = false;
    TArrowDirection RequestedPlacement = TArrowDirection::adDefault;
    uint8_t Gap = 0;
    uint8_t ShiftX = 0;
    TPostionCheckThread* Watcher() const { return watcher_; }

    // Measuring: the one-line height H, the lines WrapLine makes, the text block height.
    double LineHeightF();
    std::vector<rtl::WideString> Lines();
    int32_t TextHeight();
    // Takes the next line off rest: characters as long as they fit the inner width.
    rtl::WideString WrapLine(rtl::WideString& rest, double innerWidth);
    // The balloon as last drawn (premultiplied ARGB).
    const QImage& Picture() const;

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void WndProc(vcl::TMessage& message) override;
    void WMMouseActivate(vcl::TMessage& m) override;

private:
    void Draw();
    void FormDeactivate(vcl::TObject* sender);
    void StopWatcher();
    winapi::POINT PlaceFor(const winapi::RECT& controlRect) const;
    // adLeft or adRight: the balloon beside the control, the arrow on its side.
    bool Sideways() const;
    void WMMsgHintPlace(vcl::TMessage& m);
    void WMMsgHintFollow(vcl::TMessage& m);

    rtl::WideString text_;
    uint32_t FoneSize_ = 14;
    vcl::TColor FontColor_ = 0x4155FC;
    vcl::TColor BKColor_ = 0xEFF0FE;
    TPostionCheckThread* watcher_ = nullptr;
    std::unique_ptr<QImage> picture_;
};

// The error message a control shows in its frame and balloon, and whether it changed since
// the balloon was made.
struct TErrorHint {
    THintType type = THintType::htErr;
    rtl::WideString text;
    bool changed = false;

    // Each returns whether the control must paint again.
    bool SetType(THintType t);
    bool SetText(const rtl::WideString& t);
    bool IsError() const { return type == THintType::htErr && !text.empty(); }
};

// The balloon a control keeps for its error message: made on first use, and made again when
// the message changed since it was made.
TControlMsgHint* EnsureBalloon(TControlMsgHint*& balloon, vcl::TComponent* owner, bool hintChanged);
// Lets the control's balloon go; it frees itself once its own messages are done.
void DropBalloon(TControlMsgHint*& balloon);
