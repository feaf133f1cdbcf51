// The packing of the file exchange: a request's file item goes to the bureau as one zip
// archive of its files, and an answer's zip package comes back as the files it holds.
#pragma once

#include <string>
#include <vector>

#include "BureauTransport.h"
#include "f_NetIntf.h"

namespace host {

// The package of one file item: its name and the zip archive of the local files it lists,
// each under its name without folder. False with the reason when a file cannot be read.
bool PackFileItem(INetFileItem* item, bureau::TPackage& package, std::string& error);
// The files of an answer's package, in archive order; false with the reason when it is no
// zip archive.
bool UnpackAnswer(const std::string& archive, std::vector<bureau::TFile>& files, std::string& error);

} // namespace host
