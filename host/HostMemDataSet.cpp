/*
 * Builds a table in memory in a fixed order of calls: fields are added, the set is opened, then
 * each record is appended, filled by field name and posted. Only posted records are counted and
 * readable; the readers answer a bad index with an empty text instead of raising.
 */
#include "HostMemDataSet.h"

#include "rtl/SysUtils.h"

namespace host {

void THostMemDataSet::AddField(const WideString& name, int32_t kind, int32_t width) {
    if (open_) throw rtl::Exception("data set is open: no field can be added");
    for (const auto& f : fields_)
        if (f.name == name) throw rtl::Exception("field " + rtl::U8(name) + " is defined twice");
    fields_.push_back({name, kind, width});
}

void THostMemDataSet::Append() {
    if (!open_) throw rtl::Exception("data set is not open");
    // One empty cell per field, so a field never set reads as empty and every posted record has
    // the same number of cells.
    current_.assign(fields_.size(), WideString());
    editing_ = true;
}

void THostMemDataSet::SetFieldValue(const WideString& name, const WideString& value) {
    if (!editing_) throw rtl::Exception("no record to edit");
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].name != name) continue;
        // A width of zero or less means no limit; with width 4, "ABCDEF" is stored as "ABCD".
        const size_t width = fields_[i].width > 0 ? static_cast<size_t>(fields_[i].width) : value.size();
        current_[i] = value.substr(0, width);
        return;
    }
    throw rtl::Exception("field " + rtl::U8(name) + " not found");
}

void THostMemDataSet::Post() {
    if (!editing_) throw rtl::Exception("no record to post");
    records_.push_back(std::move(current_));
    current_.clear();
    editing_ = false;
}

void THostMemDataSet::GetFieldName(int32_t index, WideString& name) {
    name.clear();
    if (index >= 0 && static_cast<size_t>(index) < fields_.size()) name = fields_[index].name;
}

void THostMemDataSet::GetValue(int32_t record, int32_t field, WideString& value) {
    value.clear();
    if (record < 0 || field < 0 || static_cast<size_t>(record) >= records_.size()) return;
    const auto& r = records_[record];
    if (static_cast<size_t>(field) < r.size()) value = r[field];
}

} // namespace host
