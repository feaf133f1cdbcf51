/*
 * Keeps each setting as a text value in QOR_HOST_SETTINGS, found by section and name, through the
 * database interfaces. Both methods catch what the database throws, so a failure does not reach
 * the caller as an exception.
 */
#include "HostSettings.h"

#include "f_BusinessIntf_Text.h"

namespace host {

void THostDbUserSettings::ReadString(const WideString& section, const WideString& key,
                                     const WideString& defaultValue, WideString& value) {
    // Set first, so the early return for a missing row or a failed query leaves the default.
    value = defaultValue;
    try {
        std::string sql;
        FormatSQL("select VALUE from QOR_HOST_SETTINGS where SECTION = %q and NAME = %q",
                  {rtl::U8(section), rtl::U8(key)}, sql);
        com::ComPtr<IDBQuery> query;
        db_->CreateQuery(0, query.ClearAndGetAddressOf());
        if (!query || !query->OpenSQL(rtl::W(sql)) || query->Eof()) return;
        com::ComPtr<IDBFields> fields;
        query->GetFields(fields.ClearAndGetAddressOf());
        com::ComPtr<IDBField> field;
        fields->GetField(0, field.ClearAndGetAddressOf());
        field->AsString(value);
    } catch (...) {
        // The read may have changed value before it threw.
        value = defaultValue;
    }
}

void THostDbUserSettings::WriteString(const WideString& section, const WideString& key,
                                      const WideString& value) {
    try {
        com::ComPtr<IDBCommand> command;
        db_->CreateCommand(nullptr, command.ClearAndGetAddressOf());
        if (!command) return;
        // One statement serves new and changed settings; it relies on a unique key over SECTION
        // and NAME to replace the old row.
        command->SetSQL(u"replace into QOR_HOST_SETTINGS (SECTION, NAME, VALUE) values (:S, :N, :V)");
        com::ComPtr<IDBParams> params;
        command->GetParams(params.ClearAndGetAddressOf());
        params->AddTextParam(u"S", rtl::U8(section), nullptr);
        params->AddTextParam(u"N", rtl::U8(key), nullptr);
        params->AddTextParam(u"V", rtl::U8(value), nullptr);
        command->Execute();
    } catch (...) {
    }
}

} // namespace host
