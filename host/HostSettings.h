// The host settings store over the host database, so that what a view remembers (the
// agreement download of an agent, a silenced confirmation) holds across starts.
#pragma once

#include "HostGlobalAccess.h"
#include "f_DBIntf.h"

namespace host {

class THostDbUserSettings : public com::Implements<IUserSettings> {
public:
    explicit THostDbUserSettings(IDBMechanism* db) : db_(db) {}

    // A value that cannot be read gives the default.
    void STDCALL ReadString(const WideString& section, const WideString& key, const WideString& defaultValue,
                            WideString& value) override;
    // A failed write is logged by the database and otherwise lost, as a setting is no data.
    void STDCALL WriteString(const WideString& section, const WideString& key,
                             const WideString& value) override;

private:
    com::ComPtr<IDBMechanism> db_;
};

} // namespace host
