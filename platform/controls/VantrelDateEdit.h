// The date edit of the component package: an edit that holds a date (written yyyy-mm-dd,
// empty for the smallest date) and a popup event that runs before its calendar opens.
#pragma once

#include "rtl/DateTime.h"
#include "vcl/StdCtrls.h"

namespace controls {

class TVantrelDateEdit : public vcl::TCustomEdit {
public:
    explicit TVantrelDateEdit(vcl::TComponent* owner);

    // The text read as a date, or the smallest date.
    rtl::TDateTime Date() const;
    void SetDate(rtl::TDateTime d);
    // Runs OnPopup (the owner may set the text from elsewhere first).
    void Popup();

    vcl::TNotifyEvent OnPopup;
};

} // namespace controls
