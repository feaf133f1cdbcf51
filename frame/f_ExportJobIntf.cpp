/*
 * Asks the factory for a job by its IID, leaving nil if any step yields nothing.
 */
#include "f_ExportJobIntf.h"

#include "f_ServiceIntf.h"

void CreateExportJob(com::ComPtr<IExportJob>& job) {
    job = nullptr;
    com::ComPtr<IServiceFactory> factory;
    GetServiceFactory(factory);
    if (!factory) return;
    com::ComPtr<com::IInterface> made;
    if (!factory->CreateSingleton(com::GUIDToWideString(IExportJob::IID), IExportJob::IID, &made)) return;
    job = made.As<IExportJob>();
}
