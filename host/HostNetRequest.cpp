/*
 * Holds a request's data on the way out and its answer on the way back. The body is in one of
 * three places, the UTF-16 text, the UTF-8 text or the exchange it is lent to, and readers choose
 * by requestIsUtf8_ and lent_. An index out of range gives an empty or null result, not an error.
 */
#include "HostNetRequest.h"

#include "rtl/WideString.h"

namespace host {

void THostNetFileItem::GetFileName(WideString& path) {
    path = files_.empty() ? WideString() : files_.front();
}

void THostNetFileItem::GetFile(int32_t index, WideString& path) {
    path = index >= 0 && index < static_cast<int32_t>(files_.size()) ? files_[index] : WideString();
}

void THostNetFileItems::GetItem(int32_t index, INetFileItem** item) {
    if (!item) return;
    *item = nullptr;
    if (index >= 0 && index < static_cast<int32_t>(items_.size())) com::SetOut(item, items_[index]);
}

void THostNetFileItems::Add(INetFileItem* item) {
    if (item) items_.emplace_back(item);
}

void THostNetFileItems::NewItem(INetFileItem** item) {
    if (!item) return;
    *item = nullptr;
    com::SetOut(item, new THostNetFileItem());
}

THostNetRequest::THostNetRequest(WideString code)
    : code_(std::move(code)), files_(new THostNetFileItems()), responseFiles_(new THostNetFileItems()),
      params_(new THostNetParams()) {}

void THostNetRequest::GetResponseText(WideString& text) {
    text = rtl::Utf8ToWide(responseText_);
}

void THostNetRequest::GetResponseUtf8(std::string& text) {
    text = responseText_;
}

void THostNetRequest::GetRequestText(WideString& text) {
    text = requestIsUtf8_ ? rtl::Utf8ToWide(lent_ ? *lent_ : requestUtf8_) : requestText_;
}

void THostNetRequest::SetRequestText(const WideString& text) {
    requestText_ = text;
    requestUtf8_.clear();
    // Ends the loan: the exchange still sends the old body, but its return can no longer overwrite
    // this text.
    lent_ = nullptr;
    requestIsUtf8_ = false;
}

void THostNetRequest::SetRequestUtf8(const std::string& text) {
    requestUtf8_ = text;
    requestText_.clear();
    lent_ = nullptr;
    requestIsUtf8_ = true;
}

std::string THostNetRequest::RequestUtf8() const {
    if (!requestIsUtf8_) return rtl::WideToUtf8(requestText_);
    return lent_ ? *lent_ : requestUtf8_;
}

void THostNetRequest::LendRequestUtf8(std::string& to) {
    // A UTF-16 body is converted and one already lent is copied; neither starts a new loan.
    if (!requestIsUtf8_ || lent_) {
        to = RequestUtf8();
        return;
    }
    to = std::move(requestUtf8_);
    requestUtf8_.clear();
    // The target must keep its address until the body is returned, since reads go through this
    // pointer.
    lent_ = &to;
}

void THostNetRequest::ReturnRequestUtf8(std::string& from) {
    // Compares addresses, so a string that does not hold the current loan is ignored.
    if (lent_ != &from) return;
    requestUtf8_ = std::move(from);
    lent_ = nullptr;
}

void THostNetRequest::GetFiles(INetFileItems** files) {
    if (!files) return;
    *files = nullptr;
    com::SetOut(files, files_);
}

void THostNetRequest::GetParams(INetParams** params) {
    if (!params) return;
    *params = nullptr;
    com::SetOut(params, params_);
}

void THostNetRequest::GetResponseFiles(INetFileItems** files) {
    if (!files) return;
    *files = nullptr;
    com::SetOut(files, responseFiles_);
}

} // namespace host
