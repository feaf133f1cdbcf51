// The in-cell editor that a view hands out from the grid's OnCreateEditor: the control it
// lays over the cell depends on the editor kind given to the constructor (text, number,
// date, combo box, Unicode edit, type-ahead search, day, month with its first or last day).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "VstEditLink.h"
#include "controls/VantrelComboBox.h"
#include "f_IntelligentSearch.h"
#include "vcl/Controls.h"
#include "vtree/VirtualStringTree.h"

namespace f_VstEditor {

using vtree::PVirtualNode;
using vtree::TBaseVirtualTree;
using vtree::TColumnIndex;

using TEditEvent = std::function<void(vcl::TWinControl* EditorControl, TBaseVirtualTree* Tree,
                                      PVirtualNode Node, TColumnIndex Column)>;
using TInitComboBoxEvent = std::function<void(controls::TVantrelComboBox* Combo, TBaseVirtualTree* Tree,
                                              PVirtualNode Node, TColumnIndex Column)>;
using TInitSearchEvent = std::function<void(TIntelligentSearch* Search, TBaseVirtualTree* Tree,
                                            PVirtualNode Node, TColumnIndex Column)>;

class TPropertyEditLink : public TVstEditLink {
public:
    explicit TPropertyEditLink(uint8_t editorKind);
    ~TPropertyEditLink();

    virtual void EditKeyDown(vcl::TObject* sender, uint16_t& key, vcl::TShiftState shift);
    bool STDCALL BeginEdit() override;
    bool STDCALL EndEdit() override;
    virtual bool IsReadOnly() { return false; }
    bool STDCALL PrepareEdit(TBaseVirtualTree* tree, PVirtualNode node, TColumnIndex column) override;
    void STDCALL SetBounds(vtree::RECT r) override;

    void SetOnAfterEndEdit(TEditEvent event) { OnAfterEndEdit = std::move(event); }
    void SetOnInitComboBox(TInitComboBoxEvent event) { OnInitComboBox = std::move(event); }

    TEditEvent OnAfterEndEdit;
    TEditEvent OnEndEdit;
    uint8_t EditorKind;
    TInitComboBoxEvent OnInitComboBox;
    TInitSearchEvent OnInitSearch;

    // The text EndEdit writes back into the cell.
    rtl::WideString TakenBackText() const;

private:
    vcl::TWinControl* MakeControl(const rtl::WideString& cellText);
    // The control keeps the keys that end or cancel the edit from the form.
    void TakeEditKeys(vcl::TWinControl* control);
};

// The window text as the narrow window call gives it: at most 1023 bytes, widened again.
rtl::WideString NarrowWindowText(vcl::TWinControl* control);
// A yyyy-mm month text as the first or last day of the month (yyyy-mm-dd); any other text
// unchanged.
rtl::WideString MonthTextToDay(const rtl::WideString& text, bool lastDay);

} // namespace f_VstEditor
