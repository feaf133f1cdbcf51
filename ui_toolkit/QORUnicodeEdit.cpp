/*
 * Gives the formatted edit a Unicode window, with the base class's own window creation passed
 * along as a callback, and keeps the password character within one byte.
 */
#include "QORUnicodeEdit.h"

#include "ControlsW.h"

TQORUnicodeEdit::TQORUnicodeEdit(vcl::TComponent* owner) : TQOREdit(owner) {}

void TQORUnicodeEdit::SetPasswordCharW(char16_t c) {
    SetPasswordChar(c > 255 ? u'*' : c);
}

void TQORUnicodeEdit::CreateWindowHandle(const vcl::TCreateParams& params) {
    vcl::TCreateParams p = params;
    CreateUnicodeWindowHandle(this, p, u"EDIT",
                              [this](const vcl::TCreateParams& q) { TQOREdit::CreateWindowHandle(q); });
}
