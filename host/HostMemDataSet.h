// The host's in-memory data set for report printing: text fields, records appended and
// posted one by one.
#pragma once

#include <string>
#include <vector>

#include "f_MemDataSetIntf.h"

namespace host {

class THostMemDataSet : public com::Implements<IMemDataSet> {
public:
    // Raises rtl::Exception once the data set is open, or for a name given twice.
    void STDCALL AddField(const WideString& name, int32_t kind, int32_t width) override;
    void STDCALL Open() override { open_ = true; }
    // Raises when the data set is not open; a record not posted is dropped.
    void STDCALL Append() override;
    // Raises for an unknown field or without a current record; a text longer than the
    // field's width is cut to it.
    void STDCALL SetFieldValue(const WideString& name, const WideString& value) override;
    void STDCALL Post() override;
    int32_t STDCALL FieldCount() override { return static_cast<int32_t>(fields_.size()); }
    void STDCALL GetFieldName(int32_t index, WideString& name) override;
    int32_t STDCALL RecordCount() override { return static_cast<int32_t>(records_.size()); }
    void STDCALL GetValue(int32_t record, int32_t field, WideString& value) override;

    struct Field {
        WideString name;
        int32_t kind, width;
    };
    const std::vector<Field>& Fields() const { return fields_; }

private:
    std::vector<Field> fields_;
    std::vector<std::vector<WideString>> records_;
    std::vector<WideString> current_;
    bool open_ = false, editing_ = false;
};

} // namespace host
