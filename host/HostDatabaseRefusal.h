// Why a host cannot take a database file: the kind and the file, so that the host program can
// tell a person in their words what is wrong and what to do; the message is the line for the
// terminal and the log. Every refusal leaves the file as it was.
#pragma once

#include <string>

#include "rtl/SysUtils.h"

namespace host {

class TDatabaseRefusal : public rtl::Exception {
public:
    enum class TKind {
        Unusable,      // no such folder, a folder, no rights (errorNumber says which)
        InUse,         // another host holds the file
        Damaged,       // SQLite's checks fail
        Foreign,       // not a database of this host
        MissingTables, // a database of this host that lacks tables (detail names them)
        DoesNotFit,    // a table lacks a column or key (detail says which)
        OtherVersion,  // the host's mark with a schema version this host does not know
    };

    TDatabaseRefusal(TKind kind, std::string path, std::string detail, std::string message,
                     int errorNumber = 0)
        : rtl::Exception(std::move(message)), kind_(kind), path_(std::move(path)), detail_(std::move(detail)),
          errorNumber_(errorNumber) {}

    TKind Kind() const { return kind_; }
    const std::string& Path() const { return path_; }
    const std::string& Detail() const { return detail_; }
    int ErrorNumber() const { return errorNumber_; }

private:
    TKind kind_;
    std::string path_, detail_;
    int errorNumber_;
};

} // namespace host
