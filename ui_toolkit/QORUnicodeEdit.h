// The formatted edit with a Unicode window: wide text, selection and hint. Selection
// positions count wide characters.
#pragma once

#include "QOREdit.h"

class TQORUnicodeEdit : public TQOREdit {
public:
    explicit TQORUnicodeEdit(vcl::TComponent* owner);

    const rtl::WideString& Hint() const { return hint_; }
    void SetHint(const rtl::WideString& hint) { hint_ = hint; }
    // A character above 255 shows as "*".
    void SetPasswordCharW(char16_t c);
    rtl::WideString Text() const { return WideText(); }
    void SetText(const rtl::WideString& text) { SetWideText(text); }

protected:
    void CreateWindowHandle(const vcl::TCreateParams& params) override;

private:
    rtl::WideString hint_;
};
