/*
 * Paints one line of text whose parts differ in colour and weight. The setters store their value
 * and invalidate, and Paint later works out the layout afresh from the runs and the alignment.
 */
#include "f_ViewHint.h"

using namespace vcl;

TViewText::TViewText(TComponent* owner) : TGraphicControl(owner) {
    Font()->SetName("微软雅黑");
    Font()->SetHeight(-14);
}

void TViewText::SetRuns(std::vector<THintRun> runs) {
    runs_ = std::move(runs);
    Invalidate();
}

std::string TViewText::Text() const {
    std::string text;
    for (const auto& run : runs_)
        text += run.text;
    return text;
}

void TViewText::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    Invalidate();
}

void TViewText::Paint() {
    TCanvas* canvas = Canvas();
    canvas->Font()->Assign(Font());
    // A clear brush keeps TextOut from filling a box behind the letters.
    canvas->Brush()->SetStyle(TBrushStyle::bsClear);
    int32_t total = 0;
    for (const auto& run : runs_) {
        // Bold text is wider, so each run is measured in its own weight.
        canvas->Font()->SetStyle(run.bold ? fsBold : TFontStyles{0});
        total += canvas->TextWidth(run.text);
    }
    // Runs of 30 and 50 in a width of 200 start at 120 when right-aligned, 60 when centred and 0
    // otherwise.
    int32_t x = alignment_ == TAlignment::taRightJustify ? Width() - total
                : alignment_ == TAlignment::taCenter     ? (Width() - total) / 2
                                                         : 0;
    for (const auto& run : runs_) {
        canvas->Font()->SetColor(run.color);
        canvas->Font()->SetStyle(run.bold ? fsBold : TFontStyles{0});
        canvas->TextOut(x, 0, run.text);
        x += canvas->TextWidth(run.text);
    }
}
