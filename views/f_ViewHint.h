// Text on the views' forms: a line of runs, each in its own colour and weight, painted by
// its parent (the hint lines, the labels and captions of the forms).
#pragma once

#include <string>
#include <vector>

#include "vcl/Controls.h"

struct THintRun {
    std::string text;
    vcl::TColor color = 0x333333;
    bool bold = false;
};

class TViewText : public vcl::TGraphicControl {
public:
    explicit TViewText(vcl::TComponent* owner);

    void SetRuns(std::vector<THintRun> runs);
    const std::vector<THintRun>& Runs() const { return runs_; }
    // The runs joined, as a reader sees the line.
    std::string Text() const;
    void SetAlignment(vcl::TAlignment alignment);

protected:
    void Paint() override;

private:
    std::vector<THintRun> runs_;
    vcl::TAlignment alignment_ = vcl::TAlignment::taLeftJustify;
};
