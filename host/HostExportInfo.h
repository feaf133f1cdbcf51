// The host's export request, as the host's list views make one.
#pragma once

#include "f_QOR_ExportInfoIntf.h"

namespace host {

// An unchanging carrier for one export request: the constructor takes the file name, kind and data
// set, and the getters hand them out. The ComPtr holds a reference to the data set while this
// object lives.
class THostExportInfo : public com::Implements<IQOR_ExportInfo> {
public:
    THostExportInfo(WideString fileName, WideString kind, com::IInterface* dataSet)
        : fileName_(std::move(fileName)), kind_(std::move(kind)), dataSet_(dataSet) {}
    void STDCALL GetFileName(WideString& fileName) override { fileName = fileName_; }
    void STDCALL GetExportType(WideString& kind) override { kind = kind_; }
    void STDCALL GetDataSet(com::IInterface** dataSet) override { com::SetOut(dataSet, dataSet_); }

private:
    WideString fileName_, kind_;
    com::ComPtr<com::IInterface> dataSet_;
};

} // namespace host
