// The desktop client's main window: a navigation list of the four payment modules on the
// left and, on the right, the host window of the module shown. A module's view is opened
// once through Orvane's view export and embedded through the view messages; choosing the
// module again shows the same view.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "HostViewWindow.h"
#include "controls/MorvPanel.h"
#include "vcl/Forms.h"

namespace qorhost {

// Orvane's view export, as the host finds it in the loaded plug-in.
using TShowView = std::function<int32_t(const char* moduleCode)>;

struct TModule {
    const char* code;
    const char* name;
};
// The four payment modules in the order of the navigation list.
const std::vector<TModule>& Modules();

class TMainWindow : public vcl::TForm {
public:
    TMainWindow(vcl::TComponent* owner, TShowView showView);

    // Opens (the first time) and shows the module's view; False for a code the plug-in
    // does not know, with the reason in the status line.
    bool OpenModule(const std::string& code);
    const std::string& CurrentModule() const { return current_; }
    // The host window of a module, nil before it was opened.
    host::THostViewWindow* ModuleWindow(const std::string& code) const;
    std::string StatusText() const { return status_->Caption(); }

private:
    void SetStatus(const std::string& text);

    TShowView showView_;
    controls::TMorvPanel* navigation_ = nullptr;
    controls::TMorvPanel* content_ = nullptr;
    controls::TMorvPanel* status_ = nullptr;
    std::map<std::string, controls::TMorvPanel*> entries_;
    std::map<std::string, host::THostViewWindow*> windows_;
    std::string current_;
};

} // namespace qorhost
